// Reading and writing whole files through POSIX descriptors: opened read-only for reading, the
// type and size checked with fstat before a byte is read; written through a temporary file
// that replaces the old one only once it is complete.
#include "platform/core/FileIO.h"

#include "platform/core/Exception.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace ximage3 {

namespace {

// The system's reason for an error number, as strerror gives it ("Permission denied").
std::string Reason(int error) {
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

} // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& fileName, std::uint64_t maxBytes) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
    Descriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) throw EFOpenError(fileName, Reason(errno));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throw EFOpenError(fileName, Reason(errno));
    if (S_ISDIR(info.st_mode)) throw EFOpenError(fileName, Reason(EISDIR));
    if (!S_ISREG(info.st_mode)) throw EFOpenError(fileName, "Not a regular file");
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxBytes)
        throw EInvalidGraphic("file larger than the cap");
    size_ = static_cast<std::uint64_t>(info.st_size);
    fd_ = file.release();
}

ReadOnlyFile::~ReadOnlyFile() {
    ::close(fd_);
}

std::size_t ReadOnlyFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EReadError("Stream read error");
        if (n == 0) break; // the file shrank since it was opened
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& fileName, std::uint64_t maxBytes) {
    const ReadOnlyFile file(fileName, maxBytes);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
    bytes.resize(file.ReadAt(0, bytes)); // a file that shrank: decode what is there
    return bytes;
}

namespace {

// Writes every byte; on failure, the error number of the failing write (a write that takes
// nothing counts as a full disk).
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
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
// to directly. Every error carries the system's reason, and whether a file of that name was
// there and is still as it was.
void WriteFileReplacing(const std::string& fileName, std::span<const std::uint8_t> bytes) {
    if (fileName.empty()) throw EFCreateError(fileName, Reason(ENOENT));

    struct stat info {};
    const bool exists = ::stat(fileName.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) throw EFCreateError(fileName, Reason(EISDIR));
    if (exists && !S_ISREG(info.st_mode)) {
        // What a device or pipe held is not kept: there is nothing to keep.
        Descriptor file(::open(fileName.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
        if (file.get() < 0) throw EFCreateError(fileName, Reason(errno));
        if (const int error = WriteAll(file.get(), bytes))
            throw EWriteError(fileName, Reason(error), false);
        if (!file.close()) throw EWriteError(fileName, Reason(errno), false);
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
    if (file.get() < 0) throw EFCreateError(fileName, Reason(errno), exists);
    // Until the rename the old file is untouched; the temporary file goes on any failure.
    const auto fail = [&](int error) {
        ::unlink(temporary.c_str());
        throw EWriteError(fileName, Reason(error), exists);
    };
    if (::fchmod(file.get(), exists ? (info.st_mode & 07777) : NewFileMode()) != 0) fail(errno);
    if (const int error = WriteAll(file.get(), bytes)) fail(error);
    if (::fsync(file.get()) != 0 || !file.close()) fail(errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0) fail(errno);
}

} // namespace ximage3
