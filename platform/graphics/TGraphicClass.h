// A graphic class as the picture registry knows it (TPicture::RegisterFileFormat): how to
// make an empty graphic of the class, and how to tell its files by their first bytes.
#pragma once

#include "platform/core/Api.h"
#include "platform/graphics/TGraphic.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <span>

namespace ximage3 {

struct XIMAGE3_API TGraphicClass {
    // An empty graphic of the class.
    std::unique_ptr<TGraphic> (*Create)() = nullptr;
    // True when a file beginning with these bytes is of the class's format. It is given the
    // file's first bytes, at most TPicture::SignatureBytes of them and fewer for a shorter file.
    bool (*Recognizes)(std::span<const std::uint8_t> firstBytes) = nullptr;
};

// A class of graphics that can be registered as it is: an empty one can be made, and the class
// tells its files apart with a static Recognizes(firstBytes).
template <class G>
concept GraphicClassType = std::derived_from<G, TGraphic> && std::default_initializable<G> &&
    requires(std::span<const std::uint8_t> firstBytes) {
    { G::Recognizes(firstBytes) } -> std::convertible_to<bool>;
};

// The registry's entry for the graphic class G: made empty, and asked of a file's first bytes
// through G::Recognizes.
template <GraphicClassType G>
TGraphicClass GraphicClassOf() {
    return {
        []() -> std::unique_ptr<TGraphic> { return std::make_unique<G>(); },
        [](std::span<const std::uint8_t> firstBytes) -> bool { return G::Recognizes(firstBytes); }};
}

} // namespace ximage3
