// What a library of ours exports: the public classes and functions are marked XIMAGE3_API, so
// that a shared library built with hidden visibility exports them and nothing else.
#pragma once

#if defined(__GNUC__)
#define XIMAGE3_API __attribute__((visibility("default")))
#else
#define XIMAGE3_API
#endif

// The library's namespace: every class, function and constant of the class library, the image
// control and the raster routines is in it, nested namespaces (detail, bmp, imaging, raster)
// for the parts that belong together. Programs open it with `using namespace ximage3;`.
namespace ximage3 {}
