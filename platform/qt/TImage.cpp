#include "platform/TImage.h"

#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include "platform/qt/ControlHandle.h"

#include <QPaintEvent>
#include <QPainter>
#include <cstring>

namespace {

// Paints an image control's display bitmap at its top left, unscaled.
class ImageWidget : public QWidget {
public:
    explicit ImageWidget(TImage* image) : image_(image) {}
    void Detach() { image_ = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override {
        TBitmap* bitmap = image_ ? image_->DisplayBitmap() : nullptr;
        if (!bitmap || !bitmap->PixelMemory()) return;
        if (!Convert(*bitmap)) return;
        QPainter painter(this);
        painter.setClipRegion(event->region());
        painter.drawImage(0, 0, frame_);
    }

private:
    // Brings the picture into frame_, top row first. The 32-bit path (the display bitmap's
    // own format, on every animation frame) reuses frame_'s memory from paint to paint and
    // copies whole rows: the library keeps the fourth byte of 32-bit pixels at 0xFF, as
    // Qt's RGB32 wants it.
    bool Convert(const TBitmap& bitmap) {
        const int w = bitmap.Width();
        const int h = bitmap.Height();
        const std::uint8_t* bottom = bitmap.PixelMemory();
        const int stride = bitmap.Stride();
        if (bitmap.PixelFormat() == pf32bit) {
            if (frame_.size() != QSize(w, h) || frame_.format() != QImage::Format_RGB32)
                frame_ = QImage(w, h, QImage::Format_RGB32);
            uchar* top = frame_.bits();
            const qsizetype pitch = frame_.bytesPerLine();
            for (int y = 0; y < h; ++y)
                std::memcpy(top + y * pitch, bottom + std::size_t(h - 1 - y) * stride,
                            std::size_t(w) * 4);
            return true;
        }
        QImage::Format format;
        switch (bitmap.PixelFormat()) {
        case pf24bit:
            format = QImage::Format_BGR888;
            break;
        case pf8bit:
            format = QImage::Format_Indexed8;
            break;
        default:
            return false;
        }
        // Other formats are rare here: wrap the rows (bottom row first) and convert.
        QImage rows(bottom, w, h, stride, format);
        if (format == QImage::Format_Indexed8) {
            std::array<TColor, 256> colors = bitmap.PaletteColors();
            QList<QRgb> table(256);
            for (int i = 0; i < 256; ++i)
                table[i] = qRgb(GetRValue(colors[i]), GetGValue(colors[i]), GetBValue(colors[i]));
            rows.setColorTable(table);
        }
        frame_ = rows.convertToFormat(QImage::Format_RGB32).mirrored(false, true);
        return true;
    }

    TImage* image_;
    QImage frame_;
};

} // namespace

namespace {

// Found by the form reader under this name (it registers the class too, in case this
// object is left out of a link).
[[maybe_unused]] const bool registered = (RegisterClass<TImage>("TImage"), true);

} // namespace

TImage::TImage(TComponent* AOwner) : TControl(AOwner) {
    Handle()->Widget = new ImageWidget(this);
    WidgetCreated();
}

TImage::~TImage() {
    if (auto* w = static_cast<ImageWidget*>(WidgetOf(this))) w->Detach();
    delete bitmap_;
    bitmap_ = nullptr;
}

TCanvas* TImage::Canvas() {
    if (!bitmap_) {
        bitmap_ = new TBitmap;
        bitmap_->SetSize(Width(), Height());
        bitmap_->Canvas()->OnChange = [this] { Invalidate(); };
    }
    return bitmap_->Canvas();
}
