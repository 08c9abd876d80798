/*
 * Draws a panel-coloured box holding a text area of message lines and an "Okay" button, and turns
 * a click on the button or an activate or back press into the okay callback.
 */
#include "source/game_client/user_interface/message_box_graphic.h"

#include "grellwick/core/gw_string.h"
#include "grellwick/system/gw_input_state.h"
#include "source/game_client/client_constants.h"
#include "source/game_client/user_interface/interface_navigation.h"
#include "source/game_client/user_interface/interface_placement.h"

namespace Vellmara::GameClient::UserInterface {

namespace {

using Grellwick::Input::Key;
namespace InputState = Grellwick::Input::InputState;

constexpr uint16 kWidth = 1232;
constexpr uint16 kHeight = 352;
// The text's and the button's distance from the box's edges.
constexpr float kMargin = 30.0f;
constexpr float kCharacterSize = 30.0f;

} // namespace

// Style 1 gives the button its 350 x 60 size and size-25 text.
MessageBoxGraphic::MessageBoxGraphic(const std::string& message)
    : mBackground("hud_sheet", "nine_slice_flat", kWidth, kHeight), mOkayButton("Okay", 1)
{
    mBackground.SetColor(InterfacePalette::kPanel);
    SetMessage(message);
}

void MessageBoxGraphic::SetMessage(const std::string& message)
{
    // Clearing first makes each call replace the message instead of adding to it.
    mTextArea.Clear();
    for (const std::string& piece : Grellwick::Core::SeparateString(message, "\n")) {
        mTextArea.AddLine(Grellwick::Graphics::Text(piece, kCharacterSize, Grellwick::Graphics::Text::BuiltInFontName));
    }
}

void MessageBoxGraphic::OnUpdate(float deltaTime)
{
    // The text area and button are placed in the box's own pixels again in every update.
    mTextArea.SetOrigin(AnchorLocation::TopLeft, {});
    mTextArea.SetPosition(kMargin, kMargin);
    const float width = static_cast<float>(GetPixelWidth());
    const float height = static_cast<float>(GetPixelHeight());
    mOkayButton.SetOrigin(AnchorLocation::BottomCenter, {});
    mOkayButton.SetPosition(width * 0.5f, height - kMargin);
    // The button's parent transform is the box's top-left and scale, so it is placed relative to
    // where the box itself lies.
    mOkayButton.SetParentTransform(AnchorTo(*this, AnchorLocation::TopLeft, {}), mScale);
    // The callback runs before the children update, within the same frame.
    if (IsOkayChosen() && mOkayCallback) {
        mOkayCallback();
    }
    mBackground.Update(deltaTime);
    mTextArea.Update(deltaTime);
    mOkayButton.Update(deltaTime);
}

void MessageBoxGraphic::OnRender()
{
    mBackground.Render();
    mTextArea.Render();
    mOkayButton.Render();
}

bool MessageBoxGraphic::IsOkayChosen() const
{
    if (!IsVisible()) {
        return false;
    }
    // The button's own enabled flag is not consulted: the box has no other way out.
    const bool clicked = mOkayButton.IsMouseOver() && InputState::IsKeyPressed(Key::LeftMouse);
    // Activate and back count wherever they are pressed; the button needs no focus.
    const NavigationInput navigation = ReadNavigationInput();
    return clicked || navigation.activate || navigation.back;
}

} // namespace Vellmara::GameClient::UserInterface
