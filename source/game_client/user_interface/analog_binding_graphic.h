#pragma once
// The dialog that rebinds one control: an 880 x 400 box that waits for the
// player to press a key or a controller button or to move a controller axis
// (captured by the process-wide key binder), shows the captured binding's
// name and its live value, offers an "inverted" checkbox, and closes through
// "Confirm Binding" (or releasing Enter) or "Cancel Binding" (or releasing
// Escape). The last input touched before confirming wins.
//
// The dialog's own callback (SetCallback) tells the owner that it finished;
// the owner reads IsConfirmed, GetBinding, GetBindingDisplayName and
// IsInverted from it. A dialog finishes once per opening. It takes no
// keyboard or pad navigation: every key and button it could use is one the
// player may want to bind, so its buttons answer the mouse, and Enter and
// Escape (never captured) confirm and cancel.
//
// The live preview is an input action of the dialog's own, gone with the
// dialog, so nothing of it outlives the input system at exit.

#include "grellwick/express/graphics/gwx_nine_slice.h"
#include "grellwick/system/gw_input_action.h"
#include "source/game_client/user_interface/base_control_graphic.h"
#include "source/game_client/user_interface/checkbox_graphic.h"
#include "source/game_client/user_interface/label_graphic.h"
#include "source/game_client/user_interface/slider_bar_graphic.h"
#include "source/game_client/user_interface/sprite_button_graphic.h"

#include <string>

namespace Vellmara::GameClient::UserInterface {

class AnalogBindingGraphic : public BaseControlGraphic {
public:
    AnalogBindingGraphic();

    Grellwick::Graphics::PixelSpace GetPixelWidth() const override { return mBackground.GetPixelWidth(); }
    Grellwick::Graphics::PixelSpace GetPixelHeight() const override { return mBackground.GetPixelHeight(); }
    void OnUpdate(float deltaTime) override;
    void OnRender() override;

    // Starts a capture: nothing captured, not inverted, and the controllers'
    // axes read as they are now. The first update after it polls nothing, so
    // the input that opened the dialog is not taken as the binding.
    void Open();

    // The captured binding name once confirmed, else empty.
    std::string GetBinding() const;
    // Its text for the player once confirmed, else empty.
    std::string GetBindingDisplayName() const;
    bool IsInverted() const { return mInverted; }
    // Confirmed rather than cancelled; read by the owner in its callback.
    bool IsConfirmed() const { return mConfirmed; }

    const LabelGraphic& GetNameLabel() const { return mNameLabel; }
    const SliderBarGraphic& GetValueSlider() const { return mValueSlider; }
    const CheckboxGraphic& GetInvertedCheckbox() const { return mInvertedCheckbox; }
    const SpriteButtonGraphic& GetConfirmButton() const { return mConfirmButton; }
    const SpriteButtonGraphic& GetCancelButton() const { return mCancelButton; }

private:
    // A capture this frame replaces the binding; a release of Enter (with a
    // binding held) confirms, one of Escape cancels.
    void PollBinding();
    // Rebuilds the preview when the binding or the inverted flag changed
    // since it was built, and shows its value on the slider.
    void UpdatePreview();
    // Places the parts in the dialog's own pixel space.
    void LayOut();
    void UpdateParts(float deltaTime);
    // Tells the owner, once per opening.
    void Finish(bool confirmed);

    GrellwickExpress::Graphics::NineSlice mBackground;
    GrellwickExpress::Graphics::NineSlice mOutline;
    SliderBarGraphic mValueSlider;
    CheckboxGraphic mInvertedCheckbox;
    LabelGraphic mNameLabel;
    LabelGraphic mPrompt;
    SpriteButtonGraphic mConfirmButton;
    SpriteButtonGraphic mCancelButton;

    // Empty while nothing is captured.
    std::string mBindingName;
    bool mInverted = false;
    bool mConfirmed = false;
    bool mSkipFirstUpdate = false;
    bool mFinished = false;

    // The preview and what it was built from; an empty name means never built.
    Grellwick::Game::InputAction mPreview;
    std::string mPreviewName;
    bool mPreviewInverted = false;
};

} // namespace Vellmara::GameClient::UserInterface
