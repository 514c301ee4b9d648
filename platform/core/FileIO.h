// Files in and out through POSIX descriptors: read (whole or in parts) after checking what the
// name leads to, and written so that a file is replaced whole or not at all.
#pragma once

#include "platform/core/Api.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ximage3 {

// The bytes of a regular file, read whole. A name that cannot be opened, or leads to something
// other than a regular file (a folder, a device, a pipe), raises EFOpenError with the name as
// passed and the system's reason as Cause ("No such file or directory", "Permission denied",
// "Is a directory"; "Not a regular file" for a device or pipe); a file larger than maxBytes
// raises EInvalidGraphic before anything is read; a read that fails after the open raises
// EReadError ("Stream read error").
XIMAGE3_API std::vector<std::uint8_t> ReadFileBytes(const std::string& fileName,
                                                    std::uint64_t maxBytes);

// A regular file open for reading in parts, for readers that put what they read straight where
// it is wanted. Opening checks the file as ReadFileBytes does (EFOpenError with its Cause,
// EInvalidGraphic over maxBytes).
class XIMAGE3_API ReadOnlyFile {
public:
    // Opens the file, checked as above; raises EFOpenError or EInvalidGraphic.
    ReadOnlyFile(const std::string& fileName, std::uint64_t maxBytes);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // The size when the file was opened.
    std::uint64_t Size() const { return size_; }
    // Reads into `bytes` from `offset`; fewer bytes only where the file ends (it may have shrunk
    // since it was opened). Returns how many were read; a failing read raises EReadError
    // ("Stream read error").
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Replaces the file with the bytes, whole or not at all: they are written to a temporary file
// beside it, which takes its name once it is complete and on disk; a save that is killed
// leaves the old file or the new one, and no temporary file that outlives the next save in
// that folder. Links are followed to the file they lead to (a dangling link creates it); a
// device or pipe is written to directly. A file the user may not write is refused as opening
// it for writing would be, though the folder may allow replacing it; a replaced file keeps its
// permissions and, where the process may, its owner and group. A file that cannot be created
// raises EFCreateError, a failed write EWriteError; either carries the name as passed, the
// system's reason as Cause ("Permission denied", "Too many levels of symbolic links", "No space
// left on device") and ExistingKept: true when a file of that name was there and is as it was.
XIMAGE3_API void WriteFileReplacing(const std::string& fileName,
                                    std::span<const std::uint8_t> bytes);

} // namespace ximage3
