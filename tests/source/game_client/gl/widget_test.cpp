// The simple controls driven by synthetic SDL events through the window's
// main loop: hover, press, release outside, slider drags, and the focus
// moving with keys and with a virtual pad.
#include "widget_fixture.h"

#include "source/game_client/client_constants.h"
#include "source/game_client/user_interface/checkbox_graphic.h"
#include "source/game_client/user_interface/interface_navigation.h"
#include "source/game_client/user_interface/slider_bar_graphic.h"
#include "source/game_client/user_interface/sprite_button_graphic.h"
#include "grellwick/system/gw_input_device_manager.h"
#include "tests/grellwick/virtual_controllers.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Grellwick::Graphics::AnchorLocation;
using Grellwick::System::InputDeviceManager;
using namespace Vellmara::GameClient;
using namespace Vellmara::GameClient::UserInterface;

// Expected colours in the packed 32-bit ARGB form that GetColorARGB returns; each check compares a
// control's colour after a frame's update against one of these. kStyle1AtRest and kEntry2 hold the
// same value.
constexpr uint32 kStyle1AtRest = 0xFF2E9FFF;
constexpr uint32 kStyle1Hovered = 0xFF0076FF;
constexpr uint32 kEntry1 = 0xFFF8F8F8;
constexpr uint32 kEntry2 = 0xFF2E9FFF;
constexpr uint32 kEntry5 = 0x80323232;
constexpr uint32 kEntry6Or7 = 0xFFFF7675;
constexpr uint32 kEntry9 = 0xFF746564;

// Turns a colour into one integer so EXPECT_EQ compares it against the constants above and prints
// a single number on failure.
uint32 Packed(const Grellwick::Graphics::Color& color) { return color.GetColorARGB(); }

class ControlTest : public VellmaraTest::WidgetTest {};

TEST_F(ControlTest, ButtonClicksOnThePressOverItAndNeverOnARelease)
{
    // Open loads the sheet the button's sprite comes from and gives the window focus, without
    // which the pushed keys would not reach the key state.
    Open();
    // 175 x 30 on the screen from the top-left corner.
    SpriteButtonGraphic button("Play", 1);
    // Half scale gives the 175 x 30 area the mouse positions are chosen for: (50, 15) lies inside
    // it and (200, 15) past its right edge.
    button.SetScale(0.5f);
    int clicks = 0;
    button.SetCallback([&] { ++clicks; });
    EXPECT_EQ(Packed(button.GetBackgroundColor()), kStyle1AtRest);

    // Builds a frame's check; count and color are copied because the inner lambda runs later,
    // inside RunFrames, after this call has returned, while clicks and button are read by
    // reference at that time.
    auto expect = [&](int count, uint32 color) {
        return [&, count, color] {
            EXPECT_EQ(clicks, count);
            EXPECT_EQ(Packed(button.GetBackgroundColor()), color);
        };
    };
    // Each row's input is pushed during the frame before and drained when the row's frame begins,
    // so its check sees the button after the update that handled that input.
    RunFrames([&] { button.Update(kFrameTime); },
              {
                  {[] { MoveMouse(50, 15); }, expect(0, kStyle1Hovered)},
                  {[] { LeftButton(true); }, expect(1, kStyle1Hovered)},
                  // Held: no second click.
                  {[] {}, expect(1, kStyle1Hovered)},
                  // Released outside: nothing more.
                  {[] { MoveMouse(200, 15); }, expect(1, kStyle1AtRest)},
                  {[] { LeftButton(false); }, expect(1, kStyle1AtRest)},
                  // Pressed outside and dragged over: no click either.
                  {[] { LeftButton(true); }, expect(1, kStyle1AtRest)},
                  {[] { MoveMouse(50, 15); }, expect(1, kStyle1Hovered)},
                  {[] { LeftButton(false); }, expect(1, kStyle1Hovered)},
              });
}

TEST_F(ControlTest, DisabledOrHiddenButtonsAreNotInteractive)
{
    Open();
    struct Case {
        bool enabled;
        bool visible;
        uint32 color;
    };
    // A disabled button shows kEntry9 whether or not it is visible; the enabled hidden one keeps
    // its at-rest colour because hover and focus do not reach it.
    const std::vector<Case> cases = {{false, true, kEntry9}, {true, false, kStyle1AtRest}, {false, false, kEntry9}};
    // All in the same place, focused, under the mouse, pressed and activated.
    std::vector<std::unique_ptr<SpriteButtonGraphic>> buttons;
    int clicks = 0;
    for (const Case& test : cases) {
        buttons.push_back(std::make_unique<SpriteButtonGraphic>("Play", 1));
        buttons.back()->SetScale(0.5f);
        // enabled is a public field, set directly rather than through a setter.
        buttons.back()->enabled = test.enabled;
        buttons.back()->SetVisible(test.visible);
        buttons.back()->SetFocused(true);
        buttons.back()->SetCallback([&] { ++clicks; });
    }
    // All three buttons are updated in every frame, so each one sees the same mouse and Return
    // events at the same place.
    RunFrames(
        [&] {
            for (const auto& button : buttons) {
                button->Update(kFrameTime);
            }
        },
        {{[] { MoveMouse(50, 15); }}, {[] { LeftButton(true); }}, {[] { Key(SDLK_RETURN, true); }},
         {[] {
              LeftButton(false);
              Key(SDLK_RETURN, false);
          }}});
    // Not one callback across a mouse press and a Return press, for any of the three cases.
    EXPECT_EQ(clicks, 0);
    for (size_t index = 0; index < cases.size(); ++index) {
        EXPECT_EQ(Packed(buttons[index]->GetBackgroundColor()), cases[index].color) << index;
    }
}

TEST_F(ControlTest, CheckboxTogglesBeforeItsCallbackAndSetCheckedCallsNothing)
{
    Open();
    CheckboxGraphic checkbox;
    checkbox.SetPosition(10, 10);
    std::vector<bool> seen;
    // The callback records checkbox.checked as it stands when called, so a first entry of true
    // shows the toggle happens before the callback.
    checkbox.SetCallback([&] { seen.push_back(checkbox.checked); });
    // Starting unchecked, the fill is kEntry5; checking switches it to kEntry1.
    checkbox.SetChecked(false);
    EXPECT_EQ(Packed(checkbox.GetFillColor()), kEntry5);

    // With the checkbox at (10, 10), the checks treat (40, 40) as over it and (200, 200) as away
    // from it.
    RunFrames([&] { checkbox.Update(kFrameTime); },
              {
                  {[] { MoveMouse(40, 40); },
                   [&] { EXPECT_EQ(Packed(checkbox.GetOutlineColor()), kEntry6Or7); }},
                  {[] { LeftButton(true); },
                   [&] {
                       EXPECT_EQ(seen, std::vector<bool>{true});
                       EXPECT_EQ(Packed(checkbox.GetFillColor()), kEntry1);
                   }},
                  // Held: only the press counts.
                  {[] {}, [&] { EXPECT_EQ(seen.size(), 1u); }},
                  {[] { LeftButton(false); }},
                  {[] { LeftButton(true); },
                   [&] {
                       EXPECT_EQ(seen, (std::vector<bool>{true, false}));
                       EXPECT_EQ(Packed(checkbox.GetFillColor()), kEntry5);
                   }},
                  {[] {
                       LeftButton(false);
                       MoveMouse(200, 200);
                   },
                   [&] { EXPECT_EQ(Packed(checkbox.GetOutlineColor()), kEntry2); }},
              });
    // SetChecked changes the fill, but seen keeps its two entries: only clicks call back.
    checkbox.SetChecked(true);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(Packed(checkbox.GetFillColor()), kEntry1);
    // Disabling takes effect on the next Update, which sets the outline to kEntry9.
    checkbox.enabled = false;
    checkbox.Update(kFrameTime);
    EXPECT_EQ(Packed(checkbox.GetOutlineColor()), kEntry9);
}

TEST_F(ControlTest, SliderValuesAreClampedAndPlaceTheHandle)
{
    Open();
    SliderBarGraphic slider;
    // A fresh slider sits in the middle, at 0.5, and measures 256 x 32 pixels at scale 1.
    EXPECT_FLOAT_EQ(slider.GetValue(), 0.5f);
    EXPECT_EQ(slider.GetPixelWidth(), 256);
    EXPECT_EQ(slider.GetPixelHeight(), 32);
    // Each case pairs the value passed with the value stored after clamping to 0..1; the handle's
    // x is 256 times the stored value, so 1.5 is stored as 1.0 with the handle at 256.
    const struct {
        float value;
        float stored;
    } cases[] = {{1.5f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}};
    for (const auto& test : cases) {
        slider.SetValue(test.value);
        EXPECT_FLOAT_EQ(slider.GetValue(), test.stored);
        EXPECT_FLOAT_EQ(slider.GetHandlePosition().x, 256.0f * test.stored);
    }
}

TEST_F(ControlTest, SliderFollowsADragInEveryFrameWhileTheMouseStaysOverIt)
{
    Open();
    // Scale 2 at (100, 0): 512 x 64 on the screen from x = 100.
    SliderBarGraphic slider;
    slider.SetScale(2.0f);
    slider.SetPosition(100, 0);
    int calls = 0;
    slider.SetCallback([&] { ++calls; });

    auto expect = [&](int count, float value, uint32 color) {
        return [&, count, value, color] {
            EXPECT_EQ(calls, count);
            EXPECT_FLOAT_EQ(slider.GetValue(), value);
            EXPECT_EQ(Packed(slider.GetHandleColor()), color);
        };
    };
    // The press at 356 leaves the value at 0.5 yet still calls back, and every frame the button
    // stays down over the slider calls back again even without motion.
    RunFrames([&] { slider.Update(kFrameTime); },
              {
                  {[] { MoveMouse(356, 10); }, expect(0, 0.5f, kEntry6Or7)},
                  {[] { LeftButton(true); }, expect(1, 0.5f, kEntry6Or7)},
                  {[] { MoveMouse(228, 10); }, expect(2, 0.25f, kEntry6Or7)},
                  // Held still: the callback runs again.
                  {[] {}, expect(3, 0.25f, kEntry6Or7)},
                  // Off the slider the drag ends.
                  {[] { MoveMouse(700, 10); }, expect(3, 0.25f, kEntry2)},
                  {[] { LeftButton(false); }, expect(3, 0.25f, kEntry2)},
              });
}

// The focus moving through a button, a checkbox and a slider, by keys or by
// a pad; the mouse stays away from all three.
class FocusTest : public VellmaraTest::WidgetTest {
protected:
    // The same script runs with keys or with a pad, each test mapping these commands to its own
    // inputs.
    enum class Command { Next, Previous, Activate, Increase };

    // press sends one command down or up; readDevices runs at the start of each update, before the
    // navigation input is read: keys need nothing there, the pad needs its devices polled.
    void Run(const std::function<void(Command, bool)>& press, const std::function<void()>& readDevices)
    {
        Open();
        SpriteButtonGraphic button("Play", 1);
        button.SetScale(0.5f);
        CheckboxGraphic checkbox;
        // The controls are stacked down the left edge: the button's 30 pixels, the checkbox from y
        // = 40 and the slider from y = 110, so the mouse at (250, 250) is over none of them.
        checkbox.SetPosition(0, 40);
        checkbox.SetChecked(false);
        SliderBarGraphic slider;
        slider.SetPosition(0, 110);
        int clicks = 0;
        button.SetCallback([&] { ++clicks; });
        // The focus moves in the order of Add; the first Next, with nothing focused, lands on the
        // button.
        FocusChain chain;
        for (BaseControlGraphic* control : std::initializer_list<BaseControlGraphic*>{&button, &checkbox, &slider}) {
            chain.Add(control);
        }

        // One Increase moves the slider from 0.5 to 0.55; Previous from the slider goes back to
        // the checkbox.
        const std::vector<std::pair<Command, std::function<void()>>> script = {
            {Command::Next,
             [&] {
                 EXPECT_EQ(chain.GetFocused(), &button);
                 EXPECT_EQ(Packed(button.GetBackgroundColor()), kStyle1Hovered);
             }},
            {Command::Activate, [&] { EXPECT_EQ(clicks, 1); }},
            {Command::Next,
             [&] {
                 EXPECT_EQ(chain.GetFocused(), &checkbox);
                 EXPECT_EQ(Packed(button.GetBackgroundColor()), kStyle1AtRest);
             }},
            {Command::Activate, [&] { EXPECT_TRUE(checkbox.checked); }},
            {Command::Next, [&] { EXPECT_EQ(chain.GetFocused(), &slider); }},
            {Command::Increase, [&] { EXPECT_FLOAT_EQ(slider.GetValue(), 0.55f); }},
            {Command::Previous, [&] { EXPECT_EQ(chain.GetFocused(), &checkbox); }},
        };
        // The first frame only parks the mouse, so the button's hovered colour later comes from
        // the focus alone.
        std::vector<Frame> frames = {{[] { MoveMouse(250, 250); }}};
        for (const auto& [command, check] : script) {
            // Each command takes two frames, down and checked, then up, so the next command is a
            // fresh press rather than a held one; command is copied, press referenced.
            frames.push_back({[&press, command] { press(command, true); }, check});
            frames.push_back({[&press, command] { press(command, false); }});
        }
        RunFrames(
            [&] {
                readDevices();
                // The chain is updated before the controls so they see this frame's focus in their
                // own Update.
                chain.Update(ReadNavigationInput());
                for (BaseControlGraphic* control : std::initializer_list<BaseControlGraphic*>{&button, &checkbox, &slider}) {
                    control->Update(kFrameTime);
                }
            },
            frames);
        // Activate on the checkbox toggles it without reaching the button, so the one click comes
        // from the first Activate.
        EXPECT_EQ(clicks, 1);
    }
};

TEST_F(FocusTest, KeysMoveTheFocusAndActivate)
{
    // Previous uses the Up arrow while Next uses Tab.
    const std::map<Command, SDL_Keycode> keys = {{Command::Next, SDLK_TAB}, {Command::Previous, SDLK_UP},
        {Command::Activate, SDLK_RETURN}, {Command::Increase, SDLK_RIGHT}};
    Run([&](Command command, bool down) { Key(keys.at(command), down); }, [] {});
}

TEST_F(FocusTest, APadMovesTheFocusAndActivates)
{
    VellmaraTest::VirtualControllers controllers;
    // The pad is attached before CreateDevices, which must find it as the only device.
    SDL_Joystick* pad = controllers.AttachPad();
    ASSERT_EQ(InputDeviceManager::CreateDevices(), 1);
    const std::map<Command, SDL_GameControllerButton> buttons = {{Command::Next, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
        {Command::Previous, SDL_CONTROLLER_BUTTON_DPAD_UP}, {Command::Activate, SDL_CONTROLLER_BUTTON_A},
        {Command::Increase, SDL_CONTROLLER_BUTTON_DPAD_RIGHT}};
    // Button states are set on the virtual pad and only reach navigation after UpdateDevices runs
    // in the frame's update.
    Run([&](Command command, bool down) { SDL_JoystickSetVirtualButton(pad, buttons.at(command), down ? SDL_PRESSED : SDL_RELEASED); },
        [] { InputDeviceManager::UpdateDevices(); });
}

} // namespace
