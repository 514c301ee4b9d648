// libFuzzer entry for the GIF reader (PictureFuzz.h says what each input must give).
#include "platform/imaging/GifCodec.h"
#include "platform/imaging/TGIFImage.h"
#include "tests/fuzz/PictureFuzz.h"

using namespace ximage3;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return picturefuzz::FuzzOne<TGIFImage>(data, size, imaging::DecodeGif, imaging::EncodeGif);
}
