// Reading and writing whole files through POSIX descriptors: opened read-only for reading, the
// type and size checked with fstat before a byte is read; written through a temporary file
// that replaces the old one only once it is complete.
#include "platform/core/FileIO.h"

#include "platform/core/Exception.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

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

std::vector<std::uint8_t> ReadFileBytes(const std::string& fileName, std::uint64_t maxBytes) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
    Descriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) throw EFOpenError(fileName);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) throw EFOpenError(fileName);
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxBytes)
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
    return bytes;
}

namespace {

void WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EWriteError();
        done += static_cast<std::size_t>(n);
    }
}

// The permissions a file created now gets: 0666 less the process's umask (which can only be
// read by setting it).
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

// A file is replaced whole or not at all: the bytes go to a temporary file in the same
// folder, which then takes the name in one rename. A write that fails (a full disk, a quota)
// leaves an existing file as it was. Devices and pipes, which cannot be replaced, are written
// to directly.
void WriteFileReplacing(const std::string& fileName, std::span<const std::uint8_t> bytes) {
    if (fileName.empty()) throw EFCreateError(fileName);

    struct stat info {};
    const bool exists = ::stat(fileName.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) throw EFCreateError(fileName);
    if (exists && !S_ISREG(info.st_mode)) {
        Descriptor file(::open(fileName.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
        if (file.get() < 0) throw EFCreateError(fileName);
        WriteAll(file.get(), bytes);
        if (!file.close()) throw EWriteError();
        return;
    }

    // A link is followed: the file it leads to is the one replaced, and the link stays.
    std::string target = fileName;
    if (exists) {
        std::error_code ec;
        const std::filesystem::path resolved = std::filesystem::canonical(fileName, ec);
        if (!ec) target = resolved.string();
    }
    const std::filesystem::path path(target);
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    std::string temporary = folder + "/." + path.filename().string() + ".XXXXXX";
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) throw EFCreateError(fileName);
    try {
        if (::fchmod(file.get(), exists ? (info.st_mode & 07777) : NewFileMode()) != 0)
            throw EWriteError();
        WriteAll(file.get(), bytes);
        if (::fsync(file.get()) != 0 || !file.close()) throw EWriteError();
        if (::rename(temporary.c_str(), target.c_str()) != 0) throw EWriteError();
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}
