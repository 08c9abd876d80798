/*
 * Keeps a clamped value and shows it as a handle over a track; each update either drags the value
 * to the mouse, steps it by navigation while focused, or only recolours the handle.
 */
#include "source/game_client/user_interface/slider_bar_graphic.h"

#include "grellwick/system/gw_input.h"
#include "source/game_client/client_constants.h"
#include "source/game_client/user_interface/interface_navigation.h"

#include <algorithm>

namespace Vellmara::GameClient::UserInterface {

namespace {

using Grellwick::Graphics::AnchorLocation;
using Grellwick::Graphics::ColorPalette;
using Grellwick::Input::Key;
namespace InputState = Grellwick::Input::InputState;

constexpr float kTrackWidth = 256.0f;
constexpr float kTrackHeight = 8.0f;
constexpr float kHandleWidth = 16.0f;
constexpr float kHandleHeight = 32.0f;

} // namespace

SliderBarGraphic::SliderBarGraphic()
    : mTrack(kTrackWidth, kTrackHeight, ColorPalette::White, {}),
      mHandle(kHandleWidth, kHandleHeight, ColorPalette::PellowBlue, {})
{
    mTrack.SetOrigin(AnchorLocation::CenterLeft, {});
    mHandle.SetOrigin(AnchorLocation::TopCenter, {});
    // Places the track and handle for the starting value of 0.5.
    SetValue(mValue);
}

void SliderBarGraphic::SetValue(float value)
{
    mValue = std::clamp(value, 0.0f, 1.0f);
    // The track's middle sits 16 pixels down, level with the middle of the 32-pixel handle; the
    // handle's top-centre stands at 256 times the value, so 0.5 puts it at 128.
    mTrack.SetPosition(0.0f, kHandleHeight / 2.0f);
    mHandle.SetPosition(kTrackWidth * mValue, 0.0f);
}

void SliderBarGraphic::OnUpdate(float deltaTime)
{
    mTrack.Update(deltaTime);
    mHandle.Update(deltaTime);
    const bool interactive = IsInteractive();
    // The drag needs the button held and the mouse over the slider, and the callback runs in each
    // such frame whether or not the value changed.
    if (interactive && IsMouseOver() && InputState::IsKeyDown(Key::LeftMouse)) {
        mHandle.SetColor(InterfacePalette::kPressed);
        SetValue(MouseFraction());
        CallCallback();
    } else if (interactive) {
        mHandle.SetColor(InterfacePalette::kHovered);
        if (StepByNavigation()) {
            CallCallback();
        }
    } else {
        mHandle.SetColor(enabled ? InterfacePalette::kBlue : InterfacePalette::kDisabled);
    }
}

void SliderBarGraphic::OnRender()
{
    mTrack.Render();
    mHandle.Render();
}

float SliderBarGraphic::MouseFraction() const
{
    const Vector2 mouse = ScreenToLocal(Grellwick::Input::GetMousePosition());
    const float scaledWidth = static_cast<float>(GetPixelWidth()) * mScale.x;
    // With scale 1 and origin 0, position 100 and mouse 228 give 128 / 256 = 0.5; points beyond
    // either end are clamped by SetValue.
    return (mScale.x * mOrigin.x + (mouse.x - mPosition.x)) / scaledWidth;
}

bool SliderBarGraphic::StepByNavigation()
{
    if (!mFocused) {
        return false;
    }
    const NavigationInput navigation = ReadNavigationInput();
    if (navigation.decrease == navigation.increase) {
        return false;
    }
    // The step is clamped too yet still reports true: at 0.98 an increase gives 1.0, and at 1.0 it
    // stays 1.0 while the callback still runs.
    SetValue(mValue + (navigation.increase ? sNavigationStep : -sNavigationStep));
    return true;
}

} // namespace Vellmara::GameClient::UserInterface
