// Reading and writing BMP files: the whole file in memory, through the class library's file calls.
#include "platform/bmp/BmpImage.h"
#include "platform/core/FileIO.h"

namespace ximage3::bmp {

BmpImage ReadBmpFile(const std::string& fileName, const DecodeLimits& limits) {
    return DecodeBmp(ReadFileBytes(fileName, limits.maxFileBytes), limits);
}

void WriteBmpFile(const std::string& fileName, const BmpImage& image) {
    WriteFileReplacing(fileName, EncodeBmp(image));
}

} // namespace ximage3::bmp
