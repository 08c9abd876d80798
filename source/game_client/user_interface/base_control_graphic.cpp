/*
 * Implements the shared control behaviour: mapping window points into the parent space set each
 * frame, deciding hover, interactivity and clicks, and calling the owner's callback if one is set.
 */
#include "source/game_client/user_interface/base_control_graphic.h"

#include "grellwick/system/gw_input.h"
#include "source/game_client/user_interface/interface_navigation.h"

namespace Vellmara::GameClient::UserInterface {

using Grellwick::Input::Key;
namespace InputState = Grellwick::Input::InputState;

BaseControlGraphic::~BaseControlGraphic() = default;

void BaseControlGraphic::SetParentTransform(const Vector2& offset, const Vector2& scale)
{
    mParentOffset = offset;
    mParentScale = scale;
}

bool BaseControlGraphic::IsMouseOver() const { return IsPointContained(ScreenToLocal(Grellwick::Input::GetMousePosition())); }

BaseControlGraphic::Vector2 BaseControlGraphic::ScreenToLocal(const Vector2& point) const
{
    // For example, with offset (100, 50) and scale (2, 2), the window point (300, 150) maps to
    // (100, 50).
    return {(point.x - mParentOffset.x) / mParentScale.x, (point.y - mParentOffset.y) / mParentScale.y};
}

bool BaseControlGraphic::IsInteractive() const { return enabled && IsVisible() && (mFocused || IsMouseOver()); }

bool BaseControlGraphic::IsClicked(const NavigationInput& navigation) const
{
    if (!enabled || !IsVisible()) {
        return false;
    }
    // A mouse click counts only in the frame the button goes down, and only while the pointer is
    // over the control.
    const bool mouseClick = InputState::IsKeyPressed(Key::LeftMouse) && IsMouseOver();
    return mouseClick || (mFocused && navigation.activate);
}

void BaseControlGraphic::CallCallback() const
{
    // With no callback set, a click has no effect beyond the control's own state.
    if (mCallback) {
        mCallback();
    }
}

} // namespace Vellmara::GameClient::UserInterface
