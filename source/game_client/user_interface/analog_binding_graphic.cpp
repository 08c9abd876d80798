/*
 * Runs the rebinding dialog frame by frame. After Open resets it, each update (but the first) does
 * the following, in order: polls the key binder for a capture and for Enter and Escape; rebuilds
 * the preview action if needed; lays out the parts in the dialog's own pixel space; and updates
 * the parts with the dialog's screen corner as their parent. Both ways of ending, buttons and
 * keys, meet in Finish, which calls the owner's callback at most once per opening.
 */
#include "source/game_client/user_interface/analog_binding_graphic.h"

#include "grellwick/system/gw_input_state.h"
#include "source/core/input/key_binder.h"
#include "source/game_client/client_constants.h"
#include "source/game_client/user_interface/interface_placement.h"

#include <initializer_list>

namespace Vellmara::GameClient::UserInterface {

namespace {

using Corvanix::Core::Input::GetKeyBinder;
using Corvanix::Core::Input::KeyBinder;
using Grellwick::Input::Key;
namespace InputState = Grellwick::Input::InputState;

constexpr uint16 kWidth = 880;
constexpr uint16 kHeight = 400;
constexpr float kPromptTop = 20.0f;
// The name label's distance below the slider, the checkbox's right of it.
constexpr float kNameGap = 20.0f;
constexpr float kCheckboxGap = 80.0f;
// The buttons' distance from the middle and from the bottom edge.
constexpr float kButtonGap = 10.0f;
constexpr float kButtonMargin = 20.0f;

} // namespace

AnalogBindingGraphic::AnalogBindingGraphic()
    : mBackground("hud_sheet", "nine_slice_round", kWidth, kHeight),
      mOutline("hud_sheet", "nine_slice_round_outline", kWidth, kHeight),
      mNameLabel("---"),
      mPrompt("Press the button to bind to your control, escape to cancel."),
      mConfirmButton("Confirm Binding", 1),
      mCancelButton("Cancel Binding", 1)
{
    // Set once here. The checkbox and buttons recolour themselves in their own updates.
    mBackground.SetColor(InterfacePalette::kPanel);
    mOutline.SetColor(InterfacePalette::kBlue);
    mConfirmButton.SetCallback([this] { Finish(true); });
    mCancelButton.SetCallback([this] { Finish(false); });
    // Only the flag changes here; UpdatePreview sees it differ from mPreviewInverted and rebuilds
    // the preview next frame.
    mInvertedCheckbox.SetCallback([this] { mInverted = mInvertedCheckbox.checked; });
}

void AnalogBindingGraphic::Open()
{
    mBindingName.clear();
    mInverted = false;
    mConfirmed = false;
    mSkipFirstUpdate = true;
    mFinished = false;
    mInvertedCheckbox.SetChecked(false);
    GetKeyBinder().ReadAxes();
}

std::string AnalogBindingGraphic::GetBinding() const { return mConfirmed ? mBindingName : std::string(); }

std::string AnalogBindingGraphic::GetBindingDisplayName() const
{
    return mConfirmed ? KeyBinder::GetDisplayName(mBindingName) : std::string();
}

void AnalogBindingGraphic::OnUpdate(float deltaTime)
{
    // These two are updated even while the dialog is hidden or disabled; the input and the parts
    // are not.
    mBackground.Update(deltaTime);
    mOutline.Update(deltaTime);
    if (!enabled || !IsVisible()) {
        return;
    }
    if (mSkipFirstUpdate) {
        mSkipFirstUpdate = false;
        return;
    }
    // Polling comes first, so a binding captured this frame already drives the preview and enables
    // Confirm in the layout below.
    PollBinding();
    UpdatePreview();
    LayOut();
    UpdateParts(deltaTime);
}

void AnalogBindingGraphic::OnRender()
{
    mBackground.Render();
    mOutline.Render();
    mValueSlider.Render();
    mNameLabel.Render();
    mInvertedCheckbox.Render();
    mConfirmButton.Render();
    mCancelButton.Render();
    mPrompt.Render();
}

void AnalogBindingGraphic::PollBinding()
{
    KeyBinder& binder = GetKeyBinder();
    if (binder.CaptureBinding()) {
        mBindingName = binder.GetBindingName();
        mNameLabel.SetText(KeyBinder::GetDisplayName(mBindingName));
    }
    const bool enterReleased = InputState::IsKeyReleased(Key::Enter) || InputState::IsKeyReleased(Key::NumpadEnter);
    // Enter confirms only once a binding is held; with nothing captured, it does nothing.
    if (!mBindingName.empty() && enterReleased) {
        Finish(true);
    }
    // If Enter and Escape are both released in one frame, Enter has already confirmed and this
    // cancel is ignored by Finish.
    if (InputState::IsKeyReleased(Key::Escape)) {
        Finish(false);
    }
}

void AnalogBindingGraphic::UpdatePreview()
{
    if (mBindingName.empty()) {
        return;
    }
    // A new action is built only when the name or the flag differs, not on every frame.
    if (mBindingName != mPreviewName || mInverted != mPreviewInverted) {
        mPreview = KeyBinder::ActionFromName(mBindingName, mInverted);
        mPreviewName = mBindingName;
        mPreviewInverted = mInverted;
    }
    mValueSlider.SetValue(mPreview.GetValue());
}

void AnalogBindingGraphic::LayOut()
{
    // These are the background's size. For example, at 880 x 400 the prompt's top centre lands at
    // (440, 20) and the slider's bottom centre at (440, 200).
    const float width = static_cast<float>(GetPixelWidth());
    const float height = static_cast<float>(GetPixelHeight());
    mPrompt.SetOrigin(AnchorLocation::TopCenter, {});
    mPrompt.SetPosition(width / 2.0f, kPromptTop);
    mValueSlider.SetOrigin(AnchorLocation::BottomCenter, {});
    mValueSlider.SetPosition(width / 2.0f, height / 2.0f);
    const Vector2 slider = mValueSlider.GetPosition();
    mNameLabel.SetOrigin(AnchorLocation::TopCenter, {});
    mNameLabel.SetPosition(slider.x, slider.y + kNameGap);
    mInvertedCheckbox.SetOrigin(AnchorLocation::CenterLeft, {});
    // The checkbox's left-middle point sits 80 pixels beyond the slider's right edge, level with
    // the slider's bottom.
    mInvertedCheckbox.SetPosition(slider.x + static_cast<float>(mValueSlider.GetPixelWidth()) / 2.0f + kCheckboxGap,
                                  slider.y);
    mConfirmButton.enabled = !mBindingName.empty();
    mConfirmButton.SetOrigin(AnchorLocation::BottomLeft, {});
    // The buttons sit 10 pixels either side of the middle and 20 above the bottom. For example,
    // Confirm's bottom-left is at (450, 380) and Cancel's bottom-right at (430, 380).
    mConfirmButton.SetPosition(width / 2.0f + kButtonGap, height - kButtonMargin);
    mCancelButton.SetOrigin(AnchorLocation::BottomRight, {});
    mCancelButton.SetPosition(width / 2.0f - kButtonGap, height - kButtonMargin);
}

void AnalogBindingGraphic::UpdateParts(float deltaTime)
{
    // Passing this corner and scale to each part lets its mouse test map the window's mouse into
    // the dialog's space.
    const Vector2 screenTopLeft = AnchorTo(*this, AnchorLocation::TopLeft, {});
    for (BaseControlGraphic* part : std::initializer_list<BaseControlGraphic*>{
             &mValueSlider, &mNameLabel, &mInvertedCheckbox, &mConfirmButton, &mCancelButton}) {
        part->SetParentTransform(screenTopLeft, mScale);
        part->Update(deltaTime);
    }
    mPrompt.Update(deltaTime);
}

void AnalogBindingGraphic::Finish(bool confirmed)
{
    // Enter and Escape, or a key and a button, in one frame: the first one
    // counts, so the owner hears of the end once.
    if (mFinished) {
        return;
    }
    mFinished = true;
    mConfirmed = confirmed;
    CallCallback();
}

} // namespace Vellmara::GameClient::UserInterface
