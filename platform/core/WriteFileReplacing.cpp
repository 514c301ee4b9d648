// Saving a file whole or not at all, with respect for the file it replaces: through a
// temporary file beside it that takes the name only once it is complete and on disk, refused
// where opening the file for writing would be, its permissions, owner and group carried over.
#include "platform/core/Exception.h"
#include "platform/core/FileIO.h"
#include "platform/core/detail/PosixFile.h"
#include "platform/core/detail/SaveCalls.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace ximage3 {

using detail::Descriptor;
using detail::Reason;

namespace {

int OpenFile(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

detail::SaveCalls& Calls() {
    return detail::SaveCallsInUse();
}

// Writes every byte; on failure, the error number of the failing write (a write that takes
// nothing counts as a full disk).
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = Calls().write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// The folder of a path ("." for a bare name) and its last part.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastPartOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a symbolic link holds; empty, with errno set, when it cannot be read.
std::string ReadLink(const std::string& link, off_t size) {
    std::string to(size > 0 ? static_cast<std::size_t>(size) + 1 : 256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), to.data(), to.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < to.size()) {
            to.resize(static_cast<std::size_t>(n));
            if (to.empty()) errno = ENOENT;
            return to;
        }
        to.resize(to.size() * 2); // the link grew since it was looked at
    }
}

// As many links as the kernel follows before it calls the name a loop.
constexpr int MaxLinks = 40;

// Follows the links at the end of `path` as opening it would, to the name of the file they
// lead to, which need not exist yet: a save through a dangling link creates what it names.
// Returns 0, or the error number opening would give (ELOOP for links that go round).
int FollowLinks(std::string& path) {
    for (int followed = 0;; ++followed) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(info.st_mode)) return 0;
        if (followed == MaxLinks) return ELOOP;
        const std::string to = ReadLink(path, info.st_size);
        if (to.empty()) return errno;
        const bool fromHere = to.front() == '/' || path.find('/') == std::string::npos;
        path = fromHere ? to : FolderOf(path) + "/" + to;
    }
}

// Where the file system cannot make unnamed files, a save writes a named one beside the file:
// ".<name>.<random>-<process id>.ximage3-save". The process id tells a later save whether the
// file is still being written or was left by a save that was killed.
constexpr std::string_view TemporarySuffix = ".ximage3-save";

std::string TemporaryName(const std::string& target) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char tail[48];
    std::snprintf(tail, sizeof tail, ".%012llx-%ld",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull),
                  static_cast<long>(::getpid()));
    // A long name is cut so that the temporary one stays within the file system's limit.
    return FolderOf(target) + "/." + LastPartOf(target).substr(0, 200) + tail +
           std::string(TemporarySuffix);
}

// The process that was writing a temporary file of that name, or 0 for any other name.
pid_t SaverOf(std::string_view name) {
    if (name.size() <= TemporarySuffix.size() + 1 || name.front() != '.' ||
        !name.ends_with(TemporarySuffix))
        return 0;
    name.remove_suffix(TemporarySuffix.size());
    const std::size_t dash = name.find_last_of('-');
    if (dash == std::string_view::npos) return 0;
    pid_t pid = 0;
    const char* end = name.data() + name.size();
    const auto [stop, error] = std::from_chars(name.data() + dash + 1, end, pid);
    return error == std::errc{} && stop == end && pid > 0 ? pid : 0;
}

// Removes the temporary files that killed saves left in the folder: those whose process is
// gone. A save still running, in this process or another, keeps its own. (A process of another
// machine or container sharing the folder is not seen; its save, should its file go, fails
// with the old file kept.)
void RemoveStaleTemporaries(const std::string& folder) {
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr) return; // the save itself says why the folder cannot be used
    while (const dirent* entry = ::readdir(entries)) {
        const pid_t saver = SaverOf(entry->d_name);
        if (saver == 0 || saver == ::getpid()) continue;
        if (::kill(saver, 0) == 0 || errno != ESRCH) continue;
        // Another user's file, in a folder that does not let us remove it, stays theirs.
        ::unlinkat(::dirfd(entries), entry->d_name, 0);
    }
    ::closedir(entries);
}

// Unnamed files are named at the end through /proc (linkat with AT_EMPTY_PATH would need a
// privilege), so they are used only where /proc is there.
bool CanNameUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

// The file a save writes before it takes the name. Unnamed (O_TMPFILE) where the file system
// has them, so that a save killed before the end leaves nothing; otherwise named as above. It
// goes when this ends, unless it has taken the name.
class Temporary {
public:
    // Made with `mode`, less the umask.
    Temporary(const std::string& target, mode_t mode) {
        if (CanNameUnnamedFiles()) {
            fd_ = Calls().open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
            // Old kernels take O_TMPFILE for O_DIRECTORY and say EISDIR.
            error_ = fd_ < 0 ? errno : 0;
            if (fd_ >= 0 || (error_ != EOPNOTSUPP && error_ != EISDIR && error_ != EINVAL)) return;
        }
        for (int tries = 0; tries < 100 && fd_ < 0; ++tries) {
            name_ = TemporaryName(target);
            fd_ =
                Calls().open(name_.c_str(),
                             O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, mode);
            error_ = fd_ < 0 ? errno : 0;
            if (error_ != 0 && error_ != EEXIST) break;
        }
        if (fd_ < 0) name_.clear();
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        // Its bytes were synced before it took the name; closing has nothing left to report.
        if (fd_ >= 0) ::close(fd_);
        if (!name_.empty()) ::unlink(name_.c_str());
    }

    int get() const { return fd_; }
    // Why it could not be made, when get() is negative.
    int error() const { return error_; }

    // The finished file takes the name `target`, replacing the file there if `replacing`.
    // Returns 0 or the error number of the call that failed.
    int TakeName(const std::string& target, bool replacing) {
        if (name_.empty()) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            const auto link = [&](const std::string& to) {
                return Calls().linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(),
                                      AT_SYMLINK_FOLLOW) == 0;
            };
            if (!replacing) {
                if (link(target)) return 0;
                if (errno != EEXIST) return errno; // else made meanwhile: replaced as below
            }
            // No call puts an unnamed file in the place of another: it gets a name of its own,
            // which the rename below takes away at once (left by a kill, a later save removes it).
            for (int tries = 0; tries < 100 && name_.empty(); ++tries) {
                const std::string name = TemporaryName(target);
                if (link(name))
                    name_ = name;
                else if (errno != EEXIST)
                    return errno;
            }
            if (name_.empty()) return EEXIST;
        }
        if (Calls().rename(name_.c_str(), target.c_str()) != 0) return errno;
        name_.clear();
        return 0;
    }

private:
    int fd_ = -1;
    int error_ = 0;
    std::string name_; // empty while the file is unnamed
};

// Keeps the replaced file's owner and group where the process may: root gives any owner, a
// user any group of theirs. Elsewhere the file becomes the saver's, as a new one would.
void KeepOwner(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0 || (now.st_uid == old.st_uid && now.st_gid == old.st_gid)) return;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
        return; // neither is the process's to give
}

// Devices and pipes cannot be replaced: they are written to directly, and what they held is
// not kept (there is nothing to keep). A pipe that nobody reads is refused, not waited on.
void WriteInPlace(const std::string& fileName, std::span<const std::uint8_t> bytes) {
    Descriptor file(
        ::open(fileName.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) throw EFCreateError(fileName, Reason(errno));
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw EFCreateError(fileName, Reason(errno));
    if (const int error = WriteAll(file.get(), bytes))
        throw EWriteError(fileName, Reason(error), false);
    if (!file.close()) throw EWriteError(fileName, Reason(errno), false);
}

} // namespace

namespace detail {

SaveCalls SystemSaveCalls() {
    return {OpenFile, ::write, ::fsync, ::linkat, ::rename};
}

SaveCalls& SaveCallsInUse() {
    static SaveCalls calls = SystemSaveCalls();
    return calls;
}

} // namespace detail

// A file is replaced whole or not at all: the bytes go to a temporary file in the same
// folder, which takes the name only once it is complete and on disk. Until then an existing
// file is untouched, whatever fails and wherever the process is killed. The save refuses what
// opening the file for writing would refuse, and the new file keeps the old one's permissions
// and, where the process may, its owner and group. Every error carries the system's reason,
// and whether a file of that name was there and is still as it was.
void WriteFileReplacing(const std::string& fileName, std::span<const std::uint8_t> bytes) {
    if (fileName.empty()) throw EFCreateError(fileName, Reason(ENOENT));
    std::string target = fileName;
    if (const int error = FollowLinks(target)) throw EFCreateError(fileName, Reason(error));

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) throw EFCreateError(fileName, Reason(EISDIR));
    if (exists && !S_ISREG(old.st_mode)) return WriteInPlace(fileName, bytes);
    if (exists) {
        // A folder that lets the user replace a file does not give leave to write it: the file's
        // permissions, a read-only mount or an immutable file refuse as they would an open for
        // writing.
        const Descriptor file(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (file.get() < 0 || ::fstat(file.get(), &old) != 0)
            throw EFCreateError(fileName, Reason(errno), true);
    }

    RemoveStaleTemporaries(FolderOf(target));
    // A new file gets what any does, 0666 less the umask; one that replaces a file is the
    // saver's alone until it has the old one's owner and permissions.
    Temporary file(target, exists ? 0600 : 0666);
    if (file.get() < 0) throw EFCreateError(fileName, Reason(file.error()), exists);
    const auto fail = [&](int error) { throw EWriteError(fileName, Reason(error), exists); };
    if (const int error = WriteAll(file.get(), bytes)) fail(error);
    if (exists) {
        KeepOwner(file.get(), old);
        // After the owner and after the bytes: a change of owner, and a write by a user, clear the
        // set-user-ID and set-group-ID bits.
        if (::fchmod(file.get(), old.st_mode & 07777) != 0) fail(errno);
    }
    // On disk before it takes the name, so that after a crash the name holds the old file or
    // the new one whole, never a new one not yet written.
    if (Calls().fsync(file.get()) != 0) fail(errno);
    if (const int error = file.TakeName(target, exists)) fail(error);
}

} // namespace ximage3
