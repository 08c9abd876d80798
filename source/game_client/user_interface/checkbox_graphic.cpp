/*
 * A 60 x 60 toggle made of a fill and an outline: a click flips the checked state and the fill
 * colour, then calls the owner's callback; otherwise the outline shows hover, normal or disabled.
 */
#include "source/game_client/user_interface/checkbox_graphic.h"

#include "source/game_client/client_constants.h"
#include "source/game_client/user_interface/interface_navigation.h"

namespace Vellmara::GameClient::UserInterface {

namespace {
constexpr uint16 kSide = 60;
}

CheckboxGraphic::CheckboxGraphic()
    : mFill("hud_sheet", "nine_slice_round", kSide, kSide), mOutline("hud_sheet", "nine_slice_round_outline", kSide, kSide)
{
}

void CheckboxGraphic::OnUpdate(float deltaTime)
{
    mFill.Update(deltaTime);
    mOutline.Update(deltaTime);
    if (IsClicked(ReadNavigationInput())) {
        // The outline keeps its colour in the frame of the click.
        SetChecked(!checked);
        // Called after SetChecked, so the callback reads the new value of checked.
        CallCallback();
    } else if (IsInteractive()) {
        mOutline.SetColor(InterfacePalette::kHovered);
    } else {
        mOutline.SetColor(enabled ? InterfacePalette::kBlue : InterfacePalette::kDisabled);
    }
}

void CheckboxGraphic::OnRender()
{
    mFill.Render();
    mOutline.Render();
}

void CheckboxGraphic::SetChecked(bool isChecked)
{
    checked = isChecked;
    // The fill turns white when checked and panel-coloured when clear.
    mFill.SetColor(checked ? InterfacePalette::kWhite : InterfacePalette::kPanel);
}

} // namespace Vellmara::GameClient::UserInterface
