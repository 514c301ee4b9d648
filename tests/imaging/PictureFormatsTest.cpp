// What every registered picture format owes the registry, taken from TPicture::FileFormats() so
// that a new format is checked here without a line of this file changed: the file its own
// class writes is read back by that class whatever the file's name, no format probed before it
// takes that file (a weak signature is registered last), and the open dialog's filter lists it.
#include "platform/graphics/Gdi.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TPicture.h"
#include "tests/imaging/ImagingTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using imagingtest::Bytes;
using Strings = std::vector<std::string>;

class PictureFormats : public imagingtest::FormatFiles {
protected:
    void SetUp() override {
        FormatFiles::SetUp();
        formats = TPicture::FileFormats();
    }

    // A picture with a few colours, odd sizes, for every format to write.
    static void MakeSource(TBitmap& bitmap) {
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(5, 3);
        for (int top = 0; top < 3; ++top) {
            auto* row = static_cast<std::uint8_t*>(bitmap.ScanLine(top));
            for (int x = 0; x < 5 * 3; ++x) row[x] = std::uint8_t(40 * top + 17 * x);
        }
    }

    // The file that the format's own class writes of Source(), under a name that says nothing
    // of its format.
    std::string WrittenBy(const TPictureFileFormat& format) {
        const std::unique_ptr<TGraphic> graphic = format.GraphicClass.Create();
        TBitmap source;
        MakeSource(source);
        graphic->Assign(&source);
        const std::string path = (dir / ("written-as-" + format.Extension + ".data")).string();
        graphic->SaveToFile(path);
        return path;
    }

    static Bytes FirstBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        Bytes bytes(TPicture::SignatureBytes);
        in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
        bytes.resize(std::size_t(in.gcount()));
        return bytes;
    }

    static bool SameClass(const TPictureFileFormat& a, const TPictureFileFormat& b) {
        return a.GraphicClass.Create == b.GraphicClass.Create;
    }

    std::vector<TPictureFileFormat> formats;
};

Strings Split(const std::string& text, char separator) {
    Strings parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

TEST_F(PictureFormats, EachFormatReadsBackTheFileItsClassWritesAndNoFormatBeforeItTakesIt) {
    ASSERT_FALSE(formats.empty());
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const TPictureFileFormat& format = formats[i];
        SCOPED_TRACE("format " + format.Extension);
        const std::string path = WrittenBy(format);
        const Bytes first = FirstBytes(path);
        EXPECT_TRUE(format.GraphicClass.Recognizes(first));
        // Formats are probed in the order they were registered: one that also takes this file
        // has to come after this format, or this format's files never reach it.
        for (std::size_t before = 0; before < i; ++before) {
            if (SameClass(formats[before], format)) continue;
            EXPECT_FALSE(formats[before].GraphicClass.Recognizes(first))
                << formats[before].Extension << " is probed first and takes the file: "
                << "register it after " << format.Extension;
        }

        TPicture picture;
        EXPECT_NO_THROW(picture.LoadFromFile(path));
        if (!picture.Graphic()) continue;
        const std::unique_ptr<TGraphic> made = format.GraphicClass.Create();
        EXPECT_EQ(typeid(*picture.Graphic()), typeid(*made));
        EXPECT_EQ(picture.Width(), 5);
        EXPECT_EQ(picture.Height(), 3);
    }
}

// "All pictures" with every extension in registration order, then an entry a format whose
// pattern holds its extensions; the save dialog's own list is the same without "All pictures".
TEST_F(PictureFormats, TheDialogFiltersListEveryFormat) {
    const Strings filter = Split(GraphicFilter(), '|');
    ASSERT_GE(filter.size(), 2u);
    ASSERT_EQ(filter.size() % 2, 0u) << GraphicFilter();
    Strings all;
    for (const TPictureFileFormat& format : formats) all.push_back("*." + format.Extension);
    EXPECT_EQ(Split(filter[1], ';'), all);
    EXPECT_EQ(filter[0].rfind("All pictures (", 0), 0u) << filter[0];

    const Strings saving = Split(GraphicFormatsFilter(), '|');
    EXPECT_EQ(saving, Strings(filter.begin() + 2, filter.end()));
    for (const TPictureFileFormat& format : formats) {
        SCOPED_TRACE("format " + format.Extension);
        bool listed = false;
        for (std::size_t entry = 0; entry + 1 < saving.size(); entry += 2) {
            const Strings patterns = Split(saving[entry + 1], ';');
            if (saving[entry].rfind(format.Description + " (", 0) == 0 &&
                std::find(patterns.begin(), patterns.end(), "*." + format.Extension) !=
                    patterns.end())
                listed = true;
        }
        EXPECT_TRUE(listed) << GraphicFormatsFilter();
    }
}

} // namespace
