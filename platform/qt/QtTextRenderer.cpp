// The Qt widget set: text for canvases, and the conversion of font records to QFonts.
#include "platform/core/Exception.h"
#include "platform/qt/QtWidgetSet.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRawFont>
#include <QTransform>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ximage3 {

namespace {

// Qt's font classes need a QGuiApplication. Checking first turns its absence into an exception
// that the caller can handle.
void RequireApplication() {
    if (!QGuiApplication::instance())
        throw EInvalidGraphicOperation("Text output needs the application object");
}

} // namespace

QFont ToQFont(const LOGFONT& lf, bool antialias) {
    // The face name may fill all LF_FACESIZE characters without a terminating zero, so its length
    // is bounded here.
    QFont font(
        QString::fromLatin1(lf.lfFaceName, static_cast<int>(strnlen(lf.lfFaceName, LF_FACESIZE))));
    // Zero means no preference and becomes FW_NORMAL; other values are brought into the range 1 to
    // 1000, so 1200 becomes 1000.
    int weight = lf.lfWeight ? std::clamp(lf.lfWeight, 1, 1000) : FW_NORMAL;
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(lf.lfItalic);
    font.setUnderline(lf.lfUnderline);
    font.setStrikeOut(lf.lfStrikeOut);
    // The pitch is in the two lowest bits; the bits above them hold the family and must not take
    // part in the comparison.
    if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH) font.setFixedPitch(true);
    int strategy = QFont::PreferDefault;
    if (lf.lfOutPrecision == OUT_TT_ONLY_PRECIS) strategy |= QFont::ForceOutline;
    if (!antialias) strategy |= QFont::NoAntialias;
    font.setStyleStrategy(static_cast<QFont::StyleStrategy>(strategy));

    // A negative height is the character height (the em), a positive one the cell height. In 64
    // bits: a height from a form or a font record may be any 32-bit value, and its square or its
    // negation need not fit.
    auto pixels = [](std::int64_t size) {
        // A pixel size must be above zero, so a result of 0 becomes 1.
        return static_cast<int>(std::clamp<std::int64_t>(size, 1, INT_MAX));
    };
    // Widened before the negation below: -2147483648 turns into 2147483648, which fits here and is
    // then cut to INT_MAX.
    std::int64_t height = lf.lfHeight;
    if (height == 0) height = -13;
    if (height < 0) {
        font.setPixelSize(pixels(-height));
    } else {
        font.setPixelSize(pixels(height));
        // The font is first made with the cell height as its em, measured, and then scaled by the
        // ratio. For a height of 20 that measures a cell of 24, the size becomes 20 * 20 / 24 =
        // 16.
        const int cell = QFontMetrics(font).height();
        if (cell > 0) font.setPixelSize(pixels(height * height / cell));
    }
    return font;
}

// The extent is that of the unturned text: lfEscapement is not applied here. The text ends at its
// first zero byte, as it does in RenderText.
TextExtent QtWidgetSet::MeasureText(const LOGFONT& lf, const std::string& text) {
    RequireApplication();
    QFontMetrics metrics(ToQFont(lf, true));
    return {metrics.horizontalAdvance(QString::fromUtf8(text.c_str())), metrics.height()};
}

bool QtWidgetSet::RendersWithOutlineFont(const LOGFONT& lf) {
    RequireApplication();
    QRawFont raw = QRawFont::fromFont(ToQFont(lf, true));
    // Outline fonts have glyph paths; bitmap fonts do not.
    if (!raw.isValid()) return false;
    auto glyphs = raw.glyphIndexesForString(QStringLiteral("A"));
    // The letter A stands in for the whole font: no glyph or an empty path counts as no outline.
    return !glyphs.isEmpty() && !raw.pathForGlyph(glyphs.first()).isEmpty();
}

TextMask QtWidgetSet::RenderText(const LOGFONT& lf, int x, int y, const std::string& text,
                                 bool antialias) {
    RequireApplication();
    const QFont font = ToQFont(lf, antialias);
    const QString string = QString::fromUtf8(text.c_str());
    const QFontMetrics metrics(font);
    // The unturned cell has its top left corner at the origin. The turn is about that corner,
    // which is the point (x, y) of the caller.
    const QRectF cell(0, 0, metrics.horizontalAdvance(string), metrics.height());

    // Counter-clockwise on screen, where y grows downwards.
    QTransform turn;
    turn.rotate(-lf.lfEscapement / 10.0);
    // The margin of one pixel leaves room for edges that spill over. A cell of 30 by 10 at an
    // escapement of 900 spans 0 to 10 across and -30 to 0 down, so the mask is 12 by 32 and starts
    // at (x - 1, y - 31).
    const QRect bounds =
        turn.map(QPolygonF(cell)).boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);

    TextMask mask;
    mask.left = x + bounds.left();
    mask.top = y + bounds.top();
    mask.width = bounds.width();
    mask.height = bounds.height();
    if (mask.width <= 0 || mask.height <= 0) return mask;

    // The turn applies first, then the shift that brings the corner of the bounds to pixel (0, 0)
    // of the image.
    QTransform place = turn * QTransform::fromTranslate(-bounds.left(), -bounds.top());
    auto paint = [&](auto draw) {
        QImage image(mask.width, mask.height, QImage::Format_Alpha8);
        image.fill(0);
        QPainter painter(&image);
        painter.setTransform(place);
        draw(painter);
        painter.end();
        std::vector<std::uint8_t> out(std::size_t(mask.width) * std::size_t(mask.height));
        // QImage pads its rows to multiples of four bytes, while the mask is packed: a width of 30
        // takes 32 bytes there and 30 here. Hence the copy row by row.
        for (int row = 0; row < mask.height; ++row)
            std::memcpy(out.data() + std::size_t(row) * std::size_t(mask.width),
                        image.constScanLine(row), std::size_t(mask.width));
        return out;
    };
    // Both masks use the same size and transform, so one index means the same pixel in the cell
    // and in the ink.
    mask.cell = paint([&](QPainter& p) { p.fillRect(cell, Qt::black); });
    mask.ink = paint([&](QPainter& p) {
        p.setRenderHint(QPainter::TextAntialiasing, antialias);
        p.setFont(font);
        p.setPen(Qt::black);
        // drawText places the baseline, so moving down by the ascent puts the top of the text at
        // the top of the cell.
        p.drawText(QPointF(0, metrics.ascent()), string);
    });
    // A pixel is either in the cell or not: 128 becomes 255 and 127 becomes 0. The ink keeps its
    // graded coverage.
    for (auto& c : mask.cell) c = c >= 128 ? 255 : 0;
    return mask;
}

} // namespace ximage3
