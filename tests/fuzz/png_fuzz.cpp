// libFuzzer entry for the PNG reader (PictureFuzz.h says what each input must give).
#include "platform/imaging/PngCodec.h"
#include "platform/imaging/TPngImage.h"
#include "tests/fuzz/PictureFuzz.h"

using namespace ximage3;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return picturefuzz::FuzzOne<TPngImage>(data, size, imaging::DecodePng, imaging::EncodePng);
}
