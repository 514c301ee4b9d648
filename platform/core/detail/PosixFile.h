// What the file calls share: a descriptor closed when its scope ends, and the system's words
// for an error number.
#pragma once

#include <string>
#include <system_error>
#include <unistd.h>

namespace ximage3::detail {

// The system's reason for an error number, as strerror gives it ("Permission denied").
inline std::string Reason(int error) {
    return std::generic_category().message(error);
}

// Closes the descriptor when the scope ends, whichever way.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Gives the descriptor up to the caller, who closes it.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now and says whether that succeeded (a write may only fail here).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

} // namespace ximage3::detail
