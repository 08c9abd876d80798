#pragma once
// The common base of the client's widgets: a 2D graphic with a click
// callback, an enabled flag, a keyboard and controller focus, and the
// placement of the space it is drawn in. A top-level control is drawn in
// window pixels (parent offset (0, 0), scale (1, 1)); a control drawn inside
// another widget is given that widget's screen top-left corner and scale by
// it every frame, so the control can tell where the mouse is in its own
// parent's space.
//
// A control is interactive in a frame while it is enabled, visible and
// either under the mouse or focused. Its click is the frame the left mouse
// button goes down over it, or the frame "activate" is pressed while it has
// the focus. Callbacks run inside the control's update and must not destroy
// the control. Main thread only.

#include "grellwick/graphics/gw_graphic.h"

#include <functional>

namespace Vellmara::GameClient::UserInterface {

struct NavigationInput;

class BaseControlGraphic : public Grellwick::Graphics::Graphic {
public:
    using Callback = std::function<void()>;
    using Vector2 = Grellwick::Math::Vector2;

    BaseControlGraphic() = default;
    ~BaseControlGraphic() override = 0;
    void OnRender() override = 0;

    // An empty callable clears the callback.
    void SetCallback(Callback callback) { mCallback = std::move(callback); }
    void SetParentTransform(const Vector2& offset, const Vector2& scale);

    // Strictly inside the control's unrotated rectangle, the mouse taken into
    // the parent's space.
    bool IsMouseOver() const;
    // A window point in the parent's space.
    Vector2 ScreenToLocal(const Vector2& point) const;

    // Whether keyboard and controller navigation can give it the focus;
    // labels cannot.
    virtual bool IsFocusable() const { return true; }
    void SetFocused(bool focused) { mFocused = focused; }
    bool IsFocused() const { return mFocused; }

    // Owners set it directly; a disabled control shows the disabled colour
    // and never calls its callback.
    bool enabled = true;

protected:
    bool IsInteractive() const;
    // The frame of a click by the mouse or by "activate" while focused.
    bool IsClicked(const NavigationInput& navigation) const;
    void CallCallback() const;

    Callback mCallback;
    Vector2 mParentOffset;
    Vector2 mParentScale{1.0f, 1.0f};
    bool mFocused = false;
};

} // namespace Vellmara::GameClient::UserInterface
