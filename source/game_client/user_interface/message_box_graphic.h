#pragma once
// A 1232 x 352 box with a message of one or more lines and an "Okay" button
// at its bottom centre. The okay callback runs when the "Okay" button is
// clicked with the mouse, or when "activate" or "back" is pressed, while the
// box is visible.

#include "grellwick/express/graphics/gwx_nine_slice.h"
#include "source/game_client/user_interface/sprite_button_graphic.h"
#include "source/game_client/user_interface/text_area_graphic.h"

#include <functional>
#include <string>

namespace Vellmara::GameClient::UserInterface {

class MessageBoxGraphic : public Grellwick::Graphics::Graphic {
public:
    explicit MessageBoxGraphic(const std::string& message);

    Grellwick::Graphics::PixelSpace GetPixelWidth() const override { return mBackground.GetPixelWidth(); }
    Grellwick::Graphics::PixelSpace GetPixelHeight() const override { return mBackground.GetPixelHeight(); }
    void OnUpdate(float deltaTime) override;
    void OnRender() override;

    // One line of size 30 for each piece between line breaks, replacing the
    // old lines; a final line break adds no empty line.
    void SetMessage(const std::string& message);
    // An empty callable clears it.
    void SetOkayCallback(std::function<void()> callback) { mOkayCallback = std::move(callback); }

    const TextAreaGraphic& GetTextArea() const { return mTextArea; }
    const SpriteButtonGraphic& GetOkayButton() const { return mOkayButton; }

private:
    bool IsOkayChosen() const;

    GrellwickExpress::Graphics::NineSlice mBackground;
    TextAreaGraphic mTextArea;
    SpriteButtonGraphic mOkayButton;
    std::function<void()> mOkayCallback;
};

} // namespace Vellmara::GameClient::UserInterface
