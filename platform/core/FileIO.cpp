// Reading whole files, or in parts, through POSIX descriptors: opened read-only, the type and
// size checked with fstat before a byte is read.
#include "platform/core/FileIO.h"

#include "platform/core/Exception.h"
#include "platform/core/detail/PosixFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ximage3 {

using detail::Descriptor;
using detail::Reason;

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

} // namespace ximage3
