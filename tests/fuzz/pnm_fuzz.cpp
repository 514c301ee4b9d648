// libFuzzer entry for the PNM reader (PictureFuzz.h says what each input must give).
#include "platform/imaging/PnmCodec.h"
#include "platform/imaging/TPNMImage.h"
#include "tests/fuzz/PictureFuzz.h"

using namespace ximage3;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return picturefuzz::FuzzOne<TPNMImage>(data, size, imaging::DecodePnm, imaging::EncodePnm);
}
