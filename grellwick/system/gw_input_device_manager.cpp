/*
 * Holds the process-wide controller list in a function-local vector. The platform's
 * CreateInputDevices fills it, and each frame PollInputDevices is followed by every device's
 * Update. Manager queries find a device by its index and answer 0, false or 0.0 for a number past
 * the end of the list. Each InputDevice clamps its counts to its fixed arrays and keeps both
 * current and previous button state, so a press is a button down in this reading and up in the one
 * before.
 */
#include "grellwick/system/gw_input_device_manager.h"

#include "grellwick/core/gw_error.h"

namespace Grellwick::System {

namespace {

// The process-wide device list; at most sMaximumDevices entries.
std::vector<InputDevice>& TheDevices()
{
    static std::vector<InputDevice> devices;
    return devices;
}

const InputDevice* FindDevice(uint8 device)
{
    const std::vector<InputDevice>& devices = TheDevices();
    return device < devices.size() ? &devices[device] : nullptr;
}

} // namespace

// Counts are clamped to the array sizes; for example, 40 buttons become 32 and 10 axes become 8.
InputDevice::InputDevice(uint8 slot, uint8 buttonCount, uint8 axisCount)
    : mSlot(slot), mButtonCount(buttonCount < sMaximumButtons ? buttonCount : sMaximumButtons),
      mAxisCount(axisCount < sMaximumAxes ? axisCount : sMaximumAxes)
{
}

bool InputDevice::IsButtonDown(uint8 button) const
{
    // Checks against the array size, not mButtonCount, so a button between the two reads whatever
    // state is stored for it.
    return button < sMaximumButtons && mButtons[button].down != 0;
}

bool InputDevice::IsButtonPressed(uint8 button) const
{
    return button < sMaximumButtons && mButtons[button].down != 0 && mButtons[button].wasDown == 0;
}

int32 InputDevice::GetAxis(uint8 axis) const
{
    return axis < sMaximumAxes ? mAxes[axis] : 0;
}

void InputDevice::SetButtons(const std::array<uint8, sMaximumButtons>& down)
{
    for (size_t index = 0; index < sMaximumButtons; ++index) {
        // The old state moves to wasDown before the new one is written, so IsButtonPressed
        // compares two consecutive SetButtons calls.
        mButtons[index].wasDown = mButtons[index].down;
        mButtons[index].down = down[index] != 0 ? 1 : 0;
    }
}

void InputDevice::SetAxis(uint8 axis, int32 value)
{
    // A write to an axis out of range is ignored.
    if (axis < sMaximumAxes) {
        mAxes[axis] = value;
    }
}

uint8 InputDeviceManager::CreateDevices()
{
    gwImplementation::CreateInputDevices(TheDevices());
    // Answers the list size after the platform has filled it.
    return GetDeviceCount();
}

void InputDeviceManager::DestroyDevices()
{
    // The platform releases its devices first, then the list is emptied.
    gwImplementation::DestroyInputDevices();
    TheDevices().clear();
}

void InputDeviceManager::UpdateDevices()
{
    // The platform is polled first so that each device's Update reads fresh state.
    gwImplementation::PollInputDevices();
    for (InputDevice& device : TheDevices()) {
        device.Update();
    }
}

uint8 InputDeviceManager::GetDeviceCount()
{
    return static_cast<uint8>(TheDevices().size());
}

uint8 InputDeviceManager::GetButtonCount(uint8 device)
{
    const InputDevice* found = FindDevice(device);
    return found != nullptr ? found->GetButtonCount() : 0;
}

uint8 InputDeviceManager::GetAxisCount(uint8 device)
{
    const InputDevice* found = FindDevice(device);
    return found != nullptr ? found->GetAxisCount() : 0;
}

bool InputDeviceManager::IsButtonDown(uint8 device, uint8 button)
{
    const InputDevice* found = FindDevice(device);
    return found != nullptr && found->IsButtonDown(button);
}

bool InputDeviceManager::IsButtonPressed(uint8 device, uint8 button)
{
    const InputDevice* found = FindDevice(device);
    return found != nullptr && found->IsButtonPressed(button);
}

float InputDeviceManager::GetAxisValue(uint8 device, uint8 axis, int range)
{
    // The range is checked before the device lookup, so a bad range is reported even for a missing
    // device.
    if (range != 0 && range != 1) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Invalid value for parameter range.");
        return 0.0f;
    }
    const InputDevice* found = FindDevice(device);
    if (found == nullptr || axis >= InputDevice::sMaximumAxes) {
        // A missing device or axis is at rest in either range, not at full lock.
        return 0.0f;
    }
    const int32 value = found->GetAxis(axis);
    if (range == 0) {
        // Range 0: 0 gives 0.0 and 65535 gives 1.0, while 32768 gives about 0.50001.
        return static_cast<float>(value) / 65535.0f;
    }
    // Range 1: 32768 gives 0.0 and 65535 gives 1.0, while 0 gives -32768/32767, about -1.00003.
    return static_cast<float>(value - 32768) / 32767.0f;
}

} // namespace Grellwick::System
