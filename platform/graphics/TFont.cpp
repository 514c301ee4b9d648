/*
 * Keeps a process-wide, mutex-guarded list of GDI font handles with user counts, and lets each
 * font join or leave an entry. A property change gives up the font's entry and reports the change;
 * the next request for the handle builds a record from the properties and looks for an entry with
 * the same bytes before creating one. A handle set from outside goes the other way: it joins the
 * list and the properties are read from it. The change callback runs after the list's lock is
 * released, so it may ask for the handle again.
 */
#include "platform/graphics/TFont.h"

#include "platform/graphics/detail/GdiAccounting.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>

namespace ximage3 {

// A font handle with the number of fonts using it. Resources made from properties are
// found again by those properties; a handle handed to a font is found by the handle.
class FontResource {
public:
    HFONT handle = nullptr;
    int users = 0;
    // False for a handle that was handed in: the search by properties skips it, even if its key
    // matches.
    bool fromProperties = false;
    LOGFONT key{};
};

namespace {

struct FontManager {
    std::mutex lock;
    std::list<FontResource> resources; // list: a resource never moves while in use
};

FontManager& manager() {
    static FontManager m;
    return m;
}

// Multiplies in 64 bits and rounds to nearest, halves away from zero; the denominator must be
// positive. With 8 points, 8 * 96 / 72 = 10.67 gives 11.
int MulDiv(int number, int numerator, int denominator) {
    long long product = static_cast<long long>(number) * numerator;
    long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

} // namespace

// Counts shared entries, not fonts: several fonts with equal properties that share a handle add
// one.
int FontResourceCount() {
    FontManager& m = manager();
    std::lock_guard guard(m.lock);
    return static_cast<int>(m.resources.size());
}

TFont::TFont() = default;

TFont::~TFont() {
    ReleaseResource();
}

void TFont::ReleaseResource() {
    if (!resource_) return;
    FontManager& m = manager();
    std::lock_guard guard(m.lock);
    // The last user deletes the GDI handle, including one that was handed in through SetHandle.
    // The entry is found by its address, so resource_ may only be cleared afterwards.
    if (--resource_->users == 0) {
        if (resource_->handle) DeleteObject(resource_->handle);
        m.resources.remove_if([this](const FontResource& r) { return &r == resource_; });
    }
    resource_ = nullptr;
}

void TFont::Changed() {
    if (OnChange) OnChange();
}

void TFont::PropertiesChanged() {
    ReleaseResource();
    Changed();
}

// Setting a property always makes the next handle anew from the properties, even when
// the value is the one the font has: that is what turns an angled font level again.
void TFont::SetName(const std::string& name) {
    name_ = name.substr(0, LF_FACESIZE - 1);
    PropertiesChanged();
}

void TFont::SetHeight(int height) {
    height_ = height;
    PropertiesChanged();
}

// The sign flips because a negative height is a character height: -11 pixels gives 8 points. A
// positive cell height comes out as a negative size.
int TFont::Size() const {
    return -MulDiv(height_, 72, PixelsPerInch);
}

void TFont::SetSize(int points) {
    SetHeight(-MulDiv(points, PixelsPerInch, 72));
}

void TFont::SetStyle(TFontStyles style) {
    style_ = style;
    PropertiesChanged();
}

void TFont::SetCharset(std::uint8_t charset) {
    charset_ = charset;
    PropertiesChanged();
}

void TFont::SetPitch(TFontPitch pitch) {
    pitch_ = pitch;
    PropertiesChanged();
}

void TFont::SetColor(TColor color) {
    // The handle does not depend on the colour, so only a real change is reported and the handle
    // stays.
    if (color == color_) return;
    color_ = color;
    Changed();
}

LOGFONT TFont::Record() const {
    // Zeroing the whole record matters: Handle compares records byte by byte, so the bytes behind
    // the face name must be equal too. Escapement and orientation stay 0, which makes the text
    // level.
    LOGFONT lf{};
    lf.lfHeight = height_;
    lf.lfWeight = style_ & fsBold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = style_ & fsItalic ? 1 : 0;
    lf.lfUnderline = style_ & fsUnderline ? 1 : 0;
    lf.lfStrikeOut = style_ & fsStrikeOut ? 1 : 0;
    lf.lfCharSet = charset_;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfPitchAndFamily = pitch_ == fpFixed      ? FIXED_PITCH
                          : pitch_ == fpVariable ? VARIABLE_PITCH
                                                 : DEFAULT_PITCH;
    std::memcpy(lf.lfFaceName, name_.c_str(), name_.size() + 1);
    return lf;
}

HFONT TFont::Handle() {
    if (resource_) return resource_->handle;
    const LOGFONT lf = Record();
    FontManager& m = manager();
    // Held through the search and the creation, so two threads asking for equal fonts cannot each
    // create one.
    std::lock_guard guard(m.lock);
    auto it = std::find_if(m.resources.begin(), m.resources.end(), [&](const FontResource& r) {
        return r.fromProperties && std::memcmp(&r.key, &lf, sizeof lf) == 0;
    });
    if (it == m.resources.end()) {
        m.resources.emplace_back();
        it = std::prev(m.resources.end());
        it->fromProperties = true;
        it->key = lf;
        it->handle = CreateFontIndirect(&lf);
    }
    ++it->users;
    resource_ = &*it;
    return resource_->handle;
}

void TFont::SetHandle(HFONT handle) {
    // Setting the handle already held must stop here: releasing it first could delete it when this
    // font is its last user.
    if (resource_ && resource_->handle == handle && handle) return;
    ReleaseResource();
    if (!handle) {
        // The default font: its properties, and a handle made from them when asked for.
        name_ = DefaultName;
        height_ = DefaultHeight;
        style_ = 0;
        charset_ = DEFAULT_CHARSET;
        pitch_ = fpDefault;
        Changed();
        return;
    }
    LOGFONT lf{};
    GetObject(handle, sizeof lf, &lf);
    {
        FontManager& m = manager();
        std::lock_guard guard(m.lock);
        // A handle already listed, made from properties or handed in, gets one more user rather
        // than a second entry, so it is deleted only once.
        auto it = std::find_if(m.resources.begin(), m.resources.end(),
                               [&](const FontResource& r) { return r.handle == handle; });
        if (it == m.resources.end()) {
            m.resources.emplace_back();
            it = std::prev(m.resources.end());
            it->handle = handle;
            it->key = lf;
        }
        ++it->users;
        resource_ = &*it;
    }
    ReadBack(lf);
    Changed();
}

void TFont::ReadBack(const LOGFONT& lf) {
    name_.assign(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    height_ = lf.lfHeight;
    // Weight is reduced to bold or not: 700 and above reads as bold, 600 as normal.
    style_ = static_cast<TFontStyles>(
        (lf.lfWeight >= FW_BOLD ? fsBold : 0) | (lf.lfItalic ? fsItalic : 0) |
        (lf.lfUnderline ? fsUnderline : 0) | (lf.lfStrikeOut ? fsStrikeOut : 0));
    charset_ = lf.lfCharSet;
    // The low two bits hold the pitch; the higher bits hold the font family and are dropped.
    int pitch = lf.lfPitchAndFamily & 3;
    pitch_ = pitch == FIXED_PITCH ? fpFixed : pitch == VARIABLE_PITCH ? fpVariable : fpDefault;
}

void TFont::Assign(const TPersistent* Source) {
    auto* other = dynamic_cast<const TFont*>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    name_ = other->name_;
    height_ = other->height_;
    style_ = other->style_;
    charset_ = other->charset_;
    pitch_ = other->pitch_;
    color_ = other->color_;
    // Only properties are copied, so an angled source gives a level copy. OnChange stays this
    // font's own.
    PropertiesChanged();
}

} // namespace ximage3
