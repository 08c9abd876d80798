/*
 * Turns binding names from the settings into input actions and back, and records the next key,
 * controller button or moved axis the player touches. ParseBindingName reads a name into a
 * ParsedBindingName. ActionFromName turns that into an action, and CheckedBindingName uses it to
 * swap a refused name for a fallback. CaptureBinding polls kKeyCaptureList and then each device,
 * comparing axes with the snapshot that ReadAxes fills. GetBindingName turns the recorded input
 * into a name that ParseBindingName reads back, and all capture state lives in the one binder from
 * GetKeyBinder.
 */
#include "source/core/input/key_binder.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/system/gw_input_device_manager.h"
#include "grellwick/system/gw_input_state.h"
#include "source/core/log_line.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Corvanix::Core::Input {

using Grellwick::System::InputDeviceManager;
using Vellmara::LogLine;
namespace InputState = Grellwick::Input::InputState;

// Each key has one row pairing the short name shown to the player with the long name stored in the
// settings. Lookups in both directions scan the table from the start, so the first row with a
// matching field wins.
constexpr std::array<KeyNameRecord, Grellwick::Input::kKeyCount> KeyNameTable = {{
    {Key::Key0, "0", "0"}, {Key::Key1, "1", "1"}, {Key::Key2, "2", "2"}, {Key::Key3, "3", "3"},
    {Key::Key4, "4", "4"}, {Key::Key5, "5", "5"}, {Key::Key6, "6", "6"}, {Key::Key7, "7", "7"},
    {Key::Key8, "8", "8"}, {Key::Key9, "9", "9"},
    {Key::Numpad0, "NP0", "Numpad0"}, {Key::Numpad1, "NP1", "Numpad1"}, {Key::Numpad2, "NP2", "Numpad2"},
    {Key::Numpad3, "NP3", "Numpad3"}, {Key::Numpad4, "NP4", "Numpad4"}, {Key::Numpad5, "NP5", "Numpad5"},
    {Key::Numpad6, "NP6", "Numpad6"}, {Key::Numpad7, "NP7", "Numpad7"}, {Key::Numpad8, "NP8", "Numpad8"},
    {Key::Numpad9, "NP9", "Numpad9"},
    {Key::NumpadDivide, "NP/", "NumpadDivide"}, {Key::NumpadMultiply, "NP*", "NumpadMultiply"},
    {Key::NumpadSubtract, "NP-", "NumpadSubtract"}, {Key::NumpadAdd, "NP+", "NumpadAdd"},
    {Key::NumpadEnter, "NPEnter", "NumpadEnter"}, {Key::NumpadPeriod, "NP.", "NumpadPeriod"},
    {Key::A, "A", "A"}, {Key::B, "B", "B"}, {Key::C, "C", "C"}, {Key::D, "D", "D"}, {Key::E, "E", "E"},
    {Key::F, "F", "F"}, {Key::G, "G", "G"}, {Key::H, "H", "H"}, {Key::I, "I", "I"}, {Key::J, "J", "J"},
    {Key::K, "K", "K"}, {Key::L, "L", "L"}, {Key::M, "M", "M"}, {Key::N, "N", "N"}, {Key::O, "O", "O"},
    {Key::P, "P", "P"}, {Key::Q, "Q", "Q"}, {Key::R, "R", "R"}, {Key::S, "S", "S"}, {Key::T, "T", "T"},
    {Key::U, "U", "U"}, {Key::V, "V", "V"}, {Key::W, "W", "W"}, {Key::X, "X", "X"}, {Key::Y, "Y", "Y"},
    {Key::Z, "Z", "Z"},
    {Key::F1, "F1", "F1"}, {Key::F2, "F2", "F2"}, {Key::F3, "F3", "F3"}, {Key::F4, "F4", "F4"},
    {Key::F5, "F5", "F5"}, {Key::F6, "F6", "F6"}, {Key::F7, "F7", "F7"}, {Key::F8, "F8", "F8"},
    {Key::F9, "F9", "F9"}, {Key::F10, "F10", "F10"}, {Key::F11, "F11", "F11"}, {Key::F12, "F12", "F12"},
    {Key::UpArrow, "Up", "UpArrow"}, {Key::DownArrow, "Down", "DownArrow"},
    {Key::LeftArrow, "Left", "LeftArrow"}, {Key::RightArrow, "Right", "RightArrow"},
    {Key::Space, "Space", "Space"}, {Key::Backspace, "Backspace", "Backspace"}, {Key::Escape, "Esc", "Escape"},
    {Key::Enter, "Enter", "Enter"}, {Key::Tab, "Tab", "Tab"}, {Key::Insert, "Insert", "Insert"},
    {Key::Delete, "Delete", "Delete"}, {Key::PageUp, "PageUp", "PageUp"}, {Key::PageDown, "PageDown", "PageDown"},
    {Key::Home, "Home", "Home"}, {Key::End, "End", "End"},
    {Key::LeftShift, "LeftShift", "LeftShift"}, {Key::RightShift, "RightShift", "RightShift"},
    {Key::Shift, "Shift", "Shift"}, {Key::LeftControl, "LeftControl", "LeftControl"},
    {Key::RightControl, "RightControl", "RightControl"}, {Key::Control, "Control", "Control"},
    {Key::LeftAlt, "LeftAlt", "LeftAlt"}, {Key::RightAlt, "RightAlt", "RightAlt"}, {Key::Alt, "Alt", "Alt"},
    {Key::CapsLock, "CapsLock", "CapsLock"}, {Key::CapsLockModifier, "CapsLockModifier", "CapsLockModifier"},
    {Key::NumberLock, "NumLock", "NumberLock"},
    {Key::NumberLockModifier, "NumLockModifier", "NumberLockModifier"},
    {Key::ScrollLock, "ScrollLock", "ScrollLock"},
    {Key::ScrollLockModifier, "ScrollLockModifier", "ScrollLockModifier"},
    {Key::PrintScreen, "PrintScreen", "PrintScreen"}, {Key::Pause, "Pause", "Pause"},
    {Key::Tilde, "~", "Tilde"}, {Key::Comma, ",", "Comma"}, {Key::Period, ".", "Period"},
    {Key::Slash, "/", "Slash"}, {Key::Backslash, "\\", "Backslash"}, {Key::Minus, "-", "Minus"},
    {Key::Plus, "+", "Plus"}, {Key::Colon, ":", "Colon"}, {Key::LeftBracket, "[", "LeftBracket"},
    {Key::RightBracket, "]", "RightBracket"}, {Key::Quote, "'", "Quote"},
    {Key::LeftMouse, "LMB", "LeftMouse"}, {Key::RightMouse, "RMB", "RightMouse"}, {Key::Mouse3, "Mouse3", "Mouse3"},
}};

// The order here is the capture priority: when several of these keys are down in one frame, the
// first listed is recorded, so letters beat digits and digits beat the numpad. Modifiers, function
// keys and mouse buttons are not polled, so a capture never records them.
constexpr std::array<Key, 58> kKeyCaptureList = {
    Key::A, Key::B, Key::C, Key::D, Key::E, Key::F, Key::G, Key::H, Key::I, Key::J, Key::K, Key::L, Key::M,
    Key::N, Key::O, Key::P, Key::Q, Key::R, Key::S, Key::T, Key::U, Key::V, Key::W, Key::X, Key::Y, Key::Z,
    Key::Key1, Key::Key2, Key::Key3, Key::Key4, Key::Key5, Key::Key6, Key::Key7, Key::Key8, Key::Key9, Key::Key0,
    Key::Numpad1, Key::Numpad2, Key::Numpad3, Key::Numpad4, Key::Numpad5, Key::Numpad6, Key::Numpad7,
    Key::Numpad8, Key::Numpad9, Key::Numpad0,
    Key::LeftArrow, Key::RightArrow, Key::UpArrow, Key::DownArrow, Key::Space, Key::Comma, Key::Period,
    Key::Slash, Key::Colon, Key::Quote, Key::LeftBracket, Key::RightBracket,
};

namespace {

// What a binding name stands for.
struct ParsedBindingName {
    // Nothing is a name that fits no form; it gives an unbound action without a warning. Refused
    // is a controller form whose numbers are out of range, and it is warned about.
    enum class Kind { Nothing, Key, ControllerButton, ControllerAxis, Refused };

    Kind kind = Kind::Nothing;
    // Set only for Kind::Key.
    Key key = Key::Invalid;
    // Set only for the two controller kinds, as is number.
    uint8 device = 0;
    // The button or the axis.
    uint8 number = 0;
    // Why a refused name was refused.
    std::string problem;
};

// Exact, case-sensitive match on the long name; a short name such as "NP0" is not found here.
const KeyNameRecord* FindByLongName(const std::string& name)
{
    const auto found = std::find_if(KeyNameTable.begin(), KeyNameTable.end(),
                                     [&name](const KeyNameRecord& record) { return record.longName == name; });
    return found != KeyNameTable.end() ? &*found : nullptr;
}

// The decimal number at index, read up to the first character that is not a
// digit; no digits read as 0. A minus sign or a number of more than three
// digits answers nothing: no device, button or axis has such a number.
std::optional<int> ReadNumber(const std::string& text, size_t index)
{
    // A sign where a number is expected is refused outright rather than read as no digits, which
    // would give device or button 0.
    if (index < text.size() && text[index] == '-') {
        return std::nullopt;
    }
    int number = 0;
    // The check comes before a fourth digit is added, so "999" reads as 999 and is then refused by
    // the range check, while "1000" gives nothing. The cap also keeps number far from int
    // overflow.
    for (size_t digits = 0; index < text.size() && text[index] >= '0' && text[index] <= '9'; ++index, ++digits) {
        if (digits == 3) {
            return std::nullopt;
        }
        number = number * 10 + (text[index] - '0');
    }
    // Stopping at the first non-digit lets a device number end at the "_": reading "j3_12" from
    // index 1 gives 3.
    return number;
}

// Reads the number at index into field, or tells why it cannot be one.
bool ReadIndex(const std::string& name, size_t index, const char* what, int count, uint8& field, std::string& problem)
{
    // A missing number and one too large end in the same message; with 8 devices it reads "its
    // device number is not one of 0 to 7".
    const std::optional<int> number = ReadNumber(name, index);
    if (!number || *number >= count) {
        problem = std::string("its ") + what + " number is not one of 0 to " + std::to_string(count - 1);
        return false;
    }
    // The range check above keeps the value within uint8, since every count here is at most 32.
    field = static_cast<uint8>(*number);
    return true;
}

// A controller name: the device number at deviceIndex, the button or axis
// number at numberIndex.
ParsedBindingName ParseControllerName(const std::string& name, ParsedBindingName::Kind kind, size_t deviceIndex,
                                      size_t numberIndex)
{
    const bool isAxis = kind == ParsedBindingName::Kind::ControllerAxis;
    ParsedBindingName parsed;
    parsed.kind = kind;
    // The device is read first and the second read is skipped when it fails, so problem names only
    // the first bad number. For "j9_1" device 9 is refused; for "axis2_8" axis 8 is refused
    // against 8 axes.
    if (!ReadIndex(name, deviceIndex, "device", KeyBinder::kMaximumDevices, parsed.device, parsed.problem) ||
        !ReadIndex(name, numberIndex, isAxis ? "axis" : "button",
                   isAxis ? KeyBinder::kMaximumAxes : KeyBinder::kMaximumButtons, parsed.number, parsed.problem)) {
        parsed.kind = ParsedBindingName::Kind::Refused;
    }
    return parsed;
}

ParsedBindingName ParseBindingName(const std::string& name)
{
    // Key names are tried first, so a row of the table always wins over the controller forms.
    if (const KeyNameRecord* record = FindByLongName(name)) {
        ParsedBindingName parsed;
        parsed.kind = ParsedBindingName::Kind::Key;
        parsed.key = record->keyCode;
        return parsed;
    }
    // The length check makes sure both number positions exist: "axis1_5" has 7 characters, the
    // device at index 4 and the axis at index 6. A two-digit device such as "axis12_3" reads as 12
    // and is refused.
    if (name.starts_with("axis") && name.size() > 6) {
        return ParseControllerName(name, ParsedBindingName::Kind::ControllerAxis, 4, 6);
    }
    // Same for buttons: "j0_31" reads device 0 at index 1 and button 31 at index 3.
    if (name.starts_with("j") && name.size() > 3) {
        return ParseControllerName(name, ParsedBindingName::Kind::ControllerButton, 1, 3);
    }
    // A default ParsedBindingName has Kind::Nothing.
    return {};
}

void LogControllerBinding(const std::string& name, const ParsedBindingName& parsed, const char* what)
{
    LogLine("Gameplay", Vellmara::kLogDebug,
            "Action from name: " + name + " is dev " + std::to_string(parsed.device) + " with " + what + " " +
                std::to_string(parsed.number));
}

Grellwick::Game::InputAction ActionFromParsedName(const std::string& name, const ParsedBindingName& parsed,
                                                  bool inverted)
{
    Grellwick::Game::InputAction action;
    // Only the three usable kinds add a binding; Nothing and Refused fall to the default case and
    // the action comes back with none.
    switch (parsed.kind) {
    case ParsedBindingName::Kind::Key:
        action.AddKeyBinding(parsed.key);
        break;
    case ParsedBindingName::Kind::ControllerButton:
        LogControllerBinding(name, parsed, "button");
        action.AddControllerButtonBinding(parsed.device, parsed.number);
        break;
    case ParsedBindingName::Kind::ControllerAxis:
        LogControllerBinding(name, parsed, "axis");
        // inverted reaches only the axis binding; key and button bindings ignore it.
        action.AddControllerAxisBinding(parsed.device, parsed.number, inverted);
        break;
    default:
        break;
    }
    return action;
}

void WarnRefused(const std::string& name, const ParsedBindingName& parsed, const std::string& replacement)
{
    LogLine("Gameplay", Vellmara::kLogWarning,
            "Warning: The binding name \"" + name + "\" is refused: " + parsed.problem + ". " + replacement);
}

} // namespace

// A refused name is warned about here, then still goes through ActionFromParsedName, which gives
// it no binding.
KeyBinder::InputAction KeyBinder::ActionFromName(const std::string& bindingName, bool inverted)
{
    const ParsedBindingName parsed = ParseBindingName(bindingName);
    if (parsed.kind == ParsedBindingName::Kind::Refused) {
        WarnRefused(bindingName, parsed, "The control has no binding.");
    }
    return ActionFromParsedName(bindingName, parsed, inverted);
}

// A name of Kind::Nothing comes back unchanged with no warning; only refused controller forms are
// replaced, and fallbackName itself is not checked.
std::string KeyBinder::CheckedBindingName(const std::string& bindingName, const std::string& fallbackName)
{
    const ParsedBindingName parsed = ParseBindingName(bindingName);
    if (parsed.kind == ParsedBindingName::Kind::Refused) {
        WarnRefused(bindingName, parsed, "The binding \"" + fallbackName + "\" is used instead.");
        return fallbackName;
    }
    return bindingName;
}

std::string KeyBinder::GetDisplayName(const std::string& bindingName)
{
    // A key name maps to its short form, e.g. "NumpadDivide" to "NP/".
    if (const KeyNameRecord* record = FindByLongName(bindingName)) {
        return std::string(record->shortName);
    }
    // Any text starting with "j" or "axis" is shown as written, whether or not it parses.
    if (bindingName.starts_with("j") || bindingName.starts_with("axis")) {
        return bindingName;
    }
    return "---";
}

// The inverse of the "j" form ParseBindingName reads: device 1 and button 4 give "j1_4".
std::string KeyBinder::MakeButtonBindingName(uint8 device, uint8 button)
{
    return "j" + std::to_string(device) + "_" + std::to_string(button);
}

std::string KeyBinder::MakeAxisBindingName(uint8 device, uint8 axis)
{
    return "axis" + std::to_string(device) + "_" + std::to_string(axis);
}

void KeyBinder::ReadAxes()
{
    // Every slot is first marked unread, so axes a device does not report keep the marker, and any
    // later real value differs from it by far more than kAxisMovedThreshold.
    mAxisSnapshot.fill(kUnreadAxisValue);
    for (uint8 device = 0; device < kMaximumDevices; ++device) {
        const uint8 count = InputDeviceManager::GetAxisCount(device);
        // More axes than the snapshot holds are reported as an error; the loop below still reads
        // only the first kMaximumAxes.
        if (count > kMaximumAxes) {
            Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
                                                 "KeyBinder is hardcoded to a maximum of 8 axes at present time.");
        }
        for (uint8 axis = 0; axis < std::min(count, kMaximumAxes); ++axis) {
            // Slot layout: device 2, axis 3 lands at 2 x 8 + 3 = 19.
            mAxisSnapshot[device * kMaximumAxes + axis] = InputDeviceManager::GetAxisValue(device, axis, 0);
        }
    }
}

bool KeyBinder::CaptureBinding()
{
    // Clearing first makes the record hold only the input found in this call, or nothing when it
    // returns false.
    Reset();
    for (const Key key : kKeyCaptureList) {
        if (InputState::IsKeyPressed(key)) {
            mKey = key;
            return true;
        }
    }
    // Devices are tried from 0 upward, and the first with input ends the search.
    for (uint8 device = 0; device < kMaximumDevices; ++device) {
        if (CaptureControllerInput(device)) {
            return true;
        }
    }
    return false;
}

bool KeyBinder::CaptureControllerInput(uint8 device)
{
    // Buttons are polled before axes, so a button held while an axis moves is what gets recorded.
    for (uint8 button = 0; button < InputDeviceManager::GetButtonCount(device); ++button) {
        if (InputDeviceManager::IsButtonPressed(device, button)) {
            Grellwick::Core::Logger& logger = Grellwick::Core::Logger::Instance();
            logger.BeginEntry();
            logger << "You pressed a controller button: Device " << device << ", Button " << button;
            logger.EndEntry();
            mDevice = device;
            mButton = button;
            return true;
        }
    }
    // Capped as in ReadAxes, so the index stays inside this device's eight snapshot slots.
    const uint8 axes = std::min(InputDeviceManager::GetAxisCount(device), kMaximumAxes);
    for (uint8 axis = 0; axis < axes; ++axis) {
        const float value = InputDeviceManager::GetAxisValue(device, axis, 0);
        // The comparison is with the snapshot, not with the previous frame, so a slow drift is
        // caught once it adds up past the threshold. Without a ReadAxes beforehand the slots hold
        // 0, and a centred axis at 0.5 already counts as moved.
        if (std::fabs(mAxisSnapshot[device * kMaximumAxes + axis] - value) > kAxisMovedThreshold) {
            // The snapshot is retaken at once, so the axis resting at its new place is not
            // captured again on the next call.
            ReadAxes();
            mDevice = device;
            mAxis = axis;
            return true;
        }
    }
    return false;
}

std::string KeyBinder::GetBindingName() const
{
    // With no key the record is a controller input; the button form is checked before the axis
    // form.
    if (mKey == Key::Invalid) {
        if (mDevice != Grellwick::InvalidByteValue && mButton != Grellwick::InvalidByteValue) {
            return MakeButtonBindingName(mDevice, mButton);
        }
        if (mDevice != Grellwick::InvalidByteValue && mAxis != Grellwick::InvalidByteValue) {
            return MakeAxisBindingName(mDevice, mAxis);
        }
        // Also what a fresh or reset binder gives.
        return "InvalidKey";
    }
    const auto found = std::find_if(KeyNameTable.begin(), KeyNameTable.end(),
                                    [this](const KeyNameRecord& record) { return record.keyCode == mKey; });
    // A recorded key missing from the table gives "InvalidKey", the same as no input.
    return found != KeyNameTable.end() ? std::string(found->longName) : "InvalidKey";
}

void KeyBinder::Reset()
{
    mKey = Key::Invalid;
    mDevice = Grellwick::InvalidByteValue;
    mButton = Grellwick::InvalidByteValue;
    mAxis = Grellwick::InvalidByteValue;
}

KeyBinder& GetKeyBinder()
{
    // Constructed on the first call and shared by every caller until the program ends.
    static KeyBinder keyBinder;
    return keyBinder;
}

} // namespace Corvanix::Core::Input
