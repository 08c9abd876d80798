/*
 * Builds a rounded nine-slice button with centred text sized by its style, colours the background
 * in each update from the style's colours, and runs the callback in a frame when IsClicked reports
 * a click.
 */
#include "source/game_client/user_interface/sprite_button_graphic.h"

#include "source/game_client/client_constants.h"
#include "source/game_client/user_interface/interface_navigation.h"

namespace Vellmara::GameClient::UserInterface {

namespace {

using Grellwick::Graphics::AnchorLocation;

constexpr uint16 kWidth = 350;
// Style 0 is the large button.
constexpr uint16 kLargeHeight = 75;
constexpr uint16 kHeight = 60;
constexpr float kLargeCharacterSize = 37.0f;
constexpr float kCharacterSize = 25.0f;

} // namespace

SpriteButtonGraphic::SpriteButtonGraphic(const std::string& text, int style)
    : mBackground(std::make_unique<GrellwickExpress::Graphics::NineSlice>("hud_sheet", "nine_slice_round", kWidth,
                                                                          style == 0 ? kLargeHeight : kHeight)),
      mText(text, style == 0 ? kLargeCharacterSize : kCharacterSize, Grellwick::Graphics::Text::BuiltInFontName),
      mStyle(style)
{
    CentreText();
    // Until the first update the box shows its style's colour at rest.
    mBackground->SetColor(GetButtonStyleColors(mStyle).atRest);
}

void SpriteButtonGraphic::OnUpdate(float deltaTime)
{
    mText.Update(deltaTime);
    mBackground->Update(deltaTime);
    const ButtonStyleColors& colors = GetButtonStyleColors(mStyle);
    if (IsClicked(ReadNavigationInput())) {
        CallCallback();
        // The clicked colour lasts only the frame of the click; the next update goes back to
        // hovered or at rest.
        mBackground->SetColor(colors.clicked);
    } else if (IsInteractive()) {
        mBackground->SetColor(colors.hovered);
    } else {
        mBackground->SetColor(enabled ? colors.atRest : InterfacePalette::kDisabled);
    }
}

void SpriteButtonGraphic::OnRender()
{
    mBackground->Render();
    mText.Render();
}

void SpriteButtonGraphic::ReplaceBackground(std::unique_ptr<GrellwickExpress::Graphics::NineSlice> background)
{
    // The new background gets no colour here; it takes one in the next update.
    mBackground = std::move(background);
    CentreText();
}

void SpriteButtonGraphic::CentreText()
{
    mText.SetOrigin(AnchorLocation::Center, {});
    // The text's centre sits at the background's middle in its own pixels: 350 x 60 gives 175, 30.
    mText.SetPosition(static_cast<float>(mBackground->GetPixelWidth()) / 2.0f,
                      static_cast<float>(mBackground->GetPixelHeight()) / 2.0f);
}

} // namespace Vellmara::GameClient::UserInterface
