// Converting a picture to another pixel format, reducing its colours to a palette when the
// format holds fewer than the picture has. Private to the class library.
#pragma once

#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/TGraphic.h"
#include "platform/graphics/detail/BitmapImage.h"

#include <functional>
#include <memory>

namespace ximage3 {

// How ConvertImage reduces a picture to a palette, and whom it tells how far it is.
struct ConvertOptions {
    TDitherMode dither = dmNearest;
    // Called on the calling thread during a reduction to a palette only: psStarting (0), then
    // psRunning with a rising percentage that ends at 100, then psEnding (100).
    std::function<void(TProgressStage stage, int percentDone)> progress;
    // Threads that may share the pixels, the caller's included; 0 for the shared pool's all.
    // The result is the same for any count.
    int threads = 0;
};

// A new picture holding `source` converted to `format`. Indexes are kept when the
// target has at least as many colours; otherwise (and from 24/32 bits) a palette is chosen
// (ColorQuantizer.h: the picture's own colours when they fit) and each pixel takes its entry
// by options.dither.
std::shared_ptr<BitmapImage> ConvertImage(const BitmapImage& source, TPixelFormat format,
                                          const ConvertOptions& options = {});

} // namespace ximage3
