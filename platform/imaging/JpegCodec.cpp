#include "platform/imaging/JpegCodec.h"

#include "platform/core/Exception.h"
#include "platform/imaging/TImageGraphic.h"
#include "platform/imaging/detail/ExifOrientation.h"
#include "platform/imaging/detail/TruncatedRows.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace ximage3 {

// libjpeg reports a fatal error by calling error_exit, which must not return, and the library is
// C compiled without unwinding tables: an exception thrown through it would end the program. So
// error_exit (and a refused warning, and an exception of the progress callback caught at the
// boundary) longjmp back to a setjmp in one of the few functions below that call into libjpeg.
// Those functions hold no C++ object with a destructor: everything they touch lives in the
// reader or writer object, whose destructor releases libjpeg's memory after the jump.

namespace imaging {
namespace {

// A progressive file may hold any number of scans, each one a pass over the whole picture:
// thousands of tiny scans cost minutes. Real files have about ten.
constexpr int kMaxScans = 500;
// Rows handed to libjpeg in one call.
constexpr int kRowBatch = 16;

// What libjpeg's callbacks share with the code that called it. `manager` comes first so that
// the callbacks find the rest from the `err` pointer that libjpeg hands them.
struct CallState {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int code = 0;
    std::exception_ptr thrown; // of the progress callback or of an allocation
    jpeg_progress_mgr progressManager;
    const ProgressFn* progress = nullptr;
    int lastPercent = -1;
    bool readTruncated = false; // a file that ends early is read as far as it goes
    int rowsRead = -1;          // where such a file ended, in rows of the output; -1 whole
    bool scanning = false;      // the rows are being decoded (the header and tables are read)
};

CallState& StateOf(j_common_ptr info) {
    return *reinterpret_cast<CallState*>(info->err);
}

[[noreturn]] void ExitWithError(j_common_ptr info) {
    CallState& state = StateOf(info);
    state.code = info->err->msg_code;
    info->err->format_message(info, state.message);
    std::longjmp(state.jump, 1);
}

// Warnings are silent, but for those that mean the picture's data is missing or damaged: the
// file ends early (libjpeg would pad it with a fake end marker, the rest of the picture grey),
// a scan ends before its data does, or a Huffman code does not exist. Those fail the reading.
// Asked to read a truncated file as far as it goes, a sequential file's end is noted instead
// (libjpeg's grey for the rest becomes transparent), and what follows from it is let be.
void EmitMessage(j_common_ptr info, int level) {
    if (level >= 0) return;
    const int code = info->err->msg_code;
    if (code != JWRN_JPEG_EOF && code != JWRN_HIT_MARKER && code != JWRN_HUFF_BAD_CODE) return;
    CallState& state = StateOf(info);
    if (state.rowsRead >= 0) return;
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (code == JWRN_JPEG_EOF && state.readTruncated && info->is_decompressor &&
        !decompress->progressive_mode && !decompress->buffered_image && state.scanning) {
        state.rowsRead = int(decompress->output_scanline);
        return;
    }
    ExitWithError(info);
}

jpeg_error_mgr* InstallErrorManager(CallState& state) {
    jpeg_std_error(&state.manager);
    state.manager.error_exit = ExitWithError;
    state.manager.emit_message = EmitMessage;
    state.message[0] = '\0';
    return &state.manager;
}

// Calls the progress callback with what libjpeg has done: scan lines of the output pass, and
// before it, for a progressive file, the scans taken in. It also stops files with too many scans.
void MonitorProgress(j_common_ptr info) {
    CallState& state = StateOf(info);
    if (info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
        std::snprintf(state.message, sizeof state.message, "More than %d scans", kMaxScans);
        std::longjmp(state.jump, 1);
    }
    if (!state.progress || !*state.progress) return;
    const jpeg_progress_mgr& p = *info->progress;
    const double pass = std::min(1.0, double(p.pass_counter) / double(std::max(1L, p.pass_limit)));
    const double done = (p.completed_passes + pass) / std::max(1, p.total_passes);
    const int percent = std::clamp(int(done * 100.0), 0, 100);
    if (percent <= state.lastPercent) return;
    state.lastPercent = percent;
    bool failed = false;
    try {
        (*state.progress)(percent);
    } catch (...) {
        state.thrown = std::current_exception();
        failed = true;
    }
    if (failed) std::longjmp(state.jump, 1);
}

std::uint8_t Product(int a, int b) {
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

// CMYK to RGB by the naive complement, as viewers without a colour profile show it. Adobe's
// files (the APP14 marker) store the inks inverted, 255 meaning no ink.
void CmykToRgb(const std::uint8_t* cmyk, std::uint8_t* rgb, int width, bool inverted) {
    if (inverted) {
        for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
            rgb[0] = Product(cmyk[0], cmyk[3]);
            rgb[1] = Product(cmyk[1], cmyk[3]);
            rgb[2] = Product(cmyk[2], cmyk[3]);
        }
        return;
    }
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        rgb[0] = Product(255 - cmyk[0], 255 - cmyk[3]);
        rgb[1] = Product(255 - cmyk[1], 255 - cmyk[3]);
        rgb[2] = Product(255 - cmyk[2], 255 - cmyk[3]);
    }
}

std::vector<PaletteEntry> Greys() {
    std::vector<PaletteEntry> greys(256);
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        greys[std::size_t(i)] = {v, v, v, 255};
    }
    return greys;
}

class JpegReader {
public:
    JpegReader(std::span<const std::uint8_t> file, const DecodeLimits& limits,
               const ProgressFn& progress)
        : file_(file), limits_(limits) {
        state_.progress = &progress;
        state_.readTruncated = limits.readTruncated;
        info_.err = InstallErrorManager(state_);
    }
    ~JpegReader() { jpeg_destroy_decompress(&info_); }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    DecodedImage Read() {
        if (!ReadHeader()) Fail();
        // The saved markers go with the image's memory when the decompression finishes.
        const int orientation = Orientation();
        DecodedImage image;
        image.width = int(info_.image_width);
        image.height = int(info_.image_height);
        const bool grey = info_.jpeg_color_space == JCS_GRAYSCALE;
        cmyk_ = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
        image.layout = grey ? Layout::Indexed8 : Layout::Rgb24;
        CheckSize(image);
        if (grey) image.palette = Greys();
        image.pixels.resize(image.Stride() * std::size_t(image.height));
        // The pixels' memory, first touched, takes a while for a photo. (Not from inside
        // libjpeg: an exception here needs no jump.)
        if (*state_.progress) (*state_.progress)(0), state_.lastPercent = 0;
        if (cmyk_) cmykRow_.resize(std::size_t(image.width) * 4);
        if (!ReadPixels(image)) Fail();
        if (state_.rowsRead >= 0) detail::MarkTruncated(image, state_.rowsRead);
        return detail::ApplyExifOrientation(std::move(image), orientation);
    }

private:
    void CheckSize(const DecodedImage& image) const {
        if (image.width > limits_.maxDimension || image.height > limits_.maxDimension)
            throw EInvalidGraphic("Picture of " + std::to_string(image.width) + " x " +
                                  std::to_string(image.height) + " pixels is larger than " +
                                  std::to_string(limits_.maxDimension) + " pixels a side");
        const std::uint64_t bytes = std::uint64_t(image.Stride()) * std::uint64_t(image.height);
        if (bytes > limits_.maxPixelBytes)
            throw EInvalidGraphic("Picture of " + std::to_string(image.width) + " x " +
                                  std::to_string(image.height) + " pixels needs " +
                                  std::to_string(bytes) + " bytes, more than the limit of " +
                                  std::to_string(limits_.maxPixelBytes));
    }

    bool ReadHeader() {
        if (setjmp(state_.jump)) return false;
        jpeg_create_decompress(&info_);
        // What a progressive file's coefficients may take (2 bytes a sample, up to 4 samples a
        // pixel) in proportion to the pixels allowed; libjpeg refuses more instead of taking it.
        const std::uint64_t memory = limits_.maxPixelBytes * 3 + (16u << 20);
        info_.mem->max_memory_to_use = long(std::min<std::uint64_t>(memory, LONG_MAX));
        state_.progressManager.progress_monitor = MonitorProgress;
        info_.progress = &state_.progressManager;
        jpeg_mem_src(&info_, file_.data(), static_cast<unsigned long>(file_.size()));
        jpeg_save_markers(&info_, JPEG_APP0 + 1, 0xFFFF);
        jpeg_read_header(&info_, TRUE);
        return true;
    }

    // Decodes straight into the picture's rows; CMYK goes through one row of its own.
    bool ReadPixels(DecodedImage& image) {
        if (setjmp(state_.jump)) return false;
        info_.out_color_space = info_.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE
                                : cmyk_                                 ? JCS_CMYK
                                                                        : JCS_EXT_RGB;
        info_.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&info_);
        state_.scanning = true;
        const bool inverted = info_.saw_Adobe_marker;
        JSAMPROW rows[kRowBatch];
        while (info_.output_scanline < info_.output_height) {
            const int top = int(info_.output_scanline);
            JDIMENSION read = 0;
            if (cmyk_) {
                rows[0] = cmykRow_.data();
                read = jpeg_read_scanlines(&info_, rows, 1);
                if (read == 1) CmykToRgb(cmykRow_.data(), image.Row(top), image.width, inverted);
            } else {
                const int count = std::min(kRowBatch, image.height - top);
                for (int i = 0; i < count; ++i) rows[i] = image.Row(top + i);
                read = jpeg_read_scanlines(&info_, rows, JDIMENSION(count));
            }
            if (read == 0) {
                std::snprintf(state_.message, sizeof state_.message, "No scan lines decoded");
                return false;
            }
        }
        jpeg_finish_decompress(&info_);
        return true;
    }

    int Orientation() const {
        for (jpeg_saved_marker_ptr m = info_.marker_list; m; m = m->next) {
            if (m->marker != JPEG_APP0 + 1) continue;
            const int orientation =
                detail::ReadExifOrientation(std::span<const std::uint8_t>(m->data, m->data_length));
            if (orientation != 1) return orientation;
        }
        return 1;
    }

    [[noreturn]] void Fail() const {
        if (state_.thrown) std::rethrow_exception(state_.thrown);
        if (state_.code == JERR_BAD_PRECISION)
            throw EInvalidGraphic("Only 8-bit JPEG pictures are supported (" +
                                  std::string(state_.message) + ")");
        throw EInvalidGraphic(state_.message[0] ? state_.message : "Not a valid JPEG file");
    }

    std::span<const std::uint8_t> file_;
    DecodeLimits limits_;
    CallState state_;
    jpeg_decompress_struct info_{};
    bool cmyk_ = false;
    std::vector<std::uint8_t> cmykRow_;
};

// The compressed bytes go into a vector, a buffer at a time.
struct Destination {
    jpeg_destination_mgr manager; // first: libjpeg's dest pointer is this struct's address
    std::vector<std::uint8_t>* out = nullptr;
    CallState* state = nullptr;
    std::uint8_t buffer[1 << 16];
};

void Append(j_compress_ptr info, std::size_t count) {
    auto& dest = *reinterpret_cast<Destination*>(info->dest);
    bool failed = false;
    try {
        dest.out->insert(dest.out->end(), dest.buffer, dest.buffer + count);
    } catch (...) {
        dest.state->thrown = std::current_exception();
        failed = true;
    }
    if (failed) std::longjmp(dest.state->jump, 1);
    dest.manager.next_output_byte = dest.buffer;
    dest.manager.free_in_buffer = sizeof dest.buffer;
}

void StartDestination(j_compress_ptr info) {
    auto& dest = *reinterpret_cast<Destination*>(info->dest);
    dest.manager.next_output_byte = dest.buffer;
    dest.manager.free_in_buffer = sizeof dest.buffer;
}

boolean EmptyDestination(j_compress_ptr info) {
    Append(info, sizeof(Destination::buffer));
    return TRUE;
}

void EndDestination(j_compress_ptr info) {
    auto& dest = *reinterpret_cast<Destination*>(info->dest);
    Append(info, sizeof dest.buffer - dest.manager.free_in_buffer);
}

bool IsGreyRamp(const std::vector<PaletteEntry>& palette) {
    if (palette.size() != 256) return false;
    for (std::size_t i = 0; i < 256; ++i) {
        const PaletteEntry& e = palette[i];
        if (e.red != i || e.green != i || e.blue != i) return false;
    }
    return true;
}

class JpegWriter {
public:
    JpegWriter(const DecodedImage& image, int quality, const ProgressFn& progress)
        : image_(image), quality_(quality), progress_(progress) {
        info_.err = InstallErrorManager(state_);
        destination_.out = &bytes_;
        destination_.state = &state_;
        destination_.manager.init_destination = StartDestination;
        destination_.manager.empty_output_buffer = EmptyDestination;
        destination_.manager.term_destination = EndDestination;
    }
    ~JpegWriter() { jpeg_destroy_compress(&info_); }
    JpegWriter(const JpegWriter&) = delete;
    JpegWriter& operator=(const JpegWriter&) = delete;

    std::vector<std::uint8_t> Write() {
        grey_ = image_.layout == Layout::Indexed8 && IsGreyRamp(image_.palette);
        if (!grey_ && image_.layout != Layout::Rgb24) row_.resize(std::size_t(image_.width) * 3);
        if (!Compress()) {
            if (state_.thrown) std::rethrow_exception(state_.thrown);
            throw EInvalidGraphicOperation(std::string("Cannot write the JPEG picture: ") +
                                           state_.message);
        }
        return std::move(bytes_);
    }

private:
    bool Compress() {
        if (setjmp(state_.jump)) return false;
        jpeg_create_compress(&info_);
        info_.dest = &destination_.manager;
        info_.image_width = JDIMENSION(image_.width);
        info_.image_height = JDIMENSION(image_.height);
        info_.input_components = grey_ ? 1 : 3;
        info_.in_color_space = grey_ ? JCS_GRAYSCALE : JCS_EXT_RGB;
        jpeg_set_defaults(&info_); // YCbCr 4:2:0 for colour, baseline Huffman tables
        jpeg_set_quality(&info_, quality_, TRUE);
        info_.dct_method = JDCT_ISLOW;
        jpeg_start_compress(&info_, TRUE);
        JSAMPROW rows[kRowBatch];
        int lastPercent = -1;
        while (info_.next_scanline < info_.image_height) {
            const int top = int(info_.next_scanline);
            int count = 1;
            if (row_.empty()) {
                count = std::min(kRowBatch, image_.height - top);
                for (int i = 0; i < count; ++i) rows[i] = const_cast<JSAMPROW>(image_.Row(top + i));
            } else {
                ToRgb(image_.Row(top));
                rows[0] = row_.data();
            }
            jpeg_write_scanlines(&info_, rows, JDIMENSION(count));
            const int percent = int(std::int64_t(info_.next_scanline) * 100 / image_.height);
            if (progress_ && percent > lastPercent) {
                lastPercent = percent;
                progress_(percent);
            }
        }
        jpeg_finish_compress(&info_);
        return true;
    }

    // A palette row as its colours, or a row with alpha composed onto white.
    void ToRgb(const std::uint8_t* from) {
        std::uint8_t* to = row_.data();
        if (image_.layout == Layout::Indexed8) {
            for (int x = 0; x < image_.width; ++x, to += 3) {
                const PaletteEntry& e = image_.palette[from[x]];
                to[0] = e.red;
                to[1] = e.green;
                to[2] = e.blue;
            }
            return;
        }
        for (int x = 0; x < image_.width; ++x, from += 4, to += 3) {
            const int a = from[3];
            for (int c = 0; c < 3; ++c)
                to[c] = std::uint8_t((from[c] * a + 255 * (255 - a) + 127) / 255);
        }
    }

    const DecodedImage& image_;
    int quality_;
    const ProgressFn& progress_;
    CallState state_;
    Destination destination_;
    jpeg_compress_struct info_{};
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint8_t> row_;
    bool grey_ = false;
};

} // namespace

bool HasJpegSignature(std::span<const std::uint8_t> firstBytes) {
    return firstBytes.size() >= 3 && firstBytes[0] == 0xFF && firstBytes[1] == 0xD8 &&
           firstBytes[2] == 0xFF;
}

DecodedImage DecodeJpeg(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                        const ProgressFn& progress) {
    if (file.size() > limits.maxFileBytes)
        throw EInvalidGraphic("File of " + std::to_string(file.size()) +
                              " bytes is larger than the limit");
    JpegReader reader(file, limits, progress);
    return reader.Read();
}

std::vector<std::uint8_t> EncodeJpeg(const DecodedImage& image, int quality,
                                     const ProgressFn& progress) {
    if (quality < 1 || quality > 100)
        throw EInvalidGraphicOperation("JPEG quality must be 1 to 100, not " +
                                       std::to_string(quality));
    if (image.Empty()) throw EInvalidGraphicOperation("Cannot write an empty picture");
    CheckDecodedImage(image);
    JpegWriter writer(image, quality, progress);
    return writer.Write();
}

} // namespace imaging

} // namespace ximage3
