// libFuzzer entry for the JPEG XL reader and its graphic, through the check the picture formats
// share (PictureFuzz.h), the picture written again as lossless JPEG XL.
#include "platform/imaging/JxlCodec.h"
#include "platform/imaging/TJXLImage.h"
#include "tests/fuzz/PictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return picturefuzz::FuzzOne<TJXLImage>(
        data, size, imaging::DecodeJxl,
        [](const imaging::DecodedImage& image, const imaging::ProgressFn& progress) {
            return imaging::EncodeJxl(image, {.lossless = true}, progress);
        });
}
