// Reading and writing BMP files through POSIX descriptors: opened read-only for reading, the
// type and size checked with fstat before a byte is read.
#include "platform/bmp/BmpImage.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bmp {
namespace {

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
    // Closes now and says whether that succeeded (a write may only fail here).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

} // namespace

BmpImage ReadBmpFile(const std::string& fileName, const DecodeLimits& limits) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
    Descriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) throw EFOpenError(fileName);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) throw EFOpenError(fileName);
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > limits.maxFileBytes)
        throw EInvalidGraphic("file larger than the cap");

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EReadError("Stream read error");
        if (n == 0) break; // the file shrank since fstat: decode what is there
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return DecodeBmp(bytes, limits);
}

void WriteBmpFile(const std::string& fileName, const BmpImage& image) {
    const std::vector<std::uint8_t> bytes = EncodeBmp(image);
    Descriptor file(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0) throw EFCreateError(fileName);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EWriteError();
        done += static_cast<std::size_t>(n);
    }
    if (!file.close()) throw EWriteError();
}

} // namespace bmp
