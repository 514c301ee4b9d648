/*
 * Stores a control's bounds, caption, visibility, enabled state and parent as plain members, and
 * mirrors them to a toolkit widget while handle_ is set. Setters store first and push second, so
 * they also work before the widget is made; WidgetCreated then replays what was stored. The parent
 * link has two sides, parent_ in the child and controls_ in the parent, and SetParent and the
 * destructor keep them in step.
 */
#include "platform/controls/TControl.h"

#include "platform/core/Exception.h"
#include "platform/widgetset/detail/WidgetSet.h"

#include <algorithm>

namespace ximage3 {

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

// Derived parts are already gone here, so ApplyBounds, reached through SetParent, runs TControl's
// own version.
TControl::~TControl() {
    SetParent(nullptr);
    // Otherwise a child destroyed later would reach through parent_ into a controls_ that no
    // longer exists.
    for (TControl* child : controls_) child->parent_ = nullptr;
    controls_.clear();
    DestroyWidget();
}

void TControl::WidgetCreated(TControlHandle* handle) {
    handle_ = handle;
    if (!handle_) return;
    TWidgetSet& ws = RequireWidgetSet();
    ApplyBounds();
    // When called from a constructor, as in TLabel, this reaches the override of the class under
    // construction, not one of a class derived from it.
    ApplyCaption();
    // Visibility is held back without a parent; SetParent sends it once there is one.
    if (parent_) {
        ws.SetParent(handle_, parent_->handle_);
        ws.SetVisible(handle_, visible_);
    }
    ws.SetEnabled(handle_, enabled_);
}

// Clearing handle_ makes a second call harmless, which matters because TImage's destructor calls
// this before TControl's does. With no widget set left, the handle is simply dropped.
void TControl::DestroyWidget() {
    if (!handle_) return;
    if (TWidgetSet* ws = WidgetSet()) ws->DestroyWidget(handle_);
    handle_ = nullptr;
}

void TControl::SetLeft(int left) {
    SetBounds(left, top_, width_, height_);
}
void TControl::SetTop(int top) {
    SetBounds(left_, top, width_, height_);
}
void TControl::SetWidth(int width) {
    SetBounds(left_, top_, width, height_);
}
void TControl::SetHeight(int height) {
    SetBounds(left_, top_, width_, height);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // Clamped before the comparison, so a width of -5 on a control already 0 wide counts as no
    // change.
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    ApplyBounds();
}

void TControl::BoundsChangedByWindow(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

// The widget set takes edges, not sizes: left 10 with width 30 gives a right edge of 40.
void TControl::ApplyBounds() {
    if (handle_)
        RequireWidgetSet().SetBounds(handle_, {left_, top_, left_ + width_, top_ + height_});
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    if (handle_ && parent_) RequireWidgetSet().SetVisible(handle_, visible_);
}

void TControl::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    ApplyCaption();
}

void TControl::ApplyCaption() {}

void TControl::SetParent(TControl* parent) {
    if (parent == parent_) return;
    // Walks up from the new parent before anything is changed, so a throw leaves the tree intact.
    // If A holds B, giving A the parent B visits B, then A, and raises.
    for (TControl* p = parent; p; p = p->parent_)
        if (p == this) throw EComponentError("A control cannot be its own parent");
    if (parent_) {
        auto& siblings = parent_->controls_;
        // Erasing this way keeps the other siblings in order, which the tab chain in TWinControl
        // relies on.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) parent_->controls_.push_back(this);
    if (handle_) {
        TWidgetSet& ws = RequireWidgetSet();
        ws.SetParent(handle_, parent_ ? parent_->handle_ : nullptr);
        ApplyBounds();
        if (parent_) ws.SetVisible(handle_, visible_);
    }
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (handle_) RequireWidgetSet().SetEnabled(handle_, enabled_);
}

void TControl::Invalidate() {
    if (handle_) RequireWidgetSet().Invalidate(handle_);
}

bool TControl::ReadProperty(const TPropertyReader& r) {
    static const PropertyTable<TControl> table{
        {"Left", [](TControl& c, const TPropertyReader& r) { c.SetLeft(r.Integer()); }},
        {"Top", [](TControl& c, const TPropertyReader& r) { c.SetTop(r.Integer()); }},
        {"Width", [](TControl& c, const TPropertyReader& r) { c.SetWidth(r.Integer()); }},
        {"Height", [](TControl& c, const TPropertyReader& r) { c.SetHeight(r.Integer()); }},
        {"Visible", [](TControl& c, const TPropertyReader& r) { c.SetVisible(r.Boolean()); }},
        {"Enabled", [](TControl& c, const TPropertyReader& r) { c.SetEnabled(r.Boolean()); }},
    };
    // False means the name is unknown here too; derived classes try their own tables first and
    // fall back to this one.
    return table.Apply(*this, r);
}

void TControl::SetParentComponent(TComponent* parent) {
    // A parent that is not a control is ignored, and the present parent stays.
    if (auto* control = dynamic_cast<TControl*>(parent)) SetParent(control);
}

} // namespace ximage3
