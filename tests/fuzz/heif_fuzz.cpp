// libFuzzer entry for the HEIF reader and its graphic, through the check the picture formats
// share (PictureFuzz.h), the picture written again as lossless AVIF.
#include "platform/imaging/HeifCodec.h"
#include "platform/imaging/THEIFImage.h"
#include "tests/fuzz/PictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return picturefuzz::FuzzOne<THEIFImage>(
        data, size, imaging::DecodeHeif,
        [](const imaging::DecodedImage& image, const imaging::ProgressFn& progress) {
            return imaging::EncodeAvif(image, {.lossless = true}, progress);
        });
}
