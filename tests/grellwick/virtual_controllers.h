#pragma once
// Controllers through SDL virtual joysticks: no display or hardware needed.
// The joystick subsystems stay open while the object lives; at its end the
// framework's devices are released and every virtual controller is detached.

#include "grellwick/system/gw_input_device_manager.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace VellmaraTest {

class VirtualControllers {
public:
    VirtualControllers()
    {
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }

    ~VirtualControllers()
    {
        Grellwick::System::InputDeviceManager::DestroyDevices();
        for (SDL_Joystick* joystick : mOpened) {
            SDL_JoystickClose(joystick);
        }
        for (int index = SDL_NumJoysticks() - 1; index >= 0; --index) {
            if (SDL_JoystickIsVirtual(index)) {
                SDL_JoystickDetachVirtual(index);
            }
        }
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }

    VirtualControllers(const VirtualControllers&) = delete;
    VirtualControllers& operator=(const VirtualControllers&) = delete;

    // A standard pad: axes and buttons in SDL's game-controller order.
    SDL_Joystick* AttachPad() { return Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX); }
    SDL_Joystick* AttachJoystick(int axes, int buttons) { return Attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK, axes, buttons); }

    SDL_Joystick* Attach(SDL_JoystickType type, int axes, int buttons)
    {
        const int index = SDL_JoystickAttachVirtual(type, axes, buttons, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << SDL_GetError();
        mOpened.push_back(joystick);
        return joystick;
    }

private:
    std::vector<SDL_Joystick*> mOpened;
};

} // namespace VellmaraTest
