// The demo against pictures at the edges: far larger than the area yet tiny on disk (8-bit
// run-length coded), on either side of the reader's size cap; and a file it may not read.
#include "DemoFixture.h"

#include <cstdint>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(std::uint8_t(v)), out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF), Put16(out, v >> 16);
}

// An 8-bit RLE picture whose bottom row starts with a run of index 3 and whose top row
// starts with a run of index 7; the rows between are skipped by deltas.
void WriteRlePicture(std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> rle = {200, 3, 0, 0}; // run on row 0, end of line
    for (std::int32_t row = 1; row < height - 1;) {
        const int dy = std::min<std::int32_t>(255, height - 1 - row);
        rle.insert(rle.end(), {0, 2, 0, std::uint8_t(dy)});
        row += dy;
    }
    rle.insert(rle.end(), {200, 7, 0, 1}); // run on the top row, end of bitmap

    std::vector<std::uint8_t> file;
    const std::uint32_t offset = 14 + 40 + 256 * 4;
    file.push_back('B'), file.push_back('M');
    Put32(file, offset + std::uint32_t(rle.size()));
    Put32(file, 0);
    Put32(file, offset);
    Put32(file, 40);
    Put32(file, std::uint32_t(width));
    Put32(file, std::uint32_t(height));
    Put16(file, 1);
    Put16(file, 8);
    Put32(file, 1); // BI_RLE8
    Put32(file, std::uint32_t(rle.size()));
    Put32(file, 2835), Put32(file, 2835);
    Put32(file, 256), Put32(file, 0);
    for (int i = 0; i < 256; ++i)
        file.insert(file.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2), 0});
    file.insert(file.end(), rle.begin(), rle.end());
    std::ofstream(DemoPictureName, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

TEST_F(DemoTest, AHugePictureTinyOnDiskWorksUnderTheCapAndIsRefusedOverIt) {
    struct Case {
        std::int32_t width, height;
        bool works; // against the cap of 178,956,970 pixels
    } cases[] = {{10000, 6000, true}, {20000, 20000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        fs::remove_all(DemoPictureName);
        WriteRlePicture(c.width, c.height);
        EXPECT_LT(fs::file_size(DemoPictureName), 2000u);
        errors.clear();
        frames.clear();
        CreateForm();
        TXImage3* xmg = Form1->xmg;
        if (c.works) {
            EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
            EXPECT_EQ(xmg->Bmps[2]->Width(), c.width);
            EXPECT_EQ(xmg->Bmps[2]->Height(), c.height);
            ASSERT_NE(xmg->DisplayBitmap(), nullptr);
            // Cut off at the area: the picture's top-left corner at (72, 72), its first
            // row reaching the right edge.
            EXPECT_EQ(xmg->Bmps[1]->Width(), 400);
            EXPECT_EQ(xmg->Bmps[1]->Canvas()->Pixel(72, 72), RGB(3, 248, 7));
            EXPECT_EQ(xmg->Bmps[1]->Canvas()->Pixel(271, 72), RGB(3, 248, 7));
            RecordFrames();
            Form1->Button1->Click();
            EXPECT_EQ(frames.size(), 25u);
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].rfind("plim256b.bmp is too large to read: 20000 x 20000 pixels "
                                      "(400,000,000) are more than the limit of 178,956,970",
                                      0),
                      0u)
                << errors[0];
            EXPECT_EQ(xmg->DisplayBitmap(), nullptr);
            Form1->Button1->Click(); // harmless
        }
        delete Form1;
        Form1 = nullptr;
        delete Application;
        Application = new TApplication(nullptr);
    }
}

TEST_F(DemoTest, APictureWithoutReadPermissionCannotBeOpened) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file: run the tests as another user";
    CopyDemoPicture();
    ASSERT_EQ(::chmod(DemoPictureName, 0), 0);
    CreateForm();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Cannot open file plim256b.bmp");
    EXPECT_EQ(Form1->xmg->DisplayBitmap(), nullptr);
    Form1->Button1->Click(); // harmless
}

} // namespace
