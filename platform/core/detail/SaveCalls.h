// The system calls through which a file is saved, gathered so that a test can watch their order
// or make one fail; the library itself never changes them.
#pragma once

#include <sys/types.h>

namespace ximage3::detail {

struct SaveCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* bytes, size_t count);
    int (*fsync)(int fd);
    int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
    int (*rename)(const char* from, const char* to);
};

// The calls saves make now: the system's own unless a test has put others in their place.
SaveCalls& SaveCallsInUse();

// The system's own calls, for putting them back.
SaveCalls SystemSaveCalls();

} // namespace ximage3::detail
