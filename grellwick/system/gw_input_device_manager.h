#pragma once
// Game controllers as numbered devices with buttons and axes. Pads (controllers
// with a standard layout) come first, then the other joysticks; a device's
// number is its place in that list. Devices are found once when the window
// opens and read once per frame, so every caller in a frame sees the same
// values. Main thread only.

#include "grellwick/core/gw_defines.h"

#include <array>
#include <vector>

namespace Grellwick::System {

class InputDevice {
public:
    static constexpr uint8 sMaximumButtons = 32;
    static constexpr uint8 sMaximumAxes = 8;
    // A pad's layout: the 14 buttons and 6 axes of a standard pad.
    static constexpr uint8 sPadButtons = 14;
    static constexpr uint8 sPadAxes = 6;

    struct ButtonState {
        uint8 down = 0;
        uint8 wasDown = 0;
    };

    InputDevice(uint8 slot, uint8 buttonCount, uint8 axisCount);

    // Reads the device behind the slot (platform implementation).
    void Update();

    uint8 GetSlot() const { return mSlot; }
    uint8 GetButtonCount() const { return mButtonCount; }
    uint8 GetAxisCount() const { return mAxisCount; }
    // False for a button number of 32 or more.
    bool IsButtonDown(uint8 button) const;
    bool IsButtonPressed(uint8 button) const;
    // 0..65535; 0 for an axis number of 8 or more.
    int32 GetAxis(uint8 axis) const;

    // Stores a new reading; every button's previous state moves to wasDown.
    void SetButtons(const std::array<uint8, sMaximumButtons>& down);
    void SetAxis(uint8 axis, int32 value);

private:
    uint8 mSlot;
    uint8 mButtonCount;
    uint8 mAxisCount;
    std::array<ButtonState, sMaximumButtons> mButtons{};
    std::array<int32, sMaximumAxes> mAxes{};
};

class InputDeviceManager {
public:
    static constexpr size_t sMaximumDevices = 8;

    // Finds every controller and answers how many are listed.
    static uint8 CreateDevices();
    // Releases every device and empties the list.
    static void DestroyDevices();
    // Reads every device once, in list order.
    static void UpdateDevices();

    // Device numbers out of range answer 0, false or 0.0.
    static uint8 GetDeviceCount();
    static uint8 GetButtonCount(uint8 device);
    static uint8 GetAxisCount(uint8 device);
    static bool IsButtonDown(uint8 device, uint8 button);
    static bool IsButtonPressed(uint8 device, uint8 button);
    // range 0: 0..1; range 1: -1.00003..1 with the rest position 32768 at 0.
    // Any other range is reported and answers 0.0.
    static float GetAxisValue(uint8 device, uint8 axis, int range);
};

} // namespace Grellwick::System

namespace Grellwick::gwImplementation {

// Fills the list with the connected controllers (platform implementation).
void CreateInputDevices(std::vector<System::InputDevice>& devices);
void DestroyInputDevices();
// Brings every controller's state up to date before the devices are read.
void PollInputDevices();

} // namespace Grellwick::gwImplementation
