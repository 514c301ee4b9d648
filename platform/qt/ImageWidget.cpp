// The Qt widget set: the widget of image controls.
#include "platform/controls/TImage.h"
#include "platform/controls/detail/TWSImage.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/detail/BitmapAccess.h"
#include "platform/graphics/detail/BitmapImage.h"
#include "platform/graphics/detail/ExpandIndexes.h"
#include "platform/qt/ControlHandle.h"
#include "platform/qt/QtWidgetSet.h"

#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <array>
#include <cstring>

namespace ximage3 {

namespace {

// Paints an image control's display bitmap at its top left, unscaled.
class ImageWidget : public QWidget {
public:
    explicit ImageWidget(TImage& image) : image_(image) {
        // Every pixel is painted below, so Qt need not paint the parent's background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        TBitmap* bitmap = image_.DisplayBitmap();
        const QRect picture = bitmap && !bitmap->Empty()
                                  ? QRect(0, 0, bitmap->Width(), bitmap->Height()) & rect()
                                  : QRect();
        // What the picture does not cover shows the window's background, as the parent would.
        const QRegion uncovered = event->region() - picture;
        for (const QRect& r : uncovered) painter.fillRect(r, palette().window());
        if (picture.isEmpty()) return;
        const QRegion covered = event->region() & picture;
        if (bitmap->PixelFormat() == pf32bit && PutInto(painter, *bitmap, covered)) return;
        if (!Convert(*bitmap)) return;
        painter.setClipRegion(covered);
        painter.drawImage(0, 0, frame_);
    }

private:
    // The animation's path: 32-bit rows put straight into the image the painter draws on (the
    // window's backing store, or a grab's pixmap), when that is a plain 32-bit image at an
    // integer offset, one device pixel to a pixel, and not shared. The rows come from a draw
    // the bitmap kept as indexes, expanded on the way, or else are copied from its pixel memory.
    // False when the image is not such an image.
    static bool PutInto(QPainter& painter, const TBitmap& bitmap, const QRegion& region) {
        QPaintEngine* engine = painter.paintEngine();
        if (!engine || engine->type() != QPaintEngine::Raster) return false;
        QPaintDevice* device = engine->paintDevice();
        if (!device || device->devType() != QInternal::Image) return false;
        auto* image = static_cast<QImage*>(device);
        if (image->format() != QImage::Format_RGB32 &&
            image->format() != QImage::Format_ARGB32_Premultiplied)
            return false;
        if (image->devicePixelRatio() != 1.0 || !image->isDetached()) return false;
        const QTransform t = painter.deviceTransform();
        if (t.type() > QTransform::TxTranslate) return false;
        const int dx = qRound(t.dx()), dy = qRound(t.dy());
        if (dx != t.dx() || dy != t.dy()) return false;
        uchar* bits = image->bits(); // not shared: no copy is made
        const qsizetype pitch = image->bytesPerLine();
        auto target = [&](int y, int x) {
            return bits + qsizetype(dy + y) * pitch + qsizetype(dx + x) * 4;
        };
        const QRect inside = image->rect().translated(-dx, -dy);
        const DeferredIndexes* kept = BitmapAccess::DeferredDraw(bitmap);
        const BitmapImage& picture = BitmapAccess::Image(bitmap);
        const int w = bitmap.Width();
        const std::uint8_t* bottom = kept ? nullptr : bitmap.PixelMemory();
        const std::size_t stride = std::size_t(bitmap.Stride());
        for (QRect r : region) {
            r &= inside;
            if (r.isEmpty()) continue;
            for (int y = r.top(); y <= r.bottom(); ++y) {
                if (kept)
                    platform::detail::ExpandIndexes(
                        kept->indexes.data() + std::size_t(y) * std::size_t(w) +
                            std::size_t(r.left()),
                        reinterpret_cast<std::uint32_t*>(target(y, r.left())),
                        std::size_t(r.width()), kept->table);
                else
                    std::memcpy(target(y, r.left()),
                                bottom + std::size_t(picture.RowFromTop(y)) * stride +
                                    std::size_t(r.left()) * 4,
                                std::size_t(r.width()) * 4);
            }
        }
        return true;
    }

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
            const BitmapImage& picture = BitmapAccess::Image(bitmap);
            for (int y = 0; y < h; ++y)
                std::memcpy(top + y * pitch, bottom + std::size_t(picture.RowFromTop(y)) * stride,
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

    TImage& image_;
    QImage frame_;
};

class QtImagePiece final : public TWSImage {
public:
    TControlHandle* CreateImage(TImage& image) override {
        return new TControlHandle{new ImageWidget(image)};
    }
};

} // namespace

std::unique_ptr<TWSImage> MakeImagePiece() {
    return std::make_unique<QtImagePiece>();
}

} // namespace ximage3
