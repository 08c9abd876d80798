// The binding dialog driven by synthetic SDL events and a virtual joystick
// through the window's main loop: capturing a key, a controller button and an
// axis with its live value, confirming by button and by Enter, cancelling by
// button and by Escape, hearing of the end once per opening, and the parts
// laid out and drawn where they stand.
#include "widget_fixture.h"

#include "grellwick/system/gw_input_action.h"
#include "grellwick/system/gw_input_device_manager.h"
#include "source/game_client/user_interface/analog_binding_graphic.h"
#include "tests/grellwick/virtual_controllers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Grellwick::Game::InputAction;
using Grellwick::Graphics::AnchorLocation;
using Grellwick::Math::Vector2;
using Grellwick::System::InputDeviceManager;
using Vellmara::GameClient::UserInterface::AnalogBindingGraphic;

constexpr uint32 kEntry9 = 0xFF746564;
constexpr uint32 kStyle1AtRest = 0xFF2E9FFF;

// At scale 0.25 from the top-left corner the dialog is 220 x 100 on the
// screen: these points lie inside its parts.
constexpr int kConfirmX = 156;
constexpr int kCancelX = 64;
constexpr int kButtonsY = 87;
constexpr int kCheckboxX = 170;
constexpr int kCheckboxY = 50;

class BindingDialogTest : public VellmaraTest::WidgetTest {
protected:
    // A joystick of 4 axes and 8 buttons, the window, then the dialog.
    void Create()
    {
        mJoystick = AttachRestingJoystick(mControllers, 4, 8);
        Open();
        dialog = std::make_unique<AnalogBindingGraphic>();
        dialog->SetOrigin(AnchorLocation::TopLeft, {});
        dialog->SetScale(0.25f);
        dialog->SetCallback([this] {
            ++finishes;
            // The owner hides the dialog, as the settings screen does.
            dialog->SetVisible(false);
        });
    }

    // One frame as a scene runs it: devices, the actions' per-frame pass,
    // then the dialog, opened first when asked.
    void Update()
    {
        InputDeviceManager::UpdateDevices();
        InputAction::UpdateAllForUpdate(kFrameTime);
        if (mOpenNext) {
            dialog->SetVisible(true);
            dialog->Open();
            mOpenNext = false;
        }
        dialog->Update(kFrameTime);
    }

    void SetButton(int button, bool down) { SDL_JoystickSetVirtualButton(mJoystick, button, down ? SDL_PRESSED : SDL_RELEASED); }
    void SetAxis(int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(mJoystick, axis, value); }

    std::function<void()> Expect(int finishCount, const std::string& label)
    {
        return [this, finishCount, label] {
            EXPECT_EQ(finishes, finishCount);
            EXPECT_EQ(dialog->GetNameLabel().GetText(), label);
        };
    }

    VellmaraTest::VirtualControllers mControllers;
    SDL_Joystick* mJoystick = nullptr;
    // The dialog opens in the next frame: the first one, and again when a test asks.
    bool mOpenNext = true;
    std::unique_ptr<AnalogBindingGraphic> dialog;
    int finishes = 0;
};

TEST_F(BindingDialogTest, AKeyIsCapturedAfterTheOpeningFrameAndConfirmedByEnter)
{
    Create();
    RunFrames([&] { Update(); },
              {
                  // A goes down in the frame the dialog opens: not captured.
                  {[] {
                       MoveMouse(250, 250);
                       Key(SDLK_a, true);
                   },
                   Expect(0, "---")},
                  {[] {}, Expect(0, "---")},
                  {[] { Key(SDLK_a, false); },
                   [&] {
                       EXPECT_FALSE(dialog->GetConfirmButton().enabled);
                       EXPECT_EQ(dialog->GetConfirmButton().GetBackgroundColor().GetColorARGB(), kEntry9);
                   }},
                  // Enter before anything was captured does nothing.
                  {[] { Key(SDLK_RETURN, true); }},
                  {[] { Key(SDLK_RETURN, false); }, Expect(0, "---")},
                  {[] { Key(SDLK_UP, true); },
                   [&] {
                       Expect(0, "Up")();
                       EXPECT_TRUE(dialog->GetConfirmButton().enabled);
                   }},
                  // A key's live value: 1 while down, 0 once up.
                  {[] {}, [&] { EXPECT_FLOAT_EQ(dialog->GetValueSlider().GetValue(), 1.0f); }},
                  {[] { Key(SDLK_UP, false); },
                   [&] {
                       EXPECT_FLOAT_EQ(dialog->GetValueSlider().GetValue(), 0.0f);
                       EXPECT_EQ(dialog->GetConfirmButton().GetBackgroundColor().GetColorARGB(), kStyle1AtRest);
                   }},
                  {[] { Key(SDLK_KP_ENTER, true); }, Expect(0, "Up")},
                  {[] { Key(SDLK_KP_ENTER, false); }, Expect(1, "Up")},
              });
    EXPECT_TRUE(dialog->IsConfirmed());
    EXPECT_EQ(dialog->GetBinding(), "UpArrow");
    EXPECT_EQ(dialog->GetBindingDisplayName(), "Up");
    EXPECT_FALSE(dialog->IsInverted());
}

TEST_F(BindingDialogTest, AControllerButtonIsCapturedAndConfirmedByTheButton)
{
    Create();
    RunFrames([&] { Update(); },
              {
                  {[] { MoveMouse(kConfirmX, kButtonsY); }},
                  // The disabled Confirm button takes no click.
                  {[] { LeftButton(true); }, Expect(0, "---")},
                  {[&] {
                       LeftButton(false);
                       SetButton(5, true);
                   },
                   Expect(0, "j0_5")},
                  {[&] { SetButton(5, false); }},
                  {[] { LeftButton(true); }, Expect(1, "j0_5")},
                  {[] { LeftButton(false); }},
              });
    EXPECT_TRUE(dialog->IsConfirmed());
    EXPECT_EQ(dialog->GetBinding(), "j0_5");
    EXPECT_EQ(dialog->GetBindingDisplayName(), "j0_5");
}

// Pressing a key and then moving an axis leaves the axis as the binding; the
// slider shows its value, and 1 - value once "inverted" is ticked.
TEST_F(BindingDialogTest, AnAxisReplacesAKeyAndTheCheckboxInvertsItsLiveValue)
{
    Create();
    // About three quarters of the axis's 0..1 range.
    constexpr Sint16 kAxisPosition = 16384;
    constexpr float kAxisValue = (16384.0f + 32768.0f) / 65535.0f;
    RunFrames([&] { Update(); },
              {
                  {[] { MoveMouse(250, 250); }},
                  {[] { Key(SDLK_a, true); }, Expect(0, "A")},
                  {[&] {
                       Key(SDLK_a, false);
                       SetAxis(2, kAxisPosition);
                   },
                   Expect(0, "axis0_2")},
                  {[] {},
                   [&] {
                       EXPECT_NEAR(dialog->GetValueSlider().GetValue(), kAxisValue, 0.001f);
                       EXPECT_FALSE(dialog->IsInverted());
                   }},
                  {[] { MoveMouse(kCheckboxX, kCheckboxY); }},
                  {[] { LeftButton(true); }, [&] { EXPECT_TRUE(dialog->IsInverted()); }},
                  // The preview is rebuilt and read again from the next pass on.
                  {[] { LeftButton(false); }, [&] { EXPECT_TRUE(dialog->GetInvertedCheckbox().checked); }},
                  {[] {},
                   [&] {
                       EXPECT_NEAR(dialog->GetValueSlider().GetValue(), 1.0f - kAxisValue, 0.001f);
                   }},
                  // An axis moved back by less than a tenth is no new capture.
                  {[&] { SetAxis(2, 16384 - 3000); }, Expect(0, "axis0_2")},
                  {[] { Key(SDLK_RETURN, true); }},
                  {[] { Key(SDLK_RETURN, false); }, Expect(1, "axis0_2")},
              });
    EXPECT_EQ(dialog->GetBinding(), "axis0_2");
    EXPECT_TRUE(dialog->IsInverted());
}

TEST_F(BindingDialogTest, CancellingByEscapeOrTheButtonKeepsNoBinding)
{
    Create();
    const auto cancelled = [&](int finishCount) {
        return [&, finishCount] {
            EXPECT_EQ(finishes, finishCount);
            EXPECT_FALSE(dialog->IsConfirmed());
            EXPECT_EQ(dialog->GetBinding(), "");
            EXPECT_EQ(dialog->GetBindingDisplayName(), "");
        };
    };
    RunFrames([&] { Update(); },
              {
                  // Escape with nothing captured closes too.
                  {[] { MoveMouse(kCancelX, kButtonsY); }},
                  {[] { Key(SDLK_ESCAPE, true); }, Expect(0, "---")},
                  {[] { Key(SDLK_ESCAPE, false); }, cancelled(1)},
                  {[&] { mOpenNext = true; }},
                  {[] { Key(SDLK_z, true); }, Expect(1, "Z")},
                  // Escape counts on its release.
                  {[] {
                       Key(SDLK_z, false);
                       Key(SDLK_ESCAPE, true);
                   },
                   Expect(1, "Z")},
                  {[] { Key(SDLK_ESCAPE, false); }, cancelled(2)},
                  {[&] { mOpenNext = true; }},
                  {[] { Key(SDLK_z, true); }, Expect(2, "Z")},
                  {[] {
                       Key(SDLK_z, false);
                       LeftButton(true);
                   },
                   cancelled(3)},
                  {[] { LeftButton(false); }},
              });
}

// Enter and Escape released in one frame: the owner hears of the end once,
// as the first of them (Enter) says.
TEST_F(BindingDialogTest, TheEndIsHeardOncePerOpening)
{
    Create();
    RunFrames([&] { Update(); },
              {
                  {[] { MoveMouse(250, 250); }},
                  {[] { Key(SDLK_x, true); }, Expect(0, "X")},
                  {[] {
                       Key(SDLK_x, false);
                       Key(SDLK_RETURN, true);
                       Key(SDLK_ESCAPE, true);
                   }},
                  {[] {
                       Key(SDLK_RETURN, false);
                       Key(SDLK_ESCAPE, false);
                   },
                   Expect(1, "X")},
              });
    EXPECT_TRUE(dialog->IsConfirmed());
    EXPECT_EQ(dialog->GetBinding(), "X");
}

TEST_F(BindingDialogTest, PartsStandWhereTheLayoutPutsThem)
{
    Create();
    EXPECT_EQ(dialog->GetPixelWidth(), 880);
    EXPECT_EQ(dialog->GetPixelHeight(), 400);
    RunFrames([&] { Update(); }, {{[] { MoveMouse(250, 250); }}, {}});
    const struct {
        const Grellwick::Graphics::Graphic& part;
        Vector2 position;
    } cases[] = {
        {dialog->GetValueSlider(), {440, 200}},
        {dialog->GetNameLabel(), {440, 220}},
        {dialog->GetInvertedCheckbox(), {648, 200}},
        {dialog->GetConfirmButton(), {450, 380}},
        {dialog->GetCancelButton(), {430, 380}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(test.part.GetPosition(), test.position);
    }
}

TEST_F(BindingDialogTest, DrawsItsPanelAndButtonsWhereTheyStand)
{
    Create();
    VellmaraTest::Pixel panel{};
    VellmaraTest::Pixel confirm{};
    VellmaraTest::Pixel cancel{};
    VellmaraTest::Pixel outside{};
    RunFrames([&] { Update(); }, {{[] { MoveMouse(250, 250); }},
                                  {[] {},
                                   [&] {
                                       BeginFrame();
                                       dialog->Render();
                                       panel = ReadPixel(10, 40);
                                       // Left of each button's text.
                                       confirm = ReadPixel(118, 87);
                                       cancel = ReadPixel(25, 87);
                                       outside = ReadPixel(240, 200);
                                       EndFrame();
                                   }}});
    // Entry 5 is a half-transparent dark grey; the disabled Confirm button
    // is entry 9, Cancel style 1 at rest.
    EXPECT_NEAR(panel[3], 128, 3);
    EXPECT_LT(panel[0], 0x32);
    EXPECT_EQ(confirm, (VellmaraTest::Pixel{0x74, 0x65, 0x64, 255}));
    EXPECT_EQ(cancel, (VellmaraTest::Pixel{0x2E, 0x9F, 0xFF, 255}));
    EXPECT_EQ(outside, (VellmaraTest::Pixel{0, 0, 0, 0}));
}

} // namespace
