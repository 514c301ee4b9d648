// Saves that respect the file they replace: refused where opening it for writing would be, its
// permissions, owner and group kept, links followed to their end, the bytes on disk before the
// file takes the name, and nothing but the old file or the new one after a save is killed. Each
// runs twice: with unnamed temporary files, and as on a file system that has none.
#include "platform/core/FileIO.h"
#include "platform/core/detail/SaveCalls.h"
#include "tests/bmp/FileTestFolder.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <random>
#include <sys/stat.h>
#include <thread>

using namespace ximage3;

namespace {

const V OldBytes(10, 0x0D);
const V NewBytes(100, 0x4E);

void Save(const std::string& name, const V& bytes = NewBytes) {
    WriteFileReplacing(name, bytes);
}

struct stat StatOf(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::lstat(name.c_str(), &info), 0) << name;
    return info;
}

// Stands in for the calls of a save: logs each (the temporary file's descriptor shown as T),
// refuses unnamed files when asked, as a file system without them does, and makes the call
// named `failing` fail with `error`.
struct FakeCalls {
    static inline bool refuseUnnamed = false;
    static inline std::vector<std::string> log;
    static inline std::string failing;
    static inline int error = 0;
    static inline int temporary = -1;

    static std::string Fd(int fd) {
        return fd == temporary ? "(T)" : "(" + std::to_string(fd) + ")";
    }
    // Logs the call and says whether it is to fail.
    static bool Fails(const std::string& call, const std::string& entry) {
        log.push_back(entry);
        if (call != failing) return false;
        errno = error;
        return true;
    }
    static int Open(const char* path, int flags, mode_t mode) {
        const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
        if (unnamed && refuseUnnamed) {
            errno = EOPNOTSUPP;
            return -1;
        }
        const char* call = unnamed ? "unnamed" : "named";
        if (Fails(call, call)) return -1;
        temporary = ::open(path, flags, mode);
        return temporary;
    }
    static ssize_t Write(int fd, const void* bytes, size_t count) {
        if (log.empty() || log.back() != "write" + Fd(fd)) log.push_back("write" + Fd(fd));
        if (failing == "write") {
            errno = error;
            return -1;
        }
        return ::write(fd, bytes, count);
    }
    static int Fsync(int fd) { return Fails("fsync", "fsync" + Fd(fd)) ? -1 : ::fsync(fd); }
    static int Linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
        return Fails("link", "link") ? -1 : ::linkat(fromFolder, from, toFolder, to, flags);
    }
    static int Rename(const char* from, const char* to) {
        return Fails("rename", "rename") ? -1 : ::rename(from, to);
    }

    static void Install(bool withoutUnnamedFiles) {
        refuseUnnamed = withoutUnnamedFiles;
        log.clear();
        failing.clear();
        temporary = -1;
        detail::SaveCallsInUse() = {Open, Write, Fsync, Linkat, Rename};
    }
    static void Remove() { detail::SaveCallsInUse() = detail::SystemSaveCalls(); }
    static std::string Logged() {
        std::string text;
        for (const std::string& entry : log) text += (text.empty() ? "" : " ") + entry;
        return text;
    }
};

enum class Temporaries { Unnamed, Named };

// The save tests, each with unnamed temporary files and as without them.
class SaveTest : public FileTestFolder, public testing::WithParamInterface<Temporaries> {
protected:
    void SetUp() override {
        FileTestFolder::SetUp();
        FakeCalls::Install(GetParam() == Temporaries::Named);
    }
    void TearDown() override {
        FakeCalls::Remove();
        FileTestFolder::TearDown();
    }
    // Opens the test's folder to every user, as a shared folder is.
    void OpenToAll() { ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0); }
};

std::string NameOf(const testing::TestParamInfo<Temporaries>& info) {
    return info.param == Temporaries::Unnamed ? "UnnamedTemporary" : "NamedTemporary";
}

// A file the user may not write stays as it was, even where the folder would let a rename
// replace it: the save says no as opening the file for writing would.
TEST_P(SaveTest, AFileTheUserMayNotWriteIsRefusedAndKept) {
    OpenToAll();
    WriteBytes("read-only.bin", OldBytes);
    ASSERT_EQ(::chmod("read-only.bin", 0444), 0);
    fs::create_symlink("read-only.bin", "link.bin");
    const std::string seen = WithoutRootsRights([] {
        return FieldsOf<EFCreateError>([] { Save("read-only.bin"); }) + " / " +
               FieldsOf<EFCreateError>([] { Save("link.bin"); });
    });
    EXPECT_EQ(seen,
              "read-only.bin | Permission denied | kept / link.bin | Permission denied | kept");
    EXPECT_EQ(ReadBytes("read-only.bin"), OldBytes);
    EXPECT_EQ(StatOf("read-only.bin").st_mode & 07777, 0444u);
    EXPECT_TRUE(fs::is_symlink("link.bin"));
    EXPECT_EQ(FilesHere(), (std::vector<std::string>{"link.bin", "read-only.bin"}));
}

TEST_P(SaveTest, AReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
    for (const mode_t mode : {0600u, 0640u, 0755u, 04750u, 02770u}) {
        SCOPED_TRACE(mode);
        WriteBytes("out.bin", OldBytes);
        ASSERT_EQ(::chmod("out.bin", mode), 0);
        Save("out.bin");
        EXPECT_EQ(ReadBytes("out.bin"), NewBytes);
        EXPECT_EQ(StatOf("out.bin").st_mode & 07777, mode);
    }
    for (const mode_t mask : {022u, 077u, 0u}) {
        SCOPED_TRACE(mask);
        fs::remove("new.bin");
        const mode_t previous = ::umask(mask);
        Save("new.bin");
        ::umask(previous);
        EXPECT_EQ(StatOf("new.bin").st_mode & 07777, 0666u & ~mask);
    }
    EXPECT_EQ(FilesHere(), (std::vector<std::string>{"new.bin", "out.bin"}));
}

// Root keeps any owner and group; a user keeps a group of theirs, and where they may keep
// neither, the save still goes on and the file becomes theirs, as a new one would.
TEST_P(SaveTest, AReplacedFileKeepsItsOwnerAndGroupWhereTheProcessMay) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make files of other owners to replace";
    constexpr gid_t Users = 100;
    OpenToAll();
    const struct {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool asNobody; // saved by nobody, a member of `Users`; by root otherwise
        uid_t ownerAfter;
        gid_t groupAfter;
    } cases[] = {
        {"nobodys.bin", NobodyId, Users, 0640, false, NobodyId, Users},
        {"setuid.bin", NobodyId, Users, 04750, false, NobodyId, Users},
        {"shared.bin", 0, Users, 0664, true, NobodyId, Users},
        {"roots.bin", 0, 0, 0666, true, NobodyId, NobodyId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(c.name, OldBytes);
        ASSERT_EQ(::chown(c.name, c.owner, c.group), 0);
        ASSERT_EQ(::chmod(c.name, c.mode), 0);
        const std::string name = c.name;
        const std::string seen =
            !c.asNobody ? MessageOf<Exception>([&] { Save(name); }) : InChild([&]() -> std::string {
                if (::setgroups(1, &Users) != 0 || ::setgid(NobodyId) != 0 ||
                    ::setuid(NobodyId) != 0)
                    return "(cannot become nobody)";
                return MessageOf<Exception>([&] { Save(name); });
            });
        EXPECT_EQ(seen, "(no exception)");
        EXPECT_EQ(ReadBytes(c.name), NewBytes);
        const struct stat info = StatOf(c.name);
        EXPECT_EQ(info.st_uid, c.ownerAfter);
        EXPECT_EQ(info.st_gid, c.groupAfter);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
    }
}

// Links are followed to the file they lead to, relative to the folder each is in; the links
// stay, and one that leads nowhere creates the file it names.
TEST_P(SaveTest, ALinkIsFollowedToItsFileWhichADanglingOneCreates) {
    fs::create_directories("sub");
    const std::string here = fs::current_path().string();
    const struct {
        const char* saved;
        std::vector<std::pair<std::string, std::string>> links; // name, what it holds
        const char* file;                                       // where the bytes go
    } cases[] = {
        {"link.bin", {{"link.bin", "old.bin"}}, "old.bin"},
        {"dangling.bin", {{"dangling.bin", "made.bin"}}, "made.bin"},
        {"a.bin", {{"a.bin", "b.bin"}, {"b.bin", "sub/c.bin"}}, "sub/c.bin"},
        {"sub/link.bin", {{"sub/link.bin", "in-sub.bin"}}, "sub/in-sub.bin"},
        {"sub/up.bin", {{"sub/up.bin", "../up.bin"}}, "up.bin"},
        {"absolute.bin", {{"absolute.bin", here + "/sub/absolute.bin"}}, "sub/absolute.bin"},
    };
    WriteBytes("old.bin", OldBytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        for (const auto& [name, to] : c.links) fs::create_symlink(to, name);
        Save(c.saved);
        EXPECT_EQ(ReadBytes(c.file), NewBytes);
        for (const auto& [name, to] : c.links) {
            EXPECT_TRUE(fs::is_symlink(name)) << name << " stays a link";
            EXPECT_EQ(fs::read_symlink(name).string(), to);
        }
    }
    EXPECT_EQ(FilesHere(),
              (std::vector<std::string>{"a.bin", "absolute.bin", "b.bin", "dangling.bin",
                                        "link.bin", "made.bin", "old.bin", "sub", "up.bin"}));
}

// As many links as open() follows are followed; one more, or links that go round, fail with
// the system's reason and leave every link as it was.
TEST_P(SaveTest, LinksThatGoRoundOrLeadNowhereFailWithTheirCause) {
    fs::create_directory("folder");
    fs::create_symlink("l2.bin", "l1.bin");
    fs::create_symlink("l1.bin", "l2.bin");
    fs::create_symlink("self.bin", "self.bin");
    fs::create_symlink("folder", "to-folder");
    fs::create_symlink("loop", "loop");
    fs::create_symlink("missing/x.bin", "to-missing.bin");
    // chain-0 -> chain-1 -> ... -> chain-41, which is no link.
    for (int i = 0; i <= 40; ++i)
        fs::create_symlink("chain-" + std::to_string(i + 1), "chain-" + std::to_string(i));
    const std::vector<std::string> before = FilesHere();
    const struct {
        const char* name;
        const char* fields;
    } cases[] = {
        {"l1.bin", "l1.bin | Too many levels of symbolic links | not kept"},
        {"self.bin", "self.bin | Too many levels of symbolic links | not kept"},
        {"loop/out.bin", "loop/out.bin | Too many levels of symbolic links | not kept"},
        {"chain-0", "chain-0 | Too many levels of symbolic links | not kept"},
        {"to-folder", "to-folder | Is a directory | not kept"},
        {"to-missing.bin", "to-missing.bin | No such file or directory | not kept"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageOf<EFCreateError>([&] { Save(c.name); }),
                  std::string("Cannot create file ") + c.name);
        EXPECT_EQ(FieldsOf<EFCreateError>([&] { Save(c.name); }), c.fields);
    }
    EXPECT_EQ(FilesHere(), before) << "every link stays, and nothing is made";
    Save("chain-1"); // forty links: as many as open() follows
    EXPECT_EQ(ReadBytes("chain-41"), NewBytes);
}

// A temporary file whose save was killed is removed by the next save in its folder; one whose
// save may still be running, and files that only look alike, stay.
TEST_P(SaveTest, ALaterSaveRemovesTheTemporaryFilesOfKilledSaves) {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const auto ours = [](const std::string& name, long pid) {
        return "." + name + ".0123456789ab-" + std::to_string(pid) + ".ximage3-save";
    };
    const struct {
        std::string name;
        bool stays;
    } cases[] = {
        {ours("out.bin", gone), false},
        {ours("other.png", gone), false},
        {ours("out.bin", ::getpid()), true},  // another thread of this process may be saving
        {ours("out.bin", ::getppid()), true}, // its process is running
        {".out.bin.AbC123", true},            // another program's
        {"out.bin.0123456789ab-" + std::to_string(gone) + ".ximage3-save", true},
        {".out.bin.0123456789ab-12x.ximage3-save", true},
        {".out.bin.0123456789ab-.ximage3-save", true},
    };
    for (const auto& c : cases) WriteBytes(c.name, OldBytes);
    Save("out.bin");
    for (const auto& c : cases) EXPECT_EQ(fs::exists(c.name), c.stays) << c.name;
    EXPECT_EQ(ReadBytes("out.bin"), NewBytes);
}

TEST_P(SaveTest, APipeThatNobodyReadsIsRefusedNotWaitedOn) {
    ASSERT_EQ(::mkfifo("pipe.bin", 0600), 0);
    EXPECT_EQ(FieldsOf<EFCreateError>([] { Save("pipe.bin"); }),
              "pipe.bin | No such device or address | not kept");
}

// The bytes are on disk before the file takes the name: a crash after the rename must not
// leave a name whose file was never written.
TEST_P(SaveTest, TheFileIsSyncedBeforeItTakesTheName) {
    const bool unnamed = GetParam() == Temporaries::Unnamed;
    const struct {
        bool existing;
        const char* calls;
    } cases[] = {
        {false, unnamed ? "unnamed write(T) fsync(T) link" : "named write(T) fsync(T) rename"},
        {true,
         unnamed ? "unnamed write(T) fsync(T) link rename" : "named write(T) fsync(T) rename"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.existing ? "replacing a file" : "a new file");
        fs::remove("out.bin");
        if (c.existing) WriteBytes("out.bin", OldBytes);
        FakeCalls::log.clear();
        Save("out.bin");
        EXPECT_EQ(FakeCalls::Logged(), c.calls);
        EXPECT_EQ(ReadBytes("out.bin"), NewBytes);
    }
}

// Whichever call of the save fails, the old file is as it was and nothing else is left.
TEST_P(SaveTest, AFailingCallKeepsTheOldFileAndLeavesNothing) {
    const struct {
        const char* call;
        int error;
        const char* fields;
    } cases[] = {
        {"write", ENOSPC, "out.bin | No space left on device | kept"},
        {"fsync", EIO, "out.bin | Input/output error | kept"},
        {"link", EMLINK, "out.bin | Too many links | kept"},
        {"rename", EXDEV, "out.bin | Invalid cross-device link | kept"},
    };
    WriteBytes("out.bin", OldBytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        FakeCalls::failing = c.call;
        FakeCalls::error = c.error;
        const std::string seen = FieldsOf<EWriteError>([] { Save("out.bin"); });
        const bool made = FakeCalls::Logged().find(std::string(c.call)) != std::string::npos;
        EXPECT_EQ(seen, made ? c.fields : "(no exception)") << FakeCalls::Logged();
        EXPECT_EQ(ReadBytes("out.bin"), made ? OldBytes : NewBytes);
        EXPECT_EQ(FilesHere(), std::vector<std::string>{"out.bin"});
        if (!made) WriteBytes("out.bin", OldBytes); // a call this kind of save does not make
    }
}

// Saves of a quarter of a megabyte killed at random points, until at least a hundred kills fell
// while a save ran: each time the name holds the old file or the new one, whole, and what the kill
// left does not outlive the next save in the folder.
TEST_P(SaveTest, AKilledSaveLeavesTheOldFileOrTheNewOneAndNothingElse) {
    const V first(256 << 10, 0xA1);
    const V second(256 << 10, 0x5E);
    WriteBytes("out.bin", first);
    // Starts a save of `bytes` in a child process and returns once it is about to begin.
    const auto startSave = [](const V& bytes) {
        int ready[2];
        if (::pipe(ready) != 0) return pid_t{-1};
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            const char go = 1;
            if (::write(ready[1], &go, 1) != 1) ::_exit(3);
            try {
                WriteFileReplacing("out.bin", bytes);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char go = 0;
        const bool started = ::read(ready[0], &go, 1) == 1;
        ::close(ready[0]);
        return started ? child : pid_t{-1};
    };
    // How long a save takes here, child and all (the middle of five): where the kills start.
    // The span they fall in then follows what they hit, a little shorter after a save that
    // ended first, a little longer after a kill, so that they land all over a save on a
    // machine of any speed and load.
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::duration> took;
    for (const V* bytes : {&second, &first, &second, &first, &second}) {
        const auto start = Clock::now();
        const pid_t child = startSave(*bytes);
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        took.push_back(Clock::now() - start);
    }
    std::nth_element(took.begin(), took.begin() + 2, took.end());
    const auto middle = std::chrono::duration_cast<std::chrono::microseconds>(took[2]).count();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("random seed " + std::to_string(seed));
    std::mt19937 random(seed);
    double span = static_cast<double>(middle) * 1.5;
    int kills = 0, kept = 0, replaced = 0;
    V current = first;
    for (int round = 0; kills < 100 && round < 1000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const V& next = current == first ? second : first;
        const pid_t child = startSave(next);
        ASSERT_GT(child, 0);
        std::uniform_real_distribution<double> delay(0, span);
        std::this_thread::sleep_for(std::chrono::microseconds(std::llround(delay(random))));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const bool killed = WIFSIGNALED(status);
        ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
        const V now = ReadBytes("out.bin");
        ASSERT_TRUE(now == current || now == next) << "a torn file of " << now.size() << " bytes";
        if (killed) {
            ++kills;
            ++(now == current ? kept : replaced);
        }
        span = std::max(50.0, span * (killed ? 1.05 : 0.9));
        current = now;
        Save("other.bin");
        ASSERT_EQ(FilesHere(), (std::vector<std::string>{"other.bin", "out.bin"}));
    }
    EXPECT_GE(kills, 100);
    EXPECT_GT(kept, 0) << "no kill fell before the file took the name";
    EXPECT_GT(replaced, 0) << "no kill fell after the file took the name";
}

INSTANTIATE_TEST_SUITE_P(Temporaries, SaveTest,
                         testing::Values(Temporaries::Unnamed, Temporaries::Named), NameOf);

// Root passes permission checks that stop everyone else, so under root (as in CI) the save
// tests run a second time as the unprivileged user nobody, the whole program run as them.
TEST(UnprivilegedRun, TheFileTestsPassAsNobodyToo) {
    if (::geteuid() != 0) GTEST_SKIP() << "not root: the file tests ran unprivileged already";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        if (::dup2(out[1], STDOUT_FILENO) < 0 || ::dup2(out[1], STDERR_FILENO) < 0) ::_exit(125);
        if (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)
            ::_exit(125);
        if (::access(self.c_str(), X_OK) != 0) ::_exit(126);
        if (::access(fs::temp_directory_path().c_str(), W_OK | X_OK) != 0)
            ::setenv("TMPDIR", "/tmp", 1);
        ::unsetenv("GTEST_OUTPUT"); // the report of this run is root's
        if (::chdir("/") != 0) ::_exit(125);
        ::execl(self.c_str(), self.c_str(), "--gtest_filter=BmpFileTest.*:*SaveTest.*", nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    ASSERT_GT(child, 0);
    // The run's report is kept for a failure (its skipped tests are not this test's), and a run
    // that hangs is stopped, so that this test fails rather than waits.
    std::string report;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{out[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) == 0) {
            ::kill(child, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the run as nobody ended with " << status << ":\n" << report;
    if (WEXITSTATUS(status) == 125) GTEST_SKIP() << "cannot become nobody here";
    if (WEXITSTATUS(status) == 126) GTEST_SKIP() << "nobody may not run " << self;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a file test failed as nobody:\n" << report;
    EXPECT_NE(report.find("[  PASSED  ]"), std::string::npos) << report;
}

} // namespace
