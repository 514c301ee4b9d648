/*
 * Holds the process-wide default limits behind a mutex and measures a picture's claimed size
 * against limits passed in by the caller. The check never consults the defaults itself, so
 * changing them affects only those who fetch them afterwards. A refusal is thrown as
 * EPictureTooLarge, whose text is assembled here.
 */
#include "platform/core/PictureLimits.h"

#include <mutex>

namespace ximage3 {

namespace {

// Made on first use, so the lock is ready even for a caller that runs during static
// initialization.
std::mutex& DefaultsLock() {
    static std::mutex lock;
    return lock;
}

TPictureLimits& Defaults() {
    static TPictureLimits limits;
    return limits;
}

// 529000000 as "529,000,000": counts of nine digits are read at a glance only with commas.
std::string Grouped(std::uint64_t value) {
    std::string digits = std::to_string(value);
    // Works from the right so that earlier positions stay valid: 1234567 gets a comma at 4, then
    // at 1, giving 1,234,567; three digits or fewer get none.
    for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(std::size_t(at), ",");
    return digits;
}

const char* const kHowToRaise =
    " (a program raises it with SetDefaultPictureLimits for every picture, or through a "
    "picture's or graphic's Limits)";

} // namespace

TPictureLimits DefaultPictureLimits() {
    const std::lock_guard<std::mutex> hold(DefaultsLock());
    return Defaults();
}

void SetDefaultPictureLimits(const TPictureLimits& limits) {
    const std::lock_guard<std::mutex> hold(DefaultsLock());
    Defaults() = limits;
}

EPictureTooLarge::EPictureTooLarge(const std::string& reason, const std::string& fileName)
    : EInvalidGraphic((fileName.empty() ? std::string("The picture") : fileName) +
                          " is too large to read: " + reason,
                      reason, fileName) {}

void CheckPictureSize(std::uint64_t width, std::uint64_t height, std::uint64_t bytes,
                      std::uint64_t maxPixels, std::uint64_t maxBytes) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    // Sides of up to 32 bits each: their product fits in 64.
    const std::uint64_t pixels = width * height;
    // A picture exactly at the limit passes. With the default cap, 20000 x 10000 is 200,000,000
    // pixels and is refused. Pixels are tested first, so a picture over both limits is reported
    // for its pixels.
    if (pixels > maxPixels)
        throw EPictureTooLarge(size + " (" + Grouped(pixels) + ") are more than the limit of " +
                                   Grouped(maxPixels) + " pixels, TPictureLimits::MaxPixels" +
                                   kHowToRaise,
                               "");
    if (bytes > maxBytes)
        throw EPictureTooLarge(size + " need " + Grouped(bytes) +
                                   " bytes to read, more than the limit of " + Grouped(maxBytes) +
                                   " bytes, TPictureLimits::MaxBytes" + kHowToRaise,
                               "");
}

} // namespace ximage3
