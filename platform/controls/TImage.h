// Image controls: show a display bitmap, unscaled, at the control's top left.
//
// The display bitmap is made at the first use of Canvas, with the control's Width and
// Height at that moment and the default bitmap format (32 bits per pixel); later size
// changes of the control leave it alone. Every drawing operation on the canvas makes the
// control repaint at the next paint. The bitmap defers draws (TBitmap::SetDeferDraws): an 8-bit
// picture drawn over the whole of it reaches its pixel memory only when something asks for that.
//
// TImage may be derived from; a derived class overrides the owner-only constructor and is
// registered with RegisterClass<T>("TName") to be found by the form reader.
#pragma once

#include "platform/controls/TControl.h"
#include "platform/core/Api.h"

namespace ximage3 {

class TBitmap;
class TCanvas;

class XIMAGE3_API TImage : public TControl {
public:
    // The owner-only constructor: an image control owned by AOwner, with its widget and no
    // display bitmap yet. Raises EComponentError without a widget set or with one that has no
    // image controls.
    explicit TImage(TComponent* AOwner);
    // Deletes the display bitmap.
    ~TImage() override;

    // The canvas of the display bitmap; the first call makes the bitmap.
    TCanvas* Canvas();
    // The display bitmap; null until Canvas was first used.
    TBitmap* DisplayBitmap() const { return bitmap_; }

private:
    TBitmap* bitmap_ = nullptr;
};

} // namespace ximage3
