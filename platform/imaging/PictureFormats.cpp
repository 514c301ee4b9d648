#include "platform/imaging/PictureFormats.h"

#include "platform/graphics/TPicture.h"
#include "platform/imaging/TGIFImage.h"
#include "platform/imaging/THEIFImage.h"
#include "platform/imaging/TIconImage.h"
#include "platform/imaging/TJPEGImage.h"
#include "platform/imaging/TJXLImage.h"
#include "platform/imaging/TPNMImage.h"
#include "platform/imaging/TPngImage.h"
#include "platform/imaging/TTIFFImage.h"
#include "platform/imaging/TWebPImage.h"

namespace ximage3 {

void RegisterPictureFormats() {
    // Each format adds its line here. The order is the file dialog's and also the order in
    // which TPicture::LoadFromFile asks the formats, the first that recognises a file reading
    // it: a format with a weak signature comes after every format whose files it would take
    // (tests/imaging/PictureFormatsTest.cpp checks each against those before it). A registration
    // of a known extension only writes its entry again, where it stands: so every call is
    // harmless, and one after a format was unregistered (a test's registry put back) has it again.
    TPicture::RegisterFileFormat<TPngImage>("png", "PNG images");
    TPicture::RegisterFileFormat<TGIFImage>("gif", "GIF images");
    TPicture::RegisterFileFormat<TJPEGImage>("jpg", "JPEG images");
    TPicture::RegisterFileFormat<TJPEGImage>("jpeg", "JPEG images");
    // The names cameras and browsers also give JPEG files.
    TPicture::RegisterFileFormat<TJPEGImage>("jpe", "JPEG images");
    TPicture::RegisterFileFormat<TJPEGImage>("jfif", "JPEG images");
    TPicture::RegisterFileFormat<TWebPImage>("webp", "WebP images");
    TPicture::RegisterFileFormat<THEIFImage>("heic", imaging::HeifDescription());
    TPicture::RegisterFileFormat<THEIFImage>("heif", imaging::HeifDescription());
    TPicture::RegisterFileFormat<THEIFImage>("avif", imaging::HeifDescription());
    TPicture::RegisterFileFormat<TJXLImage>("jxl", "JPEG XL images");
    TPicture::RegisterFileFormat<TTIFFImage>("tif", "TIFF images");
    TPicture::RegisterFileFormat<TTIFFImage>("tiff", "TIFF images");
    TPicture::RegisterFileFormat<TIconImage>("ico", "Icons");
    TPicture::RegisterFileFormat<TIconImage>("cur", "Cursors");
    // PNM last: its two-letter signature is the weakest.
    TPicture::RegisterFileFormat<TPNMImage>("pnm", "Netpbm images");
    TPicture::RegisterFileFormat<TPNMImage>("pbm", "Netpbm images");
    TPicture::RegisterFileFormat<TPNMImage>("pgm", "Netpbm images");
    TPicture::RegisterFileFormat<TPNMImage>("ppm", "Netpbm images");
}

} // namespace ximage3
