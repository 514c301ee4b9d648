// libFuzzer entry for the icon reader (PictureFuzz.h says what each input must give). An icon
// holds at most 256 x 256 pixels, all that its writer takes back: larger entries are refused
// here by the side limit.
#include "platform/imaging/IcoCodec.h"
#include "platform/imaging/TIconImage.h"
#include "tests/fuzz/PictureFuzz.h"

#include <algorithm>

using namespace ximage3;

namespace {

imaging::DecodedImage DecodeWritableIcon(std::span<const std::uint8_t> file,
                                         const imaging::DecodeLimits& limits,
                                         const imaging::ProgressFn& progress) {
    imaging::DecodeLimits icon = limits;
    icon.maxDimension = std::min(icon.maxDimension, 256);
    return imaging::DecodeIco(file, icon, progress);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return picturefuzz::FuzzOne<TIconImage>(data, size, DecodeWritableIcon, imaging::EncodeIco);
}
