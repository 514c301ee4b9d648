#include "platform/imaging/PictureFormats.h"

#include "platform/graphics/TPicture.h"
#include "platform/imaging/TGIFImage.h"
#include "platform/imaging/TJPEGImage.h"
#include "platform/imaging/TPngImage.h"
#include "platform/imaging/TWebPImage.h"

#include <mutex>

namespace ximage3 {

void RegisterPictureFormats() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Each format adds its line here, in the order the file dialog lists them.
        TPicture::RegisterFileFormat<TPngImage>("png", "PNG images");
        TPicture::RegisterFileFormat<TGIFImage>("gif", "GIF images");
        TPicture::RegisterFileFormat<TJPEGImage>("jpg", "JPEG images");
        TPicture::RegisterFileFormat<TJPEGImage>("jpeg", "JPEG images");
        // The names cameras and browsers also give JPEG files.
        TPicture::RegisterFileFormat<TJPEGImage>("jpe", "JPEG images");
        TPicture::RegisterFileFormat<TJPEGImage>("jfif", "JPEG images");
        TPicture::RegisterFileFormat<TWebPImage>("webp", "WebP images");
    });
}

} // namespace ximage3
