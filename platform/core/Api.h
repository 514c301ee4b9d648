// What a library of ours exports: the public classes and functions are marked XIMAGE3_API, so
// that a shared library built with hidden visibility exports them and nothing else.
#pragma once

#if defined(__GNUC__)
#define XIMAGE3_API __attribute__((visibility("default")))
#else
#define XIMAGE3_API
#endif
