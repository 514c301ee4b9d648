// What the tests of the picture formats share: a folder for their files, and the faulty files
// a reader must refuse.
#pragma once

#include "platform/core/Exception.h"
#include "platform/core/PictureLimits.h"
#include "platform/graphics/TPicture.h"
#include "platform/imaging/PictureFormats.h"
#include "tests/bmp/AllocationProbe.h"
#include "tests/imaging/PngBuilder.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ximage3;

namespace imagingtest {

// A fixture with a folder of its own, removed afterwards; the picture formats registered.
class FormatFiles : public ::testing::Test {
protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("imaging-test-" + std::to_string(::getpid()));
    void SetUp() override {
        RegisterPictureFormats();
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    // A file claiming a 30000 x 30000 picture, read through TPicture: refused from its header
    // with EPictureTooLarge, nothing of the claimed size allocated.
    void ExpectBombRefused(const std::string& name, const Bytes& bomb) {
        const std::string path = Write(name, bomb);
        TPicture picture;
        bmptest::AllocationProbe probe;
        try {
            picture.LoadFromFile(path);
            ADD_FAILURE() << "read";
        } catch (const EPictureTooLarge& e) {
            EXPECT_EQ(e.Reason.rfind("30000 x 30000 pixels (900,000,000)", 0), 0u) << e.Reason;
        }
        EXPECT_LT(probe.largest(), std::size_t(1) << 20);
    }
};

// A file that a reader must refuse: how to make it, and a part of the reason it gives.
struct FaultCase {
    const char* name;
    Bytes (*make)();
    const char* reason;
};
inline void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class FaultFiles : public FormatFiles, public ::testing::WithParamInterface<FaultCase> {
protected:
    // TPicture::LoadFromFile of the case's file raises EInvalidGraphic naming the file, with
    // the case's reason, allocates nothing large, and keeps the picture read from `good`.
    void ExpectRefused(const Bytes& good, const std::string& extension) {
        TPicture picture;
        picture.LoadFromFile(Write("good" + extension, good));
        TGraphic* before = picture.Graphic();
        const std::string path = Write(GetParam().name + extension, GetParam().make());
        bmptest::AllocationProbe probe;
        try {
            picture.LoadFromFile(path);
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidGraphic& fault) {
            EXPECT_EQ(fault.FileName, path);
            EXPECT_NE(fault.Message.find(path), std::string::npos) << fault.Message;
            EXPECT_NE(fault.Reason.find(GetParam().reason), std::string::npos) << fault.Reason;
        }
        EXPECT_LT(probe.largest(), std::size_t(1) << 20) << "nothing of a claimed size allocated";
        EXPECT_EQ(picture.Graphic(), before);
    }
};

} // namespace imagingtest
