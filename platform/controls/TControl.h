// Controls: components with a place on the screen. A control draws through a toolkit
// widget that the widget set in use makes in the control's constructor; the public side sees
// it only as an opaque handle (the widget set defines it).
//
// Parent and owner are separate: the owner destroys the control, the parent shows it.
// A control without a parent is not shown (forms are the exception: they are windows).
#pragma once

#include "platform/core/Api.h"
#include "platform/core/TComponent.h"
#include "platform/streaming/TPropertyReader.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ximage3 {

struct TControlHandle; // the toolkit widget behind a control

class XIMAGE3_API TControl : public TComponent, public TStreamable {
public:
    // A control owned by AOwner (destroyed with it), without a parent until it is given one.
    explicit TControl(TComponent* AOwner);
    // Leaves the parent, gives up the children (they stay with their owner) and destroys
    // the widget.
    ~TControl() override;

    // The bounds in the parent's client area, in pixels; a change moves the widget at once.
    int Left() const { return left_; }
    void SetLeft(int left);
    int Top() const { return top_; }
    void SetTop(int top);
    int Width() const { return width_; }
    void SetWidth(int width);
    int Height() const { return height_; }
    void SetHeight(int height);
    void SetBounds(int left, int top, int width, int height);

    // Whether the control is shown (with its parent).
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);

    // A disabled control takes no input: a disabled button cannot be clicked by the user.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // The text the control shows: a button's label, a form's title.
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

    // The control whose client area holds this one; null for none. A new parent takes the
    // control from the old one.
    TControl* Parent() const { return parent_; }
    void SetParent(TControl* parent);
    // The controls whose parent this one is, in the order they joined.
    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(static_cast<std::size_t>(index)); }

    // A control read nested in a control takes it as its parent (see TComponent).
    void SetParentComponent(TComponent* parent) override;

    // Asks for a repaint at the next paint.
    void Invalidate();

    // For the widget set: the widget was moved or resized by the toolkit (a layout of the
    // program's that holds it); the bounds follow without being applied again.
    void WidgetMoved(int left, int top, int width, int height) {
        BoundsChangedByWindow(left, top, width, height);
    }

    // The toolkit side, for the widget set and for tests; null before the widget exists.
    TControlHandle* Handle() const { return handle_; }

    // Left, Top, Width, Height, Visible, Enabled.
    bool ReadProperty(const TPropertyReader& reader) override;

protected:
    // Derived classes call this with the widget the widget set made for them: it takes over
    // the geometry, caption, parent and visibility set so far.
    void WidgetCreated(TControlHandle* handle);
    // Gives the widget back to the widget set. The destructor does it; a class whose widget
    // reaches into its own members does it first in its destructor.
    void DestroyWidget();
    // The size or position has changed through the window itself (the user moved or
    // resized a form); the stored values follow without being applied again.
    void BoundsChangedByWindow(int left, int top, int width, int height);

    // Moves the widget to the stored bounds; a form moves its window instead.
    virtual void ApplyBounds();
    // Shows a new Caption on the widget; a control without a visible text does nothing.
    virtual void ApplyCaption();

private:
    TControlHandle* handle_ = nullptr;
    TControl* parent_ = nullptr;
    std::vector<TControl*> controls_;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    std::string caption_;
};

} // namespace ximage3
