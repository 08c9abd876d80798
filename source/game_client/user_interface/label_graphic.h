#pragma once
// A line of text in the built-in font at character size 25, as a control so
// that it can stand in a widget's rows. It reacts to nothing and cannot take
// the focus.

#include "grellwick/graphics/gw_text.h"
#include "source/game_client/user_interface/base_control_graphic.h"

#include <string>

namespace Vellmara::GameClient::UserInterface {

class LabelGraphic : public BaseControlGraphic {
public:
    explicit LabelGraphic(const std::string& text);

    Grellwick::Graphics::PixelSpace GetPixelWidth() const override { return mText.GetPixelWidth(); }
    Grellwick::Graphics::PixelSpace GetPixelHeight() const override { return mText.GetPixelHeight(); }
    void OnRender() override { mText.Render(); }
    bool IsFocusable() const override { return false; }

    void SetText(const std::string& text) { mText.SetText(text); }
    const std::string& GetText() const { return mText.GetText(); }

private:
    Grellwick::Graphics::Text mText;
};

} // namespace Vellmara::GameClient::UserInterface
