/*
 * Holds one graphic of whichever registered format a file's first bytes match, and keeps the
 * registry of those formats. Loading reads the first bytes, asks the registered classes in order,
 * creates an empty graphic of the first class that accepts them and lets it read the file; the
 * held graphic is replaced only after that succeeds. Extensions serve as registry keys and as
 * patterns for file dialogs, and play no part in choosing the class for a load. All registry
 * access goes through one mutex, and callers get copies that stay usable after it is released.
 */
#include "platform/graphics/TPicture.h"

#include "platform/core/Exception.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/detail/PictureRegistry.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

namespace ximage3 {

namespace {

// Each extension occurs at most once in the list. Its order counts: it decides which class is
// asked first and how the dialog entries are sorted.
struct Registry {
    std::mutex lock;
    std::vector<TPictureFileFormat> formats;
};

// Made at first use, with Windows bitmaps first: a registration left to a static initialiser
// could be dropped with its object file when the class library is linked statically.
Registry& Formats() {
    static Registry registry{{}, {{"bmp", "Bitmaps", GraphicClassOf<TBitmap>()}}};
    return registry;
}

std::string LowerCase(std::string text) {
    // The characters go through unsigned char because tolower is undefined for negative values,
    // which a plain char above 127 can have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The extension as the registry keeps it: lower case, without a leading dot.
std::string RegistryKey(const std::string& extension) {
    // Removes one dot only: ".BMP" becomes "bmp", while "." becomes an empty key, which
    // registration rejects.
    return LowerCase(!extension.empty() && extension[0] == '.' ? extension.substr(1) : extension);
}

// The first bytes of the file, as many as there are up to TPicture::SignatureBytes. Only a
// regular file opens, as for TBitmap: a folder or a device raises EFOpenError too. The error's
// Cause says why.
std::vector<std::uint8_t> FirstBytes(const std::string& fileName) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(fileName, error);
    if (error) throw EFOpenError(fileName, error.message());
    if (!std::filesystem::is_regular_file(status))
        throw EFOpenError(fileName, std::filesystem::is_directory(status) ? "It is a folder"
                                                                          : "Not a regular file");
    std::ifstream file(fileName, std::ios::binary);
    if (!file) throw EFOpenError(fileName, std::strerror(errno));
    std::vector<std::uint8_t> bytes(TPicture::SignatureBytes);
    // A file shorter than the buffer makes the read fail, but gcount still tells how many bytes
    // arrived. The vector shrinks to that; an empty file gives an empty vector and no error.
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

// The first match in registry order wins. Recognizes runs while the lock is held, so it must not
// call back into the registry; the mutex is not recursive. The class is returned as a copy, so
// Create runs after the lock is released.
std::optional<TGraphicClass> ClassRecognizing(std::span<const std::uint8_t> firstBytes) {
    Registry& registry = Formats();
    std::lock_guard guard(registry.lock);
    for (const TPictureFileFormat& format : registry.formats)
        if (format.GraphicClass.Recognizes(firstBytes)) return format.GraphicClass;
    return std::nullopt;
}

EInvalidGraphic UnknownFormat(const std::string& fileName) {
    EInvalidGraphic error("no registered format recognises the file's first bytes");
    // EInvalidGraphic's own message speaks of bitmaps; this one names the file instead.
    error.Message = "Unknown picture format: " + fileName;
    return error;
}

} // namespace

// Trims the input to SignatureBytes, so bytes in memory are judged by the same prefix as a file.
// The min is needed because first() must not be asked for more than the span holds. Returns null
// when no format matches.
std::unique_ptr<TGraphic> CreateGraphicRecognizing(std::span<const std::uint8_t> firstBytes) {
    const std::optional<TGraphicClass> graphicClass =
        ClassRecognizing(firstBytes.first(std::min(firstBytes.size(), TPicture::SignatureBytes)));
    return graphicClass ? graphicClass->Create() : nullptr;
}

TPicture::TPicture() = default;

TPicture::~TPicture() = default;

// A picture that is empty or holds another format gets a new, empty bitmap; the other graphic is
// destroyed, not converted. The picture owns the result, and the pointer ends when a load or
// another replacement changes the graphic.
TBitmap* TPicture::Bitmap() {
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get())) return bitmap;
    auto bitmap = std::make_unique<TBitmap>();
    TBitmap* result = bitmap.get();
    graphic_ = std::move(bitmap);
    return result;
}

int TPicture::Width() const {
    return graphic_ ? graphic_->Width() : 0;
}

int TPicture::Height() const {
    return graphic_ ? graphic_->Height() : 0;
}

void TPicture::LoadFromFile(const std::string& fileName) {
    const std::vector<std::uint8_t> firstBytes = FirstBytes(fileName);
    const std::optional<TGraphicClass> graphicClass = ClassRecognizing(firstBytes);
    if (!graphicClass) throw UnknownFormat(fileName);
    std::unique_ptr<TGraphic> graphic = graphicClass->Create();
    // The callback and the limits must be in place before reading starts, since the graphic
    // consults its own copies while it loads.
    graphic->OnProgress = OnProgress;
    graphic->Limits = Limits;
    graphic->LoadFromFile(fileName);
    // Reached only when the load did not throw, so a failure leaves the old picture untouched. The
    // old graphic is destroyed here, and pointers to it become invalid.
    graphic_ = std::move(graphic);
}

void TPicture::SaveToFile(const std::string& fileName) const {
    if (!graphic_) throw EInvalidGraphicOperation("Cannot save an empty picture");
    // The held graphic's class decides the format written; the extension in fileName is not looked
    // at.
    graphic_->SaveToFile(fileName);
}

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  TGraphicClass graphicClass) {
    const std::string key = RegistryKey(extension);
    // Both functions are called later without a null check, so an entry lacking either must not
    // get in.
    if (key.empty() || !graphicClass.Create || !graphicClass.Recognizes)
        throw EInvalidGraphicOperation("Invalid picture format registration");
    Registry& registry = Formats();
    std::lock_guard guard(registry.lock);
    for (TPictureFileFormat& format : registry.formats)
        if (format.Extension == key) {
            // Registering a known extension again replaces its entry in place, so it keeps its
            // turn in recognition and in the dialogs.
            format.Description = description;
            format.GraphicClass = graphicClass;
            return;
        }
    registry.formats.push_back({key, description, graphicClass});
}

// Removes one extension only: a class registered under others is still recognised through them. An
// unknown extension changes nothing.
void TPicture::UnregisterFileFormat(const std::string& extension) {
    const std::string key = RegistryKey(extension);
    Registry& registry = Formats();
    std::lock_guard guard(registry.lock);
    std::erase_if(registry.formats,
                  [&](const TPictureFileFormat& format) { return format.Extension == key; });
}

std::vector<TPictureFileFormat> TPicture::FileFormats() {
    Registry& registry = Formats();
    std::lock_guard guard(registry.lock);
    return registry.formats;
}

std::optional<TGraphicClass> TPicture::FindGraphicClassWithFileExt(const std::string& extension) {
    const std::string key = RegistryKey(extension);
    Registry& registry = Formats();
    std::lock_guard guard(registry.lock);
    for (const TPictureFileFormat& format : registry.formats)
        if (format.Extension == key) return format.GraphicClass;
    return std::nullopt;
}

namespace {

// The formats as dialog entries: extensions of one class under one description share an entry.
struct FilterEntry {
    std::string description;
    TGraphicClass graphicClass;
    std::string patterns; // "*.jpg;*.jpeg"
};

std::vector<FilterEntry> FilterEntries() {
    Registry& registry = Formats();
    std::lock_guard guard(registry.lock);
    std::vector<FilterEntry> entries;
    for (const TPictureFileFormat& format : registry.formats) {
        const std::string pattern = "*." + format.Extension;
        // The Create pointer stands for the class. If "jpg" and "jpeg" share it and the
        // description, the second adds to the first's patterns, giving "*.jpg;*.jpeg" at the first
        // one's place.
        auto same = std::find_if(entries.begin(), entries.end(), [&](const FilterEntry& e) {
            return e.description == format.Description &&
                   e.graphicClass.Create == format.GraphicClass.Create;
        });
        if (same != entries.end())
            same->patterns += ';' + pattern;
        else
            entries.push_back({format.Description, format.GraphicClass, pattern});
    }
    return entries;
}

} // namespace

namespace {

// Joins label and pattern pairs with bars, as Windows file dialog filters are commonly written:
// "Bitmaps (*.bmp)|*.bmp".
std::string FormatsFilter(const std::vector<FilterEntry>& entries) {
    std::string filter;
    for (const FilterEntry& e : entries)
        filter +=
            (filter.empty() ? "" : "|") + e.description + " (" + e.patterns + ")|" + e.patterns;
    return filter;
}

} // namespace

std::string GraphicFormatsFilter() {
    return FormatsFilter(FilterEntries());
}

std::string GraphicFilter() {
    // One look at the registry, so that both parts list the same formats.
    const std::vector<FilterEntry> entries = FilterEntries();
    std::string allPatterns;
    for (const FilterEntry& e : entries)
        allPatterns += (allPatterns.empty() ? "" : ";") + e.patterns;
    // With no formats registered the filter is empty, rather than an "All pictures" entry without
    // patterns. With bitmaps alone the result is "All pictures (*.bmp)|*.bmp|Bitmaps
    // (*.bmp)|*.bmp".
    if (allPatterns.empty()) return {};
    return "All pictures (" + allPatterns + ")|" + allPatterns + "|" + FormatsFilter(entries);
}

} // namespace ximage3
