#pragma once
// A rounded box with a centred text that calls its callback when clicked.
// Style 0 is 350 x 75 with text of size 37; every other style is 350 x 60
// with text of size 25. The box takes its style's colours (at rest, hovered
// or focused, in the frame of the click) and palette entry 9 while disabled.

#include "grellwick/express/graphics/gwx_nine_slice.h"
#include "grellwick/graphics/gw_text.h"
#include "source/game_client/user_interface/base_control_graphic.h"

#include <memory>
#include <string>

namespace Vellmara::GameClient::UserInterface {

class SpriteButtonGraphic : public BaseControlGraphic {
public:
    SpriteButtonGraphic(const std::string& text, int style);

    Grellwick::Graphics::PixelSpace GetPixelWidth() const override { return mBackground->GetPixelWidth(); }
    Grellwick::Graphics::PixelSpace GetPixelHeight() const override { return mBackground->GetPixelHeight(); }
    void OnUpdate(float deltaTime) override;
    void OnRender() override;

    int GetStyle() const { return mStyle; }
    const std::string& GetText() const { return mText.GetText(); }
    const Grellwick::Graphics::Color& GetBackgroundColor() const { return mBackground->GetColor(); }

protected:
    // For buttons of another shape: the text is centred on the new background.
    void ReplaceBackground(std::unique_ptr<GrellwickExpress::Graphics::NineSlice> background);
    GrellwickExpress::Graphics::NineSlice& Background() { return *mBackground; }
    Grellwick::Graphics::Text& Label() { return mText; }

private:
    void CentreText();

    std::unique_ptr<GrellwickExpress::Graphics::NineSlice> mBackground;
    Grellwick::Graphics::Text mText;
    int mStyle;
};

} // namespace Vellmara::GameClient::UserInterface
