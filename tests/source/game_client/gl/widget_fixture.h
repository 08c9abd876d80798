#pragma once
// The widget tests' fixture: the framework's 2D GL fixture (a 256 x 256
// window and render target) with the data folder the build makes in the
// working folder and its "hud_sheet" loaded, and frames driven by synthetic
// SDL events through the window's main loop.

#include "tests/grellwick/gl/graphics_2d_fixture.h"

#include "grellwick/graphics/gw_sprite_manager.h"
#include "grellwick/system/gw_input_device_manager.h"
#include "support/test_support.h"
#include "tests/source/game_client/gl/data_folder.h"
#include "tests/grellwick/virtual_controllers.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace VellmaraTest {

class WidgetTest : public Gl2dTest {
protected:
    static constexpr float kFrameTime = 0.016f;

    void SetUp() override
    {
        Gl2dTest::SetUp();
        // The widgets read "data/..." from the working folder, as the game does.
        MirrorDataFolder();
    }

    void TearDown() override
    {
        // Missing sprites or fonts would be reported here.
        EXPECT_TRUE(mErrors.Empty()) << mErrors.Messages().front();
        Gl2dTest::TearDown();
        RemoveDataFolder();
    }

    void Open()
    {
        OpenWithTarget();
        // Sheets stay for the life of the process; their textures follow the
        // graphics context.
        if (Grellwick::Graphics::SpriteManager::GetSpriteSheet("hud_sheet") == nullptr) {
            ASSERT_TRUE(Grellwick::Graphics::SpriteManager::LoadSpriteSheetFromFile("hud_sheet",
                                                                                    "data/interface/heads_up_display.json"));
        }
        // Keys reach the key state only while the window is active.
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    }

    // A frame of the game: the input it sees (events pushed during the
    // frame before, drained when it begins) and what is true after the
    // widgets' update.
    struct Frame {
        std::function<void()> input = [] {};
        std::function<void()> check = [] {};
    };

    // One main-loop iteration per frame, each running update then the
    // frame's check.
    void RunFrames(const std::function<void()>& update, const std::vector<Frame>& frames)
    {
        std::vector<std::function<void()>> steps;
        steps.push_back([&] { frames.front().input(); });
        for (size_t index = 0; index < frames.size(); ++index) {
            steps.push_back([&, index] {
                update();
                frames[index].check();
                if (index + 1 < frames.size()) {
                    frames[index + 1].input();
                }
            });
        }
        RunSteps(steps);
    }

    // The one controller of a test: a joystick with every axis at rest in the
    // middle, found before the window opens as the game finds its controllers.
    static SDL_Joystick* AttachRestingJoystick(VirtualControllers& controllers, int axes, int buttons)
    {
        SDL_Joystick* joystick = controllers.AttachJoystick(axes, buttons);
        for (int axis = 0; axis < axes; ++axis) {
            SDL_JoystickSetVirtualAxis(joystick, axis, 0);
        }
        EXPECT_EQ(Grellwick::System::InputDeviceManager::CreateDevices(), 1);
        return joystick;
    }

    ErrorRecorder mErrors;

    static void MoveMouse(int x, int y) { PushMotion(x, y); }
    static void LeftButton(bool down) { PushButton(SDL_BUTTON_LEFT, down); }
    // A key goes down in one frame's events and up in a later one's.
    static void Key(SDL_Keycode key, bool down) { PushKey(key, down); }
};

} // namespace VellmaraTest
