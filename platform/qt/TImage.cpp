#include "platform/TImage.h"

#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include "platform/qt/ControlHandle.h"

#include <QPainter>
#include <QPaintEvent>

namespace {

// Paints an image control's display bitmap at its top left, unscaled.
class ImageWidget : public QWidget {
public:
    explicit ImageWidget(TImage* image) : image_(image) {}
    void Detach() { image_ = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {
        TBitmap* bitmap = image_ ? image_->DisplayBitmap() : nullptr;
        if (!bitmap) return;
        const std::uint8_t* pixels = bitmap->PixelMemory();
        if (!pixels) return;
        int w = bitmap->Width();
        int h = bitmap->Height();
        QImage::Format format;
        switch (bitmap->PixelFormat()) {
        case pf32bit: format = QImage::Format_RGB32; break; // B, G, R, 0 in memory
        case pf24bit: format = QImage::Format_BGR888; break;
        case pf8bit: format = QImage::Format_Indexed8; break;
        default: return;
        }
        // The memory holds the bottom row first: wrap it as it is (no copy) and paint it
        // mirrored vertically.
        QImage rows(pixels, w, h, bitmap->Stride(), format);
        if (format == QImage::Format_Indexed8) {
            std::array<TColor, 256> colors = bitmap->PaletteColors();
            QList<QRgb> table(256);
            for (int i = 0; i < 256; ++i)
                table[i] = qRgb(GetRValue(colors[i]), GetGValue(colors[i]), GetBValue(colors[i]));
            rows.setColorTable(table);
        }
        QPainter painter(this);
        painter.setTransform(QTransform(1, 0, 0, -1, 0, h));
        painter.drawImage(0, 0, rows);
    }

private:
    TImage* image_;
};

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
