#include "platform/imaging/GifCodec.h"

#include "platform/core/Exception.h"
#include "platform/imaging/TImageGraphic.h"
#include "platform/imaging/detail/RowProgress.h"
#include "platform/imaging/detail/TruncatedRows.h"

#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include <memory>
#include <string>

namespace ximage3 {

namespace imaging {

namespace {

using detail::RowProgress;

[[noreturn]] void Fail(const std::string& reason) {
    throw EInvalidGraphic(reason);
}

std::string LibraryError(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "giflib error " + std::to_string(code);
}

// The bytes giflib reads, from memory.
struct Source {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

int ReadFromSource(GifFileType* gif, GifByteType* to, int length) {
    auto* source = static_cast<Source*>(gif->UserData);
    const std::size_t n =
        std::min(std::size_t(std::max(length, 0)), source->bytes.size() - source->at);
    std::memcpy(to, source->bytes.data() + source->at, n);
    source->at += n;
    return int(n);
}

struct ReaderClose {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using Reader = std::unique_ptr<GifFileType, ReaderClose>;

void Check(GifFileType* gif, int status, const char* what) {
    if (status == GIF_OK) return;
    Fail(std::string(what) + ": " + LibraryError(gif->Error));
}

// The rows of an interlaced frame in the order the file stores them: every 8th from 0, every
// 8th from 4, every 4th from 2, every 2nd from 1.
std::vector<int> InterlacedOrder(int height) {
    std::vector<int> order;
    order.reserve(std::size_t(height));
    constexpr int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass]) order.push_back(y);
    return order;
}

struct Control {
    int transparentIndex = -1;
};

// The extension blocks before a frame; of them only a graphic control extension matters.
void ReadExtension(GifFileType* gif, Control& control) {
    int code = 0;
    GifByteType* block = nullptr;
    Check(gif, DGifGetExtension(gif, &code, &block), "extension");
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
        control.transparentIndex = (block[1] & 0x01) ? block[4] : -1;
    while (block) Check(gif, DGifGetExtensionNext(gif, &block), "extension");
}

// The frames after the first, counted by skipping their compressed data; a frame that cannot be
// read ends the count (only the first is shown, so a damaged later one is no fault). giflib keeps
// a record of every frame it has seen: the count stops at kMaxFramesCounted, which real
// animations are far below and which bounds what a file of empty frames can make it allocate.
constexpr int kMaxFramesCounted = 65535;
int FramesAfter(GifFileType* gif) {
    int frames = 0;
    while (frames + 1 < kMaxFramesCounted) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) != GIF_OK) return frames;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK) return frames;
            while (block)
                if (DGifGetExtensionNext(gif, &block) != GIF_OK) return frames;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) return frames;
        if (DGifGetImageDesc(gif) != GIF_OK) return frames;
        int codeSize = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(gif, &codeSize, &block) != GIF_OK) return frames;
        while (block)
            if (DGifGetCodeNext(gif, &block) != GIF_OK) return frames;
        ++frames;
    }
    return frames;
}

} // namespace

bool HasGifSignature(std::span<const std::uint8_t> firstBytes) {
    if (firstBytes.size() < 6) return false;
    return std::memcmp(firstBytes.data(), "GIF87a", 6) == 0 ||
           std::memcmp(firstBytes.data(), "GIF89a", 6) == 0;
}

DecodedImage DecodeGif(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                       const ProgressFn& progress) {
    if (!HasGifSignature(file)) Fail("no GIF signature");
    if (file.size() > limits.maxFileBytes) Fail("the file is larger than the limit");
    Source source{file};
    int error = 0;
    Reader gif(DGifOpen(&source, ReadFromSource, &error));
    if (!gif) Fail("screen descriptor: " + LibraryError(error));
    GifFileType* g = gif.get();

    Control control;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        Check(g, DGifGetRecordType(g, &record), "record");
        if (record == TERMINATE_RECORD_TYPE) Fail("no frame before the trailer");
        if (record == EXTENSION_RECORD_TYPE) {
            ReadExtension(g, control);
            continue;
        }
        if (record == IMAGE_DESC_RECORD_TYPE) break;
        Fail("unknown record");
    }
    // The frame's descriptor; giflib keeps a copy of its colour map, at most 256 entries.
    Check(g, DGifGetImageDesc(g), "image descriptor");
    const GifImageDesc& frame = g->Image;
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : g->SColorMap;
    if (!map || map->ColorCount <= 0 || map->ColorCount > 256) Fail("no colour map");
    if (frame.Width <= 0 || frame.Height <= 0) Fail("a frame of no pixels");

    // The screen, widened to hold a frame that reaches past it; checked before allocation.
    const long long width = std::max<long long>(g->SWidth, (long long)frame.Left + frame.Width);
    const long long height = std::max<long long>(g->SHeight, (long long)frame.Top + frame.Height);
    if (width > limits.maxDimension || height > limits.maxDimension ||
        std::uint64_t(width) * std::uint64_t(height) > limits.maxPixelBytes)
        Fail("the picture is larger than the limit: " + std::to_string(width) + " x " +
             std::to_string(height));

    DecodedImage image;
    image.width = int(width);
    image.height = int(height);
    image.layout = Layout::Indexed8;
    image.palette.resize(std::size_t(map->ColorCount));
    for (int i = 0; i < map->ColorCount; ++i)
        image.palette[i] = {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255};
    // A transparent index outside the colour map marks no colour of the picture.
    if (control.transparentIndex >= 0 && control.transparentIndex < map->ColorCount) {
        image.transparentIndex = control.transparentIndex;
        image.palette[std::size_t(image.transparentIndex)].alpha = 0;
    }
    const int background = image.transparentIndex >= 0             ? image.transparentIndex
                           : g->SBackGroundColor < map->ColorCount ? g->SBackGroundColor
                                                                   : 0;
    image.pixels.assign(image.Stride() * std::size_t(image.height), std::uint8_t(background));

    std::vector<int> order;
    if (frame.Interlace) order = InterlacedOrder(frame.Height);
    RowProgress rows(progress, frame.Height);
    int linesRead = 0;
    for (; linesRead < frame.Height; ++linesRead) {
        const int y = frame.Interlace ? order[std::size_t(linesRead)] : linesRead;
        const int status = DGifGetLine(g, image.Row(frame.Top + y) + frame.Left, frame.Width);
        // A file that stops inside the frame: giflib's read comes back short.
        if (status != GIF_OK && limits.readTruncated && g->Error == D_GIF_ERR_READ_FAILED) break;
        Check(g, status, "pixels");
        rows.RowDone();
    }
    const bool cutShort = linesRead < frame.Height;
    if (cutShort) {
        // Which frame lines came in: the first linesRead of the file's order.
        std::vector<bool> lineRead(std::size_t(frame.Height), false);
        for (int i = 0; i < linesRead; ++i)
            lineRead[std::size_t(frame.Interlace ? order[std::size_t(i)] : i)] = true;
        const auto wasRead = [&](int row) {
            const int y = row - frame.Top;
            return y < 0 || y >= frame.Height || lineRead[std::size_t(y)];
        };
        int rowsRead = 0;
        for (int row = 0; row < image.height; ++row) rowsRead += wasRead(row);
        detail::MarkTruncated(image, rowsRead, wasRead);
    }
    // (The line the file stopped in holds what giflib made of it, now blanked.)
    const auto highest = *std::max_element(image.pixels.begin(), image.pixels.end());
    if (highest >= int(image.palette.size())) Fail("a pixel's index is outside the colour map");
    if (!cutShort) image.frameCount = 1 + FramesAfter(g);
    return image;
}

namespace {

int WriteToVector(GifFileType* gif, const GifByteType* from, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), from, from + length);
    return length;
}

struct MapFree {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

[[noreturn]] void FailWrite(const std::string& what, int code) {
    throw EInvalidGraphicOperation("Cannot write the GIF picture: " + what + ": " +
                                   LibraryError(code));
}

} // namespace

std::vector<std::uint8_t> EncodeGif(const DecodedImage& image, const ProgressFn& progress) {
    CheckDecodedImage(image);
    if (image.Empty()) throw EInvalidGraphicOperation("Cannot save an empty picture");
    if (image.layout != Layout::Indexed8)
        throw EInvalidGraphicOperation("A GIF picture needs 8-bit palette indexes");
    if (image.width > 65535 || image.height > 65535)
        throw EInvalidGraphicOperation("A GIF picture is at most 65535 pixels a side");

    int bits = 1;
    while ((1u << bits) < image.palette.size()) ++bits;
    std::vector<GifColorType> colors(std::size_t(1) << bits, GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < image.palette.size(); ++i)
        colors[i] = {image.palette[i].red, image.palette[i].green, image.palette[i].blue};
    std::unique_ptr<ColorMapObject, MapFree> map(
        GifMakeMapObject(int(colors.size()), colors.data()));
    if (!map) throw std::bad_alloc();

    std::vector<std::uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
    if (!gif) FailWrite("opening", error);
    // Closing writes the trailer and frees the writer, on success and on failure alike.
    auto close = [&gif] {
        int code = 0;
        GifFileType* open = std::exchange(gif, nullptr);
        if (open && EGifCloseFile(open, &code) != GIF_OK) FailWrite("closing", code);
    };
    try {
        EGifSetGifVersion(gif, true);
        if (EGifPutScreenDesc(gif, image.width, image.height, bits, 0, map.get()) != GIF_OK)
            FailWrite("screen descriptor", gif->Error);
        if (image.transparentIndex >= 0) {
            // Graphic control extension: transparency on, no delay, the transparent index.
            const GifByteType control[4] = {0x01, 0, 0, GifByteType(image.transparentIndex)};
            if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_OK)
                FailWrite("graphic control extension", gif->Error);
        }
        if (EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) != GIF_OK)
            FailWrite("image descriptor", gif->Error);
        // giflib masks the line it is given in place: each row goes through a copy.
        std::vector<GifPixelType> line(std::size_t(image.width));
        RowProgress rows(progress, image.height);
        for (int top = 0; top < image.height; ++top) {
            std::memcpy(line.data(), image.Row(top), line.size());
            if (EGifPutLine(gif, line.data(), image.width) != GIF_OK)
                FailWrite("pixels", gif->Error);
            rows.RowDone();
        }
        close();
    } catch (...) {
        if (gif) EGifCloseFile(gif, nullptr);
        throw;
    }
    return out;
}

} // namespace imaging

} // namespace ximage3
