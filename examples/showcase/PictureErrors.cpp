#include "PictureErrors.h"

#include "platform/core/Exception.h"
#include "platform/graphics/TPicture.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <vector>

using namespace ximage3;

namespace {

// A format's short name: its description before " images" when that is written as a name
// ("PNG images", "JPEG XL images"; "HEIF and AVIF images" names two: "HEIF, AVIF"), else its
// extension in capitals ("Bitmaps": BMP).
std::string ShortName(const TPictureFileFormat& format) {
    const std::string& description = format.Description;
    const std::string word = description.substr(0, description.find(' '));
    const bool named = std::any_of(word.begin() + (word.empty() ? 0 : 1), word.end(),
                                   [](unsigned char c) { return std::isupper(c); });
    if (named) {
        std::string name = description.substr(0, description.find(" images"));
        for (std::size_t at; (at = name.find(" and ")) != std::string::npos;)
            name.replace(at, 5, ", ");
        return name;
    }
    std::string upper = format.Extension;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return upper;
}

// "<what>: <cause>", or `fallback` in place of a cause not known.
std::string Because(const std::string& what, const std::string& cause,
                    const std::string& fallback) {
    return what + ": " + (cause.empty() ? fallback : cause);
}

std::string Kept(bool existingKept) {
    return existingKept ? ". The existing file was kept" : "";
}

} // namespace

std::string RegisteredFormatNames() {
    std::vector<std::string> seen;
    std::string names;
    for (const TPictureFileFormat& format : TPicture::FileFormats()) {
        const std::string name = ShortName(format);
        // Two extensions of one format (jpg, jpeg) name it once.
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        seen.push_back(name);
        names += (names.empty() ? "" : ", ") + name;
    }
    return names;
}

void RethrowOpenError(const std::string& fileName) {
    const std::string what = "Cannot open file " + fileName;
    try {
        throw;
    } catch (EFOpenError& e) {
        if (!e.Cause.empty()) e.Message = what + ": " + e.Cause;
        throw;
    } catch (EInvalidGraphic& e) {
        if (e.Message == "Unknown picture format: " + fileName)
            e.Message =
                what + ": not a picture this program reads (" + RegisteredFormatNames() + ")";
        else if (e.FileName.empty()) // a message that names the file is left as it is
            e.Message = what + ": " + e.Message + (e.Reason.empty() ? "" : " (" + e.Reason + ")");
        throw;
    }
}

void RethrowSaveError(const std::string& fileName) {
    const std::string what = "Cannot save " + fileName;
    try {
        throw;
    } catch (EFCreateError& e) {
        e.Message = Because(what, e.Cause, "the file cannot be created") + Kept(e.ExistingKept);
        throw;
    } catch (EWriteError& e) {
        e.Message =
            Because(what, e.Cause, "the file could not be written whole") + Kept(e.ExistingKept);
        throw;
    }
}
