// Reading and writing files: the file-open, file-create and write errors carry the name exactly
// as passed, the system's reason and whether an existing file was kept; a file is read only
// when it is a regular file under the size cap.
#include "platform/bmp/BmpImage.h"
#include "platform/core/FileIO.h"
#include "tests/bmp/FileTestFolder.h"
#include "tests/bmp/GoodFiles.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ximage3;

namespace {

using bmp::BmpImage;
using BmpFileTest = FileTestFolder;

// The same bytes go through the file and straight to the decoder, so a difference must come from
// the way the file is read.
TEST_F(BmpFileTest, ReadsTheSamePictureAsDecodingTheBytes) {
    const V bytes = bmptest::Build(bmptest::GoodFiles()[0].layout);
    WriteBytes("picture.bmp", bytes);
    const BmpImage fromFile = bmp::ReadBmpFile("picture.bmp");
    const BmpImage fromBytes = bmp::DecodeBmp(bytes);
    EXPECT_EQ(fromFile.pixels, fromBytes.pixels);
    EXPECT_EQ(fromFile.colors, fromBytes.colors);
    EXPECT_EQ(fromFile.width, fromBytes.width);
}

struct OpenFailure {
    std::string name;
    std::string path; // created as a directory when it ends with '/'
    // The system's text for the error, which FieldsOf gives after the name, separated by a bar.
    std::string cause;
};

void PrintTo(const OpenFailure& c, std::ostream* os) {
    *os << c.name;
}

// Joins the folder fixture with WithParamInterface, because TestWithParam would bring in
// testing::Test a second time.
class OpenFailureTest : public BmpFileTest, public testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailureTest, SaysCannotOpenWithTheNameAsPassed) {
    const std::string& path = GetParam().path;
    // The check for an empty path comes first, since back() on an empty string is undefined. The
    // slash stays in the path and is expected in the message as well.
    if (!path.empty() && path.back() == '/') fs::create_directories(path);
    EXPECT_EQ(MessageOf<EFOpenError>([&] { (void)bmp::ReadBmpFile(path); }),
              "Cannot open file " + path);
    // The read is made again for the second text, so a failed open must give the same result each
    // time.
    EXPECT_EQ(FieldsOf<EFOpenError>([&] { (void)bmp::ReadBmpFile(path); }),
              path + " | " + GetParam().cause);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OpenFailureTest,
    testing::Values(OpenFailure{"missing", "plim256b.bmp", "No such file or directory"},
                    OpenFailure{"missing_in_missing_folder", "no/such/dir/x.bmp",
                                "No such file or directory"},
                    OpenFailure{"empty_name", "", "No such file or directory"},
                    OpenFailure{"directory", "plim256b.bmp/", "Is a directory"},
                    OpenFailure{"dot", ".", "Is a directory"}),
    [](const testing::TestParamInfo<OpenFailure>& info) { return info.param.name; });

// Here the name has no trailing slash, so nothing in the name itself tells that it is a directory.
TEST_F(BmpFileTest, ADirectoryNamedLikeThePictureCannotBeOpened) {
    fs::create_directory("plim256b.bmp");
    EXPECT_EQ(MessageOf<EFOpenError>([] { (void)bmp::ReadBmpFile("plim256b.bmp"); }),
              "Cannot open file plim256b.bmp");
}

TEST_F(BmpFileTest, AFifoIsRefusedWithoutWaitingForAWriter) {
    // Opening a FIFO for reading normally blocks until a writer appears. None does here, so a
    // reader that waited would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo("pipe.bmp", 0600), 0);
    EXPECT_EQ(MessageOf<EFOpenError>([] { (void)bmp::ReadBmpFile("pipe.bmp"); }),
              "Cannot open file pipe.bmp");
    EXPECT_EQ(FieldsOf<EFOpenError>([] { (void)bmp::ReadBmpFile("pipe.bmp"); }),
              "pipe.bmp | Not a regular file");
}

TEST_F(BmpFileTest, AnUnreadableFileCannotBeOpened) {
    WriteBytes("locked.bmp", bmptest::Build(bmptest::GoodFiles()[0].layout));
    fs::permissions("locked.bmp", fs::perms::none);
    // Root can read a file whatever its permission bits say, so the reads have to run without
    // those rights. Both texts are joined into one string, which is compared outside.
    EXPECT_EQ(WithoutRootsRights([] {
                  return MessageOf<EFOpenError>([] { (void)bmp::ReadBmpFile("locked.bmp"); }) +
                         " | " +
                         FieldsOf<EFOpenError>([] { (void)bmp::ReadBmpFile("locked.bmp"); });
              }),
              "Cannot open file locked.bmp | locked.bmp | Permission denied");
}

TEST_F(BmpFileTest, AFileOverTheSizeCapIsNotRead) {
    const V bytes = bmptest::Build(bmptest::GoodFiles()[0].layout);
    WriteBytes("big.bmp", bytes);
    bmp::DecodeLimits limits;
    // The cap is inclusive: one byte less than the file's size refuses it, and exactly its size
    // lets it through.
    limits.maxFileBytes = bytes.size() - 1;
    EXPECT_THROW((void)bmp::ReadBmpFile("big.bmp", limits), EInvalidGraphic);
    limits.maxFileBytes = bytes.size();
    EXPECT_NO_THROW((void)bmp::ReadBmpFile("big.bmp", limits));
}

// Opening succeeds here, so the error is that of a bad picture and not EFOpenError.
TEST_F(BmpFileTest, AnEmptyFileIsNotAValidBitmap) {
    WriteBytes("empty.bmp", {});
    EXPECT_EQ(MessageOf<EInvalidGraphic>([] { (void)bmp::ReadBmpFile("empty.bmp"); }),
              "Bitmap image is not valid");
}

TEST_F(BmpFileTest, WritesAFileThatReadsBackIdentical) {
    for (const bmptest::GoodFile& g : bmptest::GoodFiles()) {
        SCOPED_TRACE(g.name);
        const BmpImage image = bmp::DecodeBmp(bmptest::Build(g.layout));
        // The same name is used on each turn, so from the second format on this also replaces an
        // existing file.
        bmp::WriteBmpFile("out.bmp", image);
        const BmpImage back = bmp::ReadBmpFile("out.bmp");
        EXPECT_EQ(back.pixels, image.pixels);
        EXPECT_EQ(back.colors, image.colors);
        EXPECT_EQ(back.width, image.width);
        EXPECT_EQ(back.height, image.height);
        EXPECT_EQ(back.bitsPerPixel, image.bitsPerPixel);
        // The size must match the encoded bytes exactly, which shows that nothing of the previous
        // format's file is left at the end.
        EXPECT_EQ(fs::file_size("out.bmp"), bmp::EncodeBmp(image).size());
    }
}

TEST_F(BmpFileTest, ReplacesALongerFile) {
    WriteBytes("out.bmp", V(5000, 0xAB));
    const BmpImage image = bmp::DecodeBmp(bmptest::Build(bmptest::GoodFiles()[0].layout));
    bmp::WriteBmpFile("out.bmp", image);
    EXPECT_EQ(bmp::ReadBmpFile("out.bmp").pixels, image.pixels);
}

TEST_F(BmpFileTest, SaysCannotCreateWithTheNameAsPassedAndWhy) {
    const BmpImage image = bmp::DecodeBmp(bmptest::Build(bmptest::GoodFiles()[0].layout));
    fs::create_directory("folder");
    // The fields are the name, the cause and whether a file was kept. The folder case expects "not
    // kept" although the folder survives, as the last check shows: only an existing file counts as
    // kept.
    const struct {
        std::string name;
        std::string fields;
    } cases[] = {
        {"folder", "folder | Is a directory | not kept"},
        {"no/such/dir/out.bmp", "no/such/dir/out.bmp | No such file or directory | not kept"},
        {"", " | No such file or directory | not kept"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageOf<EFCreateError>([&] { bmp::WriteBmpFile(c.name, image); }),
                  "Cannot create file " + c.name);
        EXPECT_EQ(FieldsOf<EFCreateError>([&] { bmp::WriteBmpFile(c.name, image); }), c.fields);
    }
    EXPECT_TRUE(fs::is_directory("folder"));
}

TEST_F(BmpFileTest, AnInconsistentImageIsRefusedBeforeTheFileIsTouched) {
    WriteBytes("keep.bmp", V{1, 2, 3});
    // A default image has no valid size or depth, so encoding it throws. Encoding must therefore
    // come before the target is opened, or the three bytes would be lost.
    BmpImage image;
    EXPECT_THROW(bmp::WriteBmpFile("keep.bmp", image), EInvalidGraphic);
    EXPECT_EQ(fs::file_size("keep.bmp"), 3u);
}

TEST_F(BmpFileTest, AFullDiskIsAWriteError) {
    // On Linux this device opens normally but fails every write with ENOSPC, so the error expected
    // is EWriteError and not EFCreateError.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const BmpImage image = bmp::DecodeBmp(bmptest::Build(bmptest::GoodFiles()[0].layout));
    EXPECT_EQ(MessageOf<EWriteError>([&] { bmp::WriteBmpFile("/dev/full", image); }),
              "Stream write error");
    // A device holds no file to keep.
    EXPECT_EQ(FieldsOf<EWriteError>([&] { bmp::WriteBmpFile("/dev/full", image); }),
              "/dev/full | No space left on device | not kept");
}

// Writes past `bytes` fail with EFBIG while this lives, as on a full disk or at a quota.
class FileSizeLimit {
public:
    // The limit holds for the whole process, so an instance should live only around the writes
    // meant to fail. Going past it raises SIGXFSZ, which by default ends the process; with the
    // signal ignored, write returns EFBIG instead.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered. Raising a hard limit again needs privileges, so the
        // destructor could not restore one in an ordinary process.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is lifted before the handler returns, so no write can meet the limit while the
    // signal is deadly again.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(BmpFileTest, AWriteThatFailsLeavesTheOldFileAsItWasAndNoTemporaryFile) {
    const V old(3000, 0x5A);
    WriteBytes("out.bmp", old);
    const BmpImage image = bmp::DecodeBmp(bmptest::Build(bmptest::GoodFiles()[0].layout));
    // With 32 bytes or fewer the write would fit under the limit and nothing below would be
    // tested.
    ASSERT_GT(bmp::EncodeBmp(image).size(), 32u);
    {
        // The inner block ends the limit before the checks on the files that follow.
        FileSizeLimit limit(32);
        EXPECT_EQ(MessageOf<EWriteError>([&] { bmp::WriteBmpFile("out.bmp", image); }),
                  "Stream write error");
        EXPECT_EQ(FieldsOf<EWriteError>([&] { bmp::WriteBmpFile("out.bmp", image); }),
                  "out.bmp | File too large | kept");
        EXPECT_EQ(FieldsOf<EWriteError>([&] { bmp::WriteBmpFile("new.bmp", image); }),
                  "new.bmp | File too large | not kept");
    }
    // Read as raw bytes, because the old content is no bitmap and ReadBmpFile would refuse it.
    std::ifstream in("out.bmp", std::ios::binary);
    EXPECT_EQ(V(std::istreambuf_iterator<char>(in), {}), old);
    // The listing must hold out.bmp alone: a temporary file or a half-written new.bmp would show
    // up here.
    EXPECT_EQ(FilesHere(), std::vector<std::string>{"out.bmp"}) << "nothing else is left";
}

TEST_F(BmpFileTest, AReplacedFileKeepsItsPermissionsAndItsLinks) {
    const BmpImage image = bmp::DecodeBmp(bmptest::Build(bmptest::GoodFiles()[0].layout));
    WriteBytes("target.bmp", V(10, 1));
    // Differs from the 0644 a new file gets under a umask of 022, so permissions that were not
    // carried over would show.
    ASSERT_EQ(::chmod("target.bmp", 0640), 0);
    fs::create_symlink("target.bmp", "link.bmp");
    // The name has to be followed to its target first. Renaming a new file onto the link's own
    // name would replace the link and leave target.bmp with its ten old bytes.
    bmp::WriteBmpFile("link.bmp", image);
    EXPECT_TRUE(fs::is_symlink("link.bmp")) << "the link stays a link";
    EXPECT_EQ(bmp::ReadBmpFile("target.bmp").pixels, image.pixels) << "its file is replaced";
    struct stat info {};
    ASSERT_EQ(::stat("target.bmp", &info), 0);
    // The mask drops the file type bits from st_mode and keeps the permission, set-id and sticky
    // bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(FilesHere(), (std::vector<std::string>{"link.bmp", "target.bmp"}));

    // A new file gets the usual permissions, 0666 less the umask.
    const mode_t mask = ::umask(022);
    // The umask is set for this write so that the result does not depend on the caller's: 0666
    // less 022 is 0644.
    bmp::WriteBmpFile("new.bmp", image);
    ::umask(mask);
    ASSERT_EQ(::stat("new.bmp", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(BmpFileTest, AFolderWithoutWritePermissionKeepsItsFile) {
    const BmpImage image = bmp::DecodeBmp(bmptest::Build(bmptest::GoodFiles()[0].layout));
    fs::create_directory("locked");
    WriteBytes("locked/out.bmp", V(10, 7));
    // Without write permission on the folder no file can be created or renamed in it, even though
    // the folder can still be listed and out.bmp itself was not changed.
    ASSERT_EQ(::chmod("locked", 0555), 0);
    const std::string seen = WithoutRootsRights([&] {
        return MessageOf<EFCreateError>([&] { bmp::WriteBmpFile("locked/out.bmp", image); }) +
               " / " +
               FieldsOf<EFCreateError>([&] { bmp::WriteBmpFile("locked/out.bmp", image); }) +
               " / " + FieldsOf<EFCreateError>([&] { bmp::WriteBmpFile("locked/new.bmp", image); });
    });
    ::chmod("locked", 0755);
    EXPECT_EQ(seen, "Cannot create file locked/out.bmp / locked/out.bmp | Permission denied | kept"
                    " / locked/new.bmp | Permission denied | not kept");
    EXPECT_EQ(fs::file_size("locked/out.bmp"), 10u);
    EXPECT_FALSE(fs::exists("locked/new.bmp"));
}

// A disk that fills while the temporary file is written: a file system of 16 KiB, mounted in a
// mount namespace of a child process, so that nothing outside the test sees it.
TEST_F(BmpFileTest, AFullDiskKeepsTheExistingFileAndLeavesNoTemporaryFile) {
    fs::create_directory("small");
    const V old(3000, 0x5A);
    // Four times the size of the file system, so the write must run out of space, while the 3000
    // old bytes fit.
    const V big(64 * 1024, 0x11);
    const std::string seen = InChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "small", "tmpfs", 0, "size=16k") != 0)
            return "(no mount: " + std::string(std::strerror(errno)) + ")";
        // Written after the mount, because mounting hides whatever the folder held before.
        WriteBytes("small/out.bmp", old);
        // Calls the replacing write directly, since these bytes need not be a picture.
        std::string text = FieldsOf<EWriteError>([&] { WriteFileReplacing("small/out.bmp", big); });
        std::ifstream in("small/out.bmp", std::ios::binary);
        // Findings are added to the returned text, because a failed expectation in the child
        // process would not reach the parent's test result.
        if (V(std::istreambuf_iterator<char>(in), {}) != old) text += " / old file changed";
        for (const auto& e : fs::directory_iterator("small"))
            if (e.path().filename() != "out.bmp") text += " / left " + e.path().filename().string();
        return text;
    });
    // Mounting needs rights that many environments withhold, so a refusal skips the test and gives
    // the reason.
    if (seen.starts_with("(no mount")) GTEST_SKIP() << "cannot mount a small file system " << seen;
    EXPECT_EQ(seen, "small/out.bmp | No space left on device | kept");
}

} // namespace
