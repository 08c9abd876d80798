// The flying camera in a real window: keys, wheel, mouse buttons and motion
// arrive as SDL events through the main loop, the game pad is an SDL virtual
// pad bound through the gamepad controller's actions.
#include "grellwick/gl/gl_window_fixture.h"
#include "grellwick/virtual_controllers.h"

#include "grellwick/system/gw_input_action.h"
#include "grellwick/system/gw_input_state.h"
#include "kel/express/kel_flying_camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using Grellwick::Math::Vector3;
using Grellwick::System::InputDeviceManager;
using Kelvane::Express::FlyingCamera;
using Kelvane::Express::GamepadController;
using VellmaraTest::PushButton;
using VellmaraTest::PushKey;
using VellmaraTest::PushMotion;
using VellmaraTest::PushWheel;
using VellmaraTest::PushWindowEvent;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Seconds per frame: full stick or key input turns 9 degrees and flies 2.5 units.
constexpr float kFrameTime = 0.05f;
// The 256 x 256 window's centre.
constexpr int kCenter = 128;

float Degrees(float radians) { return radians * 180.0f / kPi; }

float AngleBetween(const Vector3& a, const Vector3& b)
{
    const float cosine = Grellwick::Math::DotProduct(a, b) / (a.Length() * b.Length());
    return Degrees(std::acos(std::clamp(cosine, -1.0f, 1.0f)));
}

// The heading seen from above, in degrees clockwise from -z.
float Heading(const Vector3& direction) { return Degrees(std::atan2(direction.x, -direction.z)); }

void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Where SDL last saw the real cursor in the window, once it has settled there.
bool CursorSettlesAt(int x, int y)
{
    int cursorX = -1;
    int cursorY = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        SDL_PumpEvents();
        SDL_GetMouseState(&cursorX, &cursorY);
        if (cursorX == x && cursorY == y) {
            return true;
        }
        SDL_Delay(5);
    }
    return false;
}

class FlyingCameraTest : public VellmaraTest::GlWindowTest {
protected:
    void TearDown() override
    {
        Grellwick::Input::InputState::ClearAllKeys();
        GlWindowTest::TearDown();
    }

    // The window with the focus, so that keys count, and the mouse resting
    // at the centre.
    void OpenFocusedWindow()
    {
        OpenWindow();
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        PushMotion(kCenter, kCenter);
    }

    // One frame of the camera as the game runs it.
    void Frame()
    {
        InputDeviceManager::UpdateDevices();
        Grellwick::Game::InputAction::UpdateAllForUpdate(kFrameTime);
        mGamepad.Update(kFrameTime);
        mCamera.Update(kFrameTime, mGamepad);
    }

    VellmaraTest::VirtualControllers mControllers;
    GamepadController mGamepad;
    FlyingCamera mCamera;
};

TEST_F(FlyingCameraTest, KeysFlyOnlyWhileLookingAndTheWheelAlways)
{
    OpenFocusedWindow();
    RunSteps({
        [] { PushKey(SDLK_w, true); },
        [this] {
            Frame();
            ExpectNear(mCamera.mPosition, {0, 0, 0});
            PushWheel(1.0f);
        },
        [this] {
            Frame();
            // One notch for one frame: 50 units a second.
            ExpectNear(mCamera.mPosition, {0, 0, -2.5f});
            PushKey(SDLK_SPACE, true);
        },
        [this] {
            Frame();
            ExpectNear(mCamera.mPosition, {0, 0, -5.0f});
            mCamera.SetMovementSpeed(10.0f);
            PushKey(SDLK_w, false);
            PushKey(SDLK_d, true);
        },
        [this] {
            Frame();
            ExpectNear(mCamera.mPosition, {0.5f, 0, -5.0f});
            // Nothing turned the camera.
            ExpectNear(mCamera.mForward, {0, 0, -1});
            PushKey(SDLK_a, true);
        },
        [this] {
            Frame();
            ExpectNear(mCamera.mPosition, {0.5f, 0, -5.0f});
        },
    });
}

TEST_F(FlyingCameraTest, MouseTurnsAboutTheCameraRightAxis)
{
    OpenFocusedWindow();
    // Looking up and to the right.
    const Vector3 start = Grellwick::Math::Vector3Normalized(Vector3{1, 1, -1});
    mCamera.mForward = start;
    Vector3 pitched;
    RunSteps({
        [] { PushButton(SDL_BUTTON_MIDDLE, true); },
        [this, start] {
            Frame();
            // The press only takes hold of the cursor.
            ExpectNear(mCamera.mForward, start);
            PushMotion(kCenter, kCenter + 100);
        },
        [this, start, &pitched] {
            Frame();
            // 100 pixels down pitch down by 15 degrees and keep the heading.
            EXPECT_NEAR(AngleBetween(mCamera.mForward, start), 15.0f, 1e-2f);
            EXPECT_NEAR(Heading(mCamera.mForward), 45.0f, 1e-2f);
            EXPECT_LT(mCamera.mForward.y, start.y);
            EXPECT_NEAR(mCamera.mForward.Length(), 1.0f, 1e-5f);
            pitched = mCamera.mForward;
            // The cursor went back to the centre, as the warp reports.
            PushMotion(kCenter, kCenter);
        },
        [this, &pitched] {
            Frame();
            // Back at the centre: no movement since the last look.
            ExpectNear(mCamera.mForward, pitched);
            PushMotion(kCenter + 100, kCenter);
        },
        [this, &pitched] {
            Frame();
            // 100 pixels right turn right by 15 degrees at the same height.
            EXPECT_NEAR(Heading(mCamera.mForward), 60.0f, 1e-2f);
            EXPECT_NEAR(mCamera.mForward.y, pitched.y, 1e-5f);
            PushButton(SDL_BUTTON_MIDDLE, false);
            PushMotion(kCenter - 50, kCenter - 50);
        },
        [this] {
            const Vector3 before = mCamera.mForward;
            Frame();
            ExpectNear(mCamera.mForward, before);
        },
    });
}

TEST_F(FlyingCameraTest, CursorIsRecentredOnlyWhileLooking)
{
    OpenFocusedWindow();
    SDL_WarpMouseInWindow(Grellwick::gwImplementation::Window::GetSDLWindow(), 10, 20);
    ASSERT_TRUE(CursorSettlesAt(10, 20));
    RunSteps({
        [] { PushMotion(40, 50); },
        [this] {
            Frame();
            EXPECT_TRUE(CursorSettlesAt(10, 20));
            PushButton(SDL_BUTTON_MIDDLE, true);
        },
        [this] {
            Frame();
            EXPECT_TRUE(CursorSettlesAt(kCenter, kCenter));
        },
    });
}

TEST_F(FlyingCameraTest, PadAndKeysTurnFlyAndReset)
{
    SDL_Joystick* pad = mControllers.AttachPad();
    ASSERT_EQ(InputDeviceManager::CreateDevices(), 1);
    // Each axis pair reads its pad axis from -1 to +1.
    for (int32 axis = 0; axis < 4; ++axis) {
        const uint8 padAxis = static_cast<uint8>(axis);
        mGamepad.GetAxisAction(axis, false)->AddControllerAxisBinding(0, padAxis, true);
        mGamepad.GetAxisAction(axis, true)->AddControllerAxisBinding(0, padAxis, false);
    }
    mGamepad.GetButtonAction(7)->AddControllerButtonBinding(0, 7);
    OpenFocusedWindow();
    const Vector3 turnedRight{std::sin(kPi / 20.0f), 0, -std::cos(kPi / 20.0f)};
    RunSteps({
        [pad] {
            PushKey(SDLK_SPACE, true);
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
        },
        [this, pad, turnedRight] {
            Frame();
            ExpectNear(mCamera.mForward, turnedRight);
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 0);
            // Stick and key together are still full input.
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY, -32768);
            PushKey(SDLK_i, true);
        },
        [this, pad, turnedRight] {
            Frame();
            EXPECT_NEAR(AngleBetween(mCamera.mForward, turnedRight), 9.0f, 1e-2f);
            EXPECT_NEAR(Heading(mCamera.mForward), 9.0f, 1e-2f);
            EXPECT_GT(mCamera.mForward.y, 0.0f);
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY, 0);
            PushKey(SDLK_i, false);
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);
        },
        [this, pad] {
            const Vector3 forward = mCamera.mForward;
            const Vector3 position = mCamera.mPosition;
            Frame();
            ExpectNear(mCamera.mPosition - position, forward * 2.5f);
            ExpectNear(mCamera.mForward, forward);
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
            SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_PRESSED);
        },
        [this] {
            Frame();
            ExpectNear(mCamera.mForward, {0, 0, 1});
            // Held: pressed only once; the keys turn it away again.
            PushKey(SDLK_l, true);
        },
        [this] {
            Frame();
            // Right of +z is -x: 9 degrees past half a turn.
            EXPECT_NEAR(Heading(mCamera.mForward), -171.0f, 1e-2f);
            PushKey(SDLK_l, false);
            PushKey(SDLK_LALT, true);
            PushKey(SDLK_r, true);
        },
        [this] {
            Frame();
            ExpectNear(mCamera.mForward, {0, 0, 1});
            // Up is never touched.
            ExpectNear(mCamera.mUp, {0, 1, 0});
        },
    });
}

} // namespace
