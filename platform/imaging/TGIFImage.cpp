/*
 * Reads and writes GIF through the functions of GifCodec.h. A palette picture goes straight to the
 * writer; a true-colour one is put into a temporary TGIFImage, copied to a TBitmap, reduced there
 * to 8 bits and turned back into palette indexes.
 */
#include "platform/imaging/TGIFImage.h"

#include "platform/graphics/TBitmap.h"
#include "platform/imaging/GifCodec.h"

namespace ximage3 {

bool TGIFImage::Recognizes(std::span<const std::uint8_t> firstBytes) {
    return imaging::HasGifSignature(firstBytes);
}

imaging::DecodedImage TGIFImage::Decode(std::span<const std::uint8_t> file,
                                        const imaging::DecodeLimits& limits,
                                        const imaging::ProgressFn& progress) const {
    return imaging::DecodeGif(file, limits, progress);
}

std::vector<std::uint8_t> TGIFImage::Encode(const imaging::DecodedImage& image,
                                            const imaging::ProgressFn& progress) const {
    if (image.layout == imaging::Layout::Indexed8) return imaging::EncodeGif(image, progress);
    TGIFImage truecolor;
    truecolor.SetImage(image);
    // Must come before CopyToBitmap, which composes alpha onto this colour; the temporary picture
    // starts with white.
    truecolor.SetBackgroundColor(BackgroundColor());
    TBitmap reduced;
    truecolor.CopyToBitmap(reduced);
    // The reduction is the first half of the work, the writing the second.
    if (progress)
        reduced.OnProgress = [&progress](TObject*, TProgressStage, std::uint8_t percent, bool,
                                         const TRect&,
                                         const std::string&) { progress(percent / 2); };
    reduced.SetPixelFormat(pf8bit);
    // An empty progress is passed on as it is, because the lambda below would call it.
    if (!progress) return imaging::EncodeGif(DecodedFromBitmap(reduced), progress);
    // Maps the writer's 0 to 100 onto 50 to 100: 40 becomes 70.
    return imaging::EncodeGif(DecodedFromBitmap(reduced),
                              [&progress](int percent) { progress(50 + percent / 2); });
}

} // namespace ximage3
