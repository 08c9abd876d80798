#pragma once
// A 60 x 60 box that a click ticks and unticks: a fill (palette entry 1 when
// checked, entry 5 when not) under an outline (entry 2, entry 7 while
// interactive, entry 9 while disabled). The callback runs after the state
// changed; owners read checked from it.

#include "grellwick/express/graphics/gwx_nine_slice.h"
#include "source/game_client/user_interface/base_control_graphic.h"

namespace Vellmara::GameClient::UserInterface {

class CheckboxGraphic : public BaseControlGraphic {
public:
    CheckboxGraphic();

    Grellwick::Graphics::PixelSpace GetPixelWidth() const override { return mFill.GetPixelWidth(); }
    Grellwick::Graphics::PixelSpace GetPixelHeight() const override { return mFill.GetPixelHeight(); }
    void OnUpdate(float deltaTime) override;
    void OnRender() override;

    // Sets the state and the fill without calling the callback.
    void SetChecked(bool checked);
    const Grellwick::Graphics::Color& GetFillColor() const { return mFill.GetColor(); }
    const Grellwick::Graphics::Color& GetOutlineColor() const { return mOutline.GetColor(); }

    // Owners read it directly.
    bool checked = false;

private:
    GrellwickExpress::Graphics::NineSlice mFill;
    GrellwickExpress::Graphics::NineSlice mOutline;
};

} // namespace Vellmara::GameClient::UserInterface
