// How large a picture the readers of every format take: a file's header is measured against
// these caps before anything is allocated for its pixels, so that a small file claiming a huge
// picture (a "decompression bomb") costs nothing and says why it was refused.
#pragma once

#include "platform/core/Api.h"
#include "platform/core/Exception.h"

#include <cstdint>
#include <string>

namespace ximage3 {

struct XIMAGE3_API TPictureLimits {
    // Width times height at most this: 178,956,970 pixels, where Pillow refuses a picture as a
    // bomb too; about 13,377 pixels square.
    std::uint64_t MaxPixels = 178'956'970;
    // What one read may allocate: the decoded pixels and the reader's own buffers together
    // (1 GiB), so that a picture under MaxPixels but of wide samples still has a ceiling.
    std::uint64_t MaxBytes = 1ull << 30;
};

// The limits each graphic and picture takes when it is made: the defaults above until a
// program sets others. Both may be called from any thread; a graphic made earlier keeps the
// limits it took.
XIMAGE3_API TPictureLimits DefaultPictureLimits();
XIMAGE3_API void SetDefaultPictureLimits(const TPictureLimits& limits);

// A picture refused for its size, before anything was allocated for it. Message: "<file> is
// too large to read: ..." (or "The picture is too large to read: ..." without a file), naming
// its size, the limit it is over and how to raise it; Reason: the part after the colon.
class XIMAGE3_API EPictureTooLarge : public EInvalidGraphic {
public:
    // The refusal of `fileName` (empty when there is none) for `reason`.
    EPictureTooLarge(const std::string& reason, const std::string& fileName);
};

// Raises EPictureTooLarge when a picture of width x height pixels, whose reading would allocate
// `bytes`, is over maxPixels or maxBytes.
XIMAGE3_API void CheckPictureSize(std::uint64_t width, std::uint64_t height, std::uint64_t bytes,
                                  std::uint64_t maxPixels, std::uint64_t maxBytes);

} // namespace ximage3
