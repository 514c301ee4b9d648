// libFuzzer entry for the WebP reader and its graphic, decoding only (WebpFuzz.h says what each
// input must give): writing every picture again would spend most of each run in the encoder.
#include "tests/fuzz/WebpFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)webpfuzz::Read(data, size);
    return 0;
}
