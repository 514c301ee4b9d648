// libFuzzer entry for the TIFF reader (PictureFuzz.h says what each input must give).
#include "platform/imaging/TTIFFImage.h"
#include "platform/imaging/TiffCodec.h"
#include "tests/fuzz/PictureFuzz.h"

using namespace ximage3;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return picturefuzz::FuzzOne<TTIFFImage>(data, size, imaging::DecodeTiff, imaging::EncodeTiff);
}
