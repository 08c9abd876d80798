#pragma once
// Input actions: named controls of the game (throttle, shift up, reset) bound
// to any mix of keyboard or mouse keys, controller buttons and controller
// axes. Every live action is re-read from the raw input twice a frame: before
// each fixed simulation step (the simulate slot) and before the scene's
// per-frame update (the update slot), and queries answer from the slot written
// last. A signal converter turns raw signals into the action's value. Main
// thread only.

#include "grellwick/core/gw_defines.h"
#include "grellwick/system/gw_key.h"

#include <array>
#include <vector>

namespace Grellwick::Game {

// Turns digital and analog signals into values, normally 0..1. Axis values
// handed to it are 0..1 (inverted first where the binding asks); deltaTime is
// the time of the pass in seconds.
class InputSignalConverterInterface {
public:
    constexpr InputSignalConverterInterface() = default;
    virtual ~InputSignalConverterInterface() = default;

    virtual float ConvertDigitalSignal(bool isDown, float deltaTime) = 0;
    virtual bool IsAnalogSignalDown(float value, float deltaTime) = 0;
    virtual float ConvertAnalogSignal(float value, float deltaTime) = 0;
    virtual float InvertAnalogSignal(float value) { return 1.0f - value; }
};

struct InputBinding {
    enum Kind : int32 { KeyKind = 0, ControllerButtonKind = 1, ControllerAxisKind = 2 };

    int32 kind = KeyKind;
    Input::Key key = Input::Key::Invalid;
    uint8 device = InvalidByteValue;
    uint8 button = InvalidByteValue;
    uint8 axis = InvalidByteValue;
    // Axis bindings: the value seen in the latest pass, after inversion.
    float lastAxisValue = 0.0f;
    bool inverted = false;
};

class InputAction {
public:
    InputAction();
    explicit InputAction(Input::Key key);
    // A separate action with a copy of every field, registered on its own.
    InputAction(const InputAction& other);
    // Copies every field; the registration stays as it is.
    InputAction& operator=(const InputAction& other);
    ~InputAction();

    void AddKeyBinding(Input::Key key);
    void AddControllerButtonBinding(uint8 device, uint8 button);
    // The axis value at the moment of binding is its first "latest" value.
    void AddControllerAxisBinding(uint8 device, uint8 axis, bool inverted);
    // Not owned: the converter must outlive the action, or be replaced first.
    // Null restores the default converter (1/0 for keys, axes as they are,
    // down above 0.5).
    void SetSignalConverter(InputSignalConverterInterface* converter);

    bool IsDown() const;
    // Down in this pass and not in the previous pass of the same slot.
    bool IsPressed() const;
    bool IsReleased() const;
    float GetValue() const;

    // Before each fixed simulation step, with the step time in seconds.
    static void UpdateAllForSimulate(float stepTime);
    // Once per frame before the scene's update, with the frame time in seconds.
    static void UpdateAllForUpdate(float deltaTime);
    // True while UpdateAllForUpdate runs. A converter with state of its own (a
    // ramp) leaves it alone in the per-frame pass, so that it moves with the
    // fixed steps whatever the frame rate.
    static bool IsUpdatingForFrame();

    struct Record {
        std::vector<InputBinding> bindings;
        // The binding that writes the value: the last one in order that was
        // down or moved in a pass; it keeps driving while no other one is.
        size_t drivingBinding = 0;
        InputSignalConverterInterface* converter = nullptr;
        // Per slot: bit 0 down in the latest pass, bit 1 down in the one before.
        std::array<uint8, 2> downBits{};
        std::array<float, 2> values{};
        size_t currentSlot = 0;
    };

private:
    Record* mRecord;
};

} // namespace Grellwick::Game
