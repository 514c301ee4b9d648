#include "platform/controls/TImage.h"

#include "platform/controls/detail/TWSImage.h"
#include "platform/core/EventDispatcher.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TCanvas.h"
#include "platform/widgetset/detail/WidgetSet.h"

namespace ximage3 {

TImage::TImage(TComponent* AOwner) : TControl(AOwner) {
    WidgetCreated(RequirePiece<TWSImage>().CreateImage(*this));
}

TImage::~TImage() {
    // The widget paints the display bitmap: it goes first.
    DestroyWidget();
    delete bitmap_;
    bitmap_ = nullptr;
}

TCanvas* TImage::Canvas() {
    if (!bitmap_) {
        bitmap_ = new TBitmap;
        bitmap_->SetSize(Width(), Height());
        // The widget expands a draw of an 8-bit picture over the whole control straight into
        // the window: one pass over the pixels a frame instead of two.
        bitmap_->SetDeferDraws(true);
        bitmap_->Canvas()->OnChange = [this] {
            if (TEventDispatcher* dispatcher = EventDispatcher())
                dispatcher->PictureChanged(this);
            else
                Invalidate();
        };
    }
    return bitmap_->Canvas();
}

} // namespace ximage3
