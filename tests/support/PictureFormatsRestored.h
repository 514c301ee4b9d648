// A test program's listener that gives every test the picture formats the program had before
// its first test: a test that registers formats, or makes a form that registers them as a
// program does at its start, leaves none behind, so that the next test sees the same formats
// whether it runs alone, first or after any other.
#pragma once

#include "platform/graphics/TPicture.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

class PictureFormatsRestored : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        start_ = ximage3::TPicture::FileFormats();
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        using ximage3::TPicture;
        const auto names = [](const std::vector<ximage3::TPictureFileFormat>& formats) {
            std::vector<std::pair<std::string, std::string>> n;
            for (const auto& f : formats) n.emplace_back(f.Extension, f.Description);
            return n;
        };
        const std::vector<ximage3::TPictureFileFormat> now = TPicture::FileFormats();
        if (names(now) == names(start_)) return;
        // In the order the program had them: the order is the order of probing.
        for (const auto& f : now) TPicture::UnregisterFileFormat(f.Extension);
        for (const auto& f : start_)
            TPicture::RegisterFileFormat(f.Extension, f.Description, f.GraphicClass);
    }

private:
    std::vector<ximage3::TPictureFileFormat> start_;
};
