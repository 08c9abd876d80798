// Controllers through SDL2: game controllers stand for the standard pads and
// are read with the pad layout (14 buttons, 6 axes); every other joystick is
// read by its own button and axis numbers, capped at 32 buttons and 8 axes.
#include "grellwick/system/gw_input_device_manager.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace Grellwick::gwImplementation {

namespace {

// At most four pads, numbered from 0 in the order they are found.
constexpr int sMaximumPads = 4;

struct DeviceSlot {
    SDL_GameController* pad = nullptr;
    SDL_Joystick* joystick = nullptr;
};

struct ControllerState {
    std::array<DeviceSlot, System::InputDeviceManager::sMaximumDevices> slots{};
    uint8 slotsUsed = 0;
    // True while the controller subsystem is started by us.
    bool subsystemStarted = false;
    int32 pollFailures = 0;
};

ControllerState& TheControllerState()
{
    static ControllerState state;
    return state;
}

// Pad button order: d-pad up, down, left, right, start, back, left stick,
// right stick, left shoulder, right shoulder, A, B, X, Y.
constexpr std::array<SDL_GameControllerButton, System::InputDevice::sPadButtons> sPadButtonOrder = {
    SDL_CONTROLLER_BUTTON_DPAD_UP,      SDL_CONTROLLER_BUTTON_DPAD_DOWN,    SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,   SDL_CONTROLLER_BUTTON_START,        SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,    SDL_CONTROLLER_BUTTON_RIGHTSTICK,   SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_A,           SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,            SDL_CONTROLLER_BUTTON_Y,
};

// A stick value -32768..32767 moved to 0..65535 with the rest at 32768.
int32 StickToUnsigned(int32 value)
{
    return std::clamp(value, -32768, 32767) + 32768;
}

// Stick Y grows upwards on a pad, while SDL reports it growing downwards.
int32 StickYToUnsigned(int32 value)
{
    return StickToUnsigned(-std::clamp(value, -32767, 32768));
}

// A trigger 0..32767 in the pad's 8-bit steps times 256: 0..65280.
int32 TriggerToUnsigned(int32 value)
{
    return (std::clamp(value, 0, 32767) >> 7) * 256;
}

void UpdateFromPad(System::InputDevice& device, SDL_GameController* pad)
{
    std::array<uint8, System::InputDevice::sMaximumButtons> down{};
    for (size_t index = 0; index < sPadButtonOrder.size(); ++index) {
        down[index] = SDL_GameControllerGetButton(pad, sPadButtonOrder[index]);
    }
    device.SetButtons(down);
    device.SetAxis(0, StickToUnsigned(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX)));
    device.SetAxis(1, StickYToUnsigned(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY)));
    device.SetAxis(2, StickToUnsigned(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX)));
    device.SetAxis(3, StickYToUnsigned(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY)));
    device.SetAxis(4, TriggerToUnsigned(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT)));
    device.SetAxis(5, TriggerToUnsigned(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)));
}

void LogReadFailure(const char* message)
{
    ControllerState& state = TheControllerState();
    if (state.pollFailures < 3) {
        ++state.pollFailures;
        Core::Logger& logger = Core::Logger::Instance();
        logger.BeginEntry();
        logger << message << SDL_GetError();
        logger.EndEntry();
    }
}

void UpdateFromJoystick(System::InputDevice& device, SDL_Joystick* joystick)
{
    std::array<uint8, System::InputDevice::sMaximumButtons> down{};
    if (SDL_JoystickGetAttached(joystick) != SDL_TRUE) {
        // An unplugged joystick reads as released with its axes at 0.
        LogReadFailure("gwInternalError: Failed to Poll() on input device. Error: ");
        device.SetButtons(down);
        for (uint8 axis = 0; axis < device.GetAxisCount(); ++axis) {
            device.SetAxis(axis, 0);
        }
        return;
    }
    for (uint8 button = 0; button < device.GetButtonCount(); ++button) {
        down[button] = SDL_JoystickGetButton(joystick, button);
    }
    device.SetButtons(down);
    for (uint8 axis = 0; axis < device.GetAxisCount(); ++axis) {
        device.SetAxis(axis, StickToUnsigned(SDL_JoystickGetAxis(joystick, axis)));
    }
}

void CloseSlot(DeviceSlot& slot)
{
    if (slot.pad != nullptr) {
        SDL_GameControllerClose(slot.pad);
    }
    if (slot.joystick != nullptr) {
        SDL_JoystickClose(slot.joystick);
    }
    slot = DeviceSlot{};
}

// The joystick in the slot is the one at this device index still.
bool SlotHoldsJoystick(const DeviceSlot& slot, int deviceIndex)
{
    return slot.joystick != nullptr && SDL_JoystickInstanceID(slot.joystick) == SDL_JoystickGetDeviceInstanceID(deviceIndex);
}

bool StartControllerSubsystem()
{
    ControllerState& state = TheControllerState();
    // SDL counts subsystem starts, so our own start and quit leave a start
    // made by the window layer in place.
    if (!state.subsystemStarted) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0) {
            Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Unable to create direct input object.");
            return false;
        }
        state.subsystemStarted = true;
    }
    // The first reading of each device happens during creation.
    SDL_JoystickUpdate();
    return true;
}

void AddPads(std::vector<System::InputDevice>& devices)
{
    ControllerState& state = TheControllerState();
    int pads = 0;
    const int joysticks = SDL_NumJoysticks();
    for (int index = 0; index < joysticks && pads < sMaximumPads && state.slotsUsed < System::InputDeviceManager::sMaximumDevices;
         ++index) {
        if (SDL_IsGameController(index) != SDL_TRUE) {
            continue;
        }
        SDL_GameController* pad = SDL_GameControllerOpen(index);
        if (pad == nullptr) {
            continue;
        }
        ++pads;
        const uint8 slot = state.slotsUsed++;
        CloseSlot(state.slots[slot]);
        state.slots[slot].pad = pad;
        System::InputDevice device(slot, System::InputDevice::sPadButtons, System::InputDevice::sPadAxes);
        UpdateFromPad(device, pad);
        devices.push_back(device);
    }
}

void LogJoystick(SDL_Joystick* joystick)
{
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof(guid));
    const char* name = SDL_JoystickName(joystick);
    const bool forceFeedback = SDL_JoystickHasRumble(joystick) == SDL_TRUE;
    Core::LogInternal(3,
                      "Connecting with a DirectInput controller:\n\tProduct: %s\n\tInstance: %s\n\tNumber Axes: %d\n\t"
                      "Number Buttons: %d\n\tNumber Hats: %d\n\tForce Feedback: %s\n",
                      name != nullptr ? name : "", guid, SDL_JoystickNumAxes(joystick), SDL_JoystickNumButtons(joystick),
                      SDL_JoystickNumHats(joystick), forceFeedback ? "true" : "false");
}

// Opens the joystick at the device index into the next slot; a joystick
// that fails to open still uses up its slot.
void TakeJoystickSlot(int deviceIndex)
{
    ControllerState& state = TheControllerState();
    DeviceSlot& slot = state.slots[state.slotsUsed++];
    if (SlotHoldsJoystick(slot, deviceIndex)) {
        return;
    }
    CloseSlot(slot);
    slot.joystick = SDL_JoystickOpen(deviceIndex);
}

void AddJoysticks(std::vector<System::InputDevice>& devices)
{
    ControllerState& state = TheControllerState();
    const uint8 firstJoystickSlot = state.slotsUsed;
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (SDL_IsGameController(index) == SDL_TRUE) {
            const char* name = SDL_JoystickNameForIndex(index);
            Core::LogInternal(3, "Found an XBox like controller.\n\tInstance Name: %s\n\tProduct Name: %s\n",
                              name != nullptr ? name : "", name != nullptr ? name : "");
            continue;
        }
        if (state.slotsUsed >= System::InputDeviceManager::sMaximumDevices) {
            continue;
        }
        TakeJoystickSlot(index);
    }
    for (uint8 slot = firstJoystickSlot; slot < state.slotsUsed; ++slot) {
        SDL_Joystick* joystick = state.slots[slot].joystick;
        if (joystick == nullptr) {
            continue;
        }
        LogJoystick(joystick);
        const int buttons = std::clamp(SDL_JoystickNumButtons(joystick), 0, int(System::InputDevice::sMaximumButtons));
        const int axes = std::clamp(SDL_JoystickNumAxes(joystick), 0, int(System::InputDevice::sMaximumAxes));
        System::InputDevice device(slot, static_cast<uint8>(buttons), static_cast<uint8>(axes));
        UpdateFromJoystick(device, joystick);
        devices.push_back(device);
    }
}

} // namespace

void CreateInputDevices(std::vector<System::InputDevice>& devices)
{
    ControllerState& state = TheControllerState();
    devices.clear();
    devices.reserve(System::InputDeviceManager::sMaximumDevices);
    state.slotsUsed = 0;
    if (!StartControllerSubsystem()) {
        return;
    }
    AddPads(devices);
    AddJoysticks(devices);
    // Slots past the ones taken in this creation hold nothing any more.
    for (size_t slot = state.slotsUsed; slot < state.slots.size(); ++slot) {
        CloseSlot(state.slots[slot]);
    }
}

void PollInputDevices()
{
    if (TheControllerState().subsystemStarted) {
        SDL_JoystickUpdate();
    }
}

void DestroyInputDevices()
{
    ControllerState& state = TheControllerState();
    for (DeviceSlot& slot : state.slots) {
        CloseSlot(slot);
    }
    state.slotsUsed = 0;
    if (state.subsystemStarted) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
        state.subsystemStarted = false;
    }
}

} // namespace Grellwick::gwImplementation

namespace Grellwick::System {

void InputDevice::Update()
{
    if (mSlot >= InputDeviceManager::sMaximumDevices) {
        return;
    }
    const gwImplementation::DeviceSlot& slot = gwImplementation::TheControllerState().slots[mSlot];
    if (slot.pad != nullptr) {
        // An unplugged pad keeps its last state.
        if (SDL_GameControllerGetAttached(slot.pad) == SDL_TRUE) {
            gwImplementation::UpdateFromPad(*this, slot.pad);
        }
    }
    else if (slot.joystick != nullptr) {
        gwImplementation::UpdateFromJoystick(*this, slot.joystick);
    }
}

} // namespace Grellwick::System
