// Reading and writing files: the file-open and file-create errors carry the name exactly as
// passed; a file is read only when it is a regular file under the size cap.
#include "platform/bmp/BmpImage.h"
#include "tests/bmp/GoodFiles.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using bmp::BmpImage;
using V = std::vector<std::uint8_t>;

// A fresh folder for each test, removed afterwards; tests use names relative to it.
class BmpFileTest : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("bmpfile-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }
    static void WriteBytes(const std::string& name, const V& bytes) {
        std::ofstream out(name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    fs::path dir_;
    fs::path previous_;
};

template <class E>
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "(no exception)";
}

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
};

void PrintTo(const OpenFailure& c, std::ostream* os) {
    *os << c.name;
}

class OpenFailureTest : public BmpFileTest, public testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailureTest, SaysCannotOpenWithTheNameAsPassed) {
    const std::string& path = GetParam().path;
    if (!path.empty() && path.back() == '/') fs::create_directories(path);
    EXPECT_EQ(MessageOf<EFOpenError>([&] { (void)bmp::ReadBmpFile(path); }),
              "Cannot open file " + path);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OpenFailureTest,
    testing::Values(OpenFailure{"missing", "plim256b.bmp"},
                    OpenFailure{"missing_in_missing_folder", "no/such/dir/x.bmp"},
                    OpenFailure{"empty_name", ""}, OpenFailure{"directory", "plim256b.bmp/"},
                    OpenFailure{"dot", "."}),
    [](const testing::TestParamInfo<OpenFailure>& info) { return info.param.name; });

TEST_F(BmpFileTest, ADirectoryNamedLikeThePictureCannotBeOpened) {
    fs::create_directory("plim256b.bmp");
    EXPECT_EQ(MessageOf<EFOpenError>([] { (void)bmp::ReadBmpFile("plim256b.bmp"); }),
              "Cannot open file plim256b.bmp");
}

TEST_F(BmpFileTest, AFifoIsRefusedWithoutWaitingForAWriter) {
    ASSERT_EQ(::mkfifo("pipe.bmp", 0600), 0);
    EXPECT_EQ(MessageOf<EFOpenError>([] { (void)bmp::ReadBmpFile("pipe.bmp"); }),
              "Cannot open file pipe.bmp");
}

TEST_F(BmpFileTest, AnUnreadableFileCannotBeOpened) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
    WriteBytes("locked.bmp", bmptest::Build(bmptest::GoodFiles()[0].layout));
    fs::permissions("locked.bmp", fs::perms::none);
    EXPECT_EQ(MessageOf<EFOpenError>([] { (void)bmp::ReadBmpFile("locked.bmp"); }),
              "Cannot open file locked.bmp");
}

TEST_F(BmpFileTest, AFileOverTheSizeCapIsNotRead) {
    const V bytes = bmptest::Build(bmptest::GoodFiles()[0].layout);
    WriteBytes("big.bmp", bytes);
    bmp::DecodeLimits limits;
    limits.maxFileBytes = bytes.size() - 1;
    EXPECT_THROW((void)bmp::ReadBmpFile("big.bmp", limits), EInvalidGraphic);
    limits.maxFileBytes = bytes.size();
    EXPECT_NO_THROW((void)bmp::ReadBmpFile("big.bmp", limits));
}

TEST_F(BmpFileTest, AnEmptyFileIsNotAValidBitmap) {
    WriteBytes("empty.bmp", {});
    EXPECT_EQ(MessageOf<EInvalidGraphic>([] { (void)bmp::ReadBmpFile("empty.bmp"); }),
              "Bitmap image is not valid");
}

TEST_F(BmpFileTest, WritesAFileThatReadsBackIdentical) {
    for (const bmptest::GoodFile& g : bmptest::GoodFiles()) {
        SCOPED_TRACE(g.name);
        const BmpImage image = bmp::DecodeBmp(bmptest::Build(g.layout));
        bmp::WriteBmpFile("out.bmp", image);
        const BmpImage back = bmp::ReadBmpFile("out.bmp");
        EXPECT_EQ(back.pixels, image.pixels);
        EXPECT_EQ(back.colors, image.colors);
        EXPECT_EQ(back.width, image.width);
        EXPECT_EQ(back.height, image.height);
        EXPECT_EQ(back.bitsPerPixel, image.bitsPerPixel);
        EXPECT_EQ(fs::file_size("out.bmp"), bmp::EncodeBmp(image).size());
    }
}

TEST_F(BmpFileTest, ReplacesALongerFile) {
    WriteBytes("out.bmp", V(5000, 0xAB));
    const BmpImage image = bmp::DecodeBmp(bmptest::Build(bmptest::GoodFiles()[0].layout));
    bmp::WriteBmpFile("out.bmp", image);
    EXPECT_EQ(bmp::ReadBmpFile("out.bmp").pixels, image.pixels);
}

TEST_F(BmpFileTest, SaysCannotCreateWithTheNameAsPassed) {
    const BmpImage image = bmp::DecodeBmp(bmptest::Build(bmptest::GoodFiles()[0].layout));
    fs::create_directory("folder");
    for (const std::string name : {"folder", "no/such/dir/out.bmp", ""}) {
        EXPECT_EQ(MessageOf<EFCreateError>([&] { bmp::WriteBmpFile(name, image); }),
                  "Cannot create file " + name);
    }
}

TEST_F(BmpFileTest, AnInconsistentImageIsRefusedBeforeTheFileIsTouched) {
    WriteBytes("keep.bmp", V{1, 2, 3});
    BmpImage image;
    EXPECT_THROW(bmp::WriteBmpFile("keep.bmp", image), EInvalidGraphic);
    EXPECT_EQ(fs::file_size("keep.bmp"), 3u);
}

TEST_F(BmpFileTest, AFullDiskIsAWriteError) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const BmpImage image = bmp::DecodeBmp(bmptest::Build(bmptest::GoodFiles()[0].layout));
    EXPECT_EQ(MessageOf<EWriteError>([&] { bmp::WriteBmpFile("/dev/full", image); }),
              "Stream write error");
}

// The files in the test's folder, by name.
std::vector<std::string> FilesHere() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes past `bytes` fail with EFBIG while this lives, as on a full disk or at a quota.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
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
    ASSERT_GT(bmp::EncodeBmp(image).size(), 32u);
    {
        FileSizeLimit limit(32);
        EXPECT_EQ(MessageOf<EWriteError>([&] { bmp::WriteBmpFile("out.bmp", image); }),
                  "Stream write error");
        EXPECT_EQ(MessageOf<EWriteError>([&] { bmp::WriteBmpFile("new.bmp", image); }),
                  "Stream write error");
    }
    std::ifstream in("out.bmp", std::ios::binary);
    EXPECT_EQ(V(std::istreambuf_iterator<char>(in), {}), old);
    EXPECT_EQ(FilesHere(), std::vector<std::string>{"out.bmp"}) << "nothing else is left";
}

TEST_F(BmpFileTest, AReplacedFileKeepsItsPermissionsAndItsLinks) {
    const BmpImage image = bmp::DecodeBmp(bmptest::Build(bmptest::GoodFiles()[0].layout));
    WriteBytes("target.bmp", V(10, 1));
    ASSERT_EQ(::chmod("target.bmp", 0640), 0);
    fs::create_symlink("target.bmp", "link.bmp");
    bmp::WriteBmpFile("link.bmp", image);
    EXPECT_TRUE(fs::is_symlink("link.bmp")) << "the link stays a link";
    EXPECT_EQ(bmp::ReadBmpFile("target.bmp").pixels, image.pixels) << "its file is replaced";
    struct stat info {};
    ASSERT_EQ(::stat("target.bmp", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(FilesHere(), (std::vector<std::string>{"link.bmp", "target.bmp"}));

    // A new file gets the usual permissions, 0666 less the umask.
    const mode_t mask = ::umask(022);
    bmp::WriteBmpFile("new.bmp", image);
    ::umask(mask);
    ASSERT_EQ(::stat("new.bmp", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(BmpFileTest, AFolderWithoutWritePermissionKeepsItsFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere: run the tests as another user";
    const BmpImage image = bmp::DecodeBmp(bmptest::Build(bmptest::GoodFiles()[0].layout));
    fs::create_directory("locked");
    WriteBytes("locked/out.bmp", V(10, 7));
    ASSERT_EQ(::chmod("locked", 0555), 0);
    EXPECT_EQ(MessageOf<EFCreateError>([&] { bmp::WriteBmpFile("locked/out.bmp", image); }),
              "Cannot create file locked/out.bmp");
    ::chmod("locked", 0755);
    EXPECT_EQ(fs::file_size("locked/out.bmp"), 10u);
}

} // namespace
