#pragma once
// The text form of the control bindings kept in the settings, and the key
// binder that captures a new binding for the binding dialog.
//
// A binding name is one of: the long name of a row of KeyNameTable ("LeftArrow",
// "A"), a controller button "j" + device + "_" + button (j0_3), or a controller
// axis "axis" + device + "_" + axis (axis1_5). Devices are 0..7, buttons
// 0..31, axes 0..7. A name that matches nothing gives an action that never
// fires. A controller name whose number is negative or out of range came from
// a damaged or hand-edited settings file: it is refused with a warning, never
// narrowed into some other device. Main thread only.

#include "grellwick/core/gw_defines.h"
#include "grellwick/system/gw_input_action.h"
#include "grellwick/system/gw_key.h"

#include <array>
#include <string>
#include <string_view>

namespace Corvanix::Core::Input {

using Grellwick::Input::Key;

struct KeyNameRecord {
    Key keyCode;
    // Shown to the player.
    std::string_view shortName;
    // Stored in the settings; unique.
    std::string_view longName;
};

// One row for every key code 0 to 109.
extern const std::array<KeyNameRecord, Grellwick::Input::kKeyCount> KeyNameTable;

// The keys a capture polls, in the order they are polled.
extern const std::array<Key, 58> kKeyCaptureList;

class KeyBinder {
public:
    using InputAction = Grellwick::Game::InputAction;

    static constexpr uint8 kMaximumDevices = 8;
    static constexpr uint8 kMaximumButtons = 32;
    static constexpr uint8 kMaximumAxes = 8;
    // The change of an axis value (0..1) that counts as the player touching it.
    static constexpr float kAxisMovedThreshold = 0.1f;
    // Marks a snapshot slot of no device or axis; differs from every real value.
    static constexpr float kUnreadAxisValue = -10000.0f;

    // A new action with at most one binding; inverted matters only for an
    // axis. A refused name gives an action without a binding.
    static InputAction ActionFromName(const std::string& bindingName, bool inverted);
    // The name itself, or fallbackName when the name is refused (with a
    // warning): a damaged setting keeps its control on the default binding.
    static std::string CheckedBindingName(const std::string& bindingName, const std::string& fallbackName);
    // The short name of a key, a controller name unchanged, else "---".
    static std::string GetDisplayName(const std::string& bindingName);
    static std::string MakeButtonBindingName(uint8 device, uint8 button);
    static std::string MakeAxisBindingName(uint8 device, uint8 axis);

    // Takes a fresh snapshot of every controller's axes.
    void ReadAxes();
    // Once per frame while a binding is being chosen: true when a key of
    // kKeyCaptureList went down, a controller button went down or a
    // controller axis moved by more than kAxisMovedThreshold since the
    // snapshot; that input is then recorded. Keys win over controllers, lower
    // devices over higher ones, a device's buttons over its axes.
    bool CaptureBinding();
    // The binding name of the recorded input, or "InvalidKey".
    std::string GetBindingName() const;

    // The recorded input: a key, or a device with a button or an axis; the
    // rest hold their "none" values (Key::Invalid, 255).
    Key mKey = Key::Invalid;
    uint8 mDevice = Grellwick::InvalidByteValue;
    uint8 mButton = Grellwick::InvalidByteValue;
    uint8 mAxis = Grellwick::InvalidByteValue;
    // The last known value of axis a of device d at d x 8 + a.
    std::array<float, kMaximumDevices * kMaximumAxes> mAxisSnapshot{};

private:
    void Reset();
    bool CaptureControllerInput(uint8 device);
};

// The binder of the binding dialog.
KeyBinder& GetKeyBinder();

} // namespace Corvanix::Core::Input
