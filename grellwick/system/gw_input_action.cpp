/*
 * Keeps a registry of every live InputAction's heap record and refreshes all of them in the
 * simulate or the update pass. Each pass shifts the slot's down history by one bit, then walks the
 * bindings in order. A digital binding that is down, or an axis that moved past the threshold,
 * becomes the driving binding. Only the driving binding writes the slot's value through the
 * action's converter. Queries read the slot named by currentSlot, which each pass sets to its own
 * slot.
 */
#include "grellwick/system/gw_input_action.h"

#include "grellwick/system/gw_input_device_manager.h"
#include "grellwick/system/gw_input_state.h"

#include <algorithm>
#include <cmath>

namespace Grellwick::gwImplementation {

// The converter of every action that has none of its own.
class StoopidDefaultConverter : public Game::InputSignalConverterInterface {
public:
    // The constexpr constructor lets theDefaultConverter be constinit, so it is ready before any
    // static InputAction's constructor points at it.
    constexpr StoopidDefaultConverter() = default;

    // Ignores the time: a down key gives 1.0 and an up key gives 0.0.
    float ConvertDigitalSignal(bool isDown, float) override { return isDown ? 1.0f : 0.0f; }
    // The comparison is strict, so a value of exactly 0.5 is not down.
    bool IsAnalogSignalDown(float value, float) override { return value > 0.5f; }
    float ConvertAnalogSignal(float value, float) override { return value; }
};

namespace {

constinit StoopidDefaultConverter theDefaultConverter;

// Axis movements up to this size are noise, not a change of driver.
constexpr float sAxisMovementThreshold = 0.00001f;

// Every live action's record, visited once per pass.
std::vector<Game::InputAction::Record*>& TheActionRegistry()
{
    // A function-local static exists by the time its first caller runs, even when that caller is a
    // static InputAction in another translation unit.
    static std::vector<Game::InputAction::Record*> registry;
    return registry;
}

Game::InputAction::Record* Register(Game::InputAction::Record* record)
{
    TheActionRegistry().push_back(record);
    return record;
}

// The last entry takes the place of the removed one.
void Unregister(Game::InputAction::Record* record)
{
    std::vector<Game::InputAction::Record*>& registry = TheActionRegistry();
    const auto found = std::find(registry.begin(), registry.end(), record);
    // A record that is not found leaves the registry unchanged. Order is not kept, which is
    // harmless because each record is updated on its own.
    if (found != registry.end()) {
        *found = registry.back();
        registry.pop_back();
    }
}

void UpdateDigitalBinding(Game::InputAction::Record& record, size_t index, size_t slot, float time)
{
    const Game::InputBinding& binding = record.bindings[index];
    const bool down = binding.kind == Game::InputBinding::KeyKind
                          ? Input::InputState::IsKeyDown(binding.key)
                          : System::InputDeviceManager::IsButtonDown(binding.device, binding.button);
    // Any down key or button sets bit 0, even when it is not the driving binding. With two down
    // bindings, the later one in order ends up driving.
    if (down) {
        record.drivingBinding = index;
        record.downBits[slot] |= 1;
    }
    // A driving binding that was released still writes its value, so the default converter gives 0
    // until another binding takes over.
    if (record.drivingBinding == index) {
        record.values[slot] = record.converter->ConvertDigitalSignal(down, time);
    }
}

void UpdateAxisBinding(Game::InputAction::Record& record, size_t index, size_t slot, float time)
{
    Game::InputBinding& binding = record.bindings[index];
    float value = System::InputDeviceManager::GetAxisValue(binding.device, binding.axis, 0);
    if (binding.inverted) {
        value = record.converter->InvertAnalogSignal(value);
    }
    // Written as "not within" so that a NaN counts as a movement.
    if (!(std::fabs(binding.lastAxisValue - value) <= sAxisMovementThreshold)) {
        record.drivingBinding = index;
    }
    // Stored on every pass, whether or not this binding drives.
    binding.lastAxisValue = value;
    if (record.drivingBinding == index) {
        // Unlike keys, an axis sets the down bit only while it is the driving binding.
        if (record.converter->IsAnalogSignalDown(value, time)) {
            record.downBits[slot] |= 1;
        }
        record.values[slot] = record.converter->ConvertAnalogSignal(value, time);
    }
}

void UpdateAction(Game::InputAction::Record& record, size_t slot, float time)
{
    record.currentSlot = slot;
    // Moves bit 0 to bit 1 and clears bit 0 for this pass; the uint8 cast drops bits that move
    // past bit 7. For example, 0b01 becomes 0b10, and a down binding then makes it 0b11: down, but
    // not pressed.
    record.downBits[slot] = static_cast<uint8>(record.downBits[slot] << 1);
    for (size_t index = 0; index < record.bindings.size(); ++index) {
        switch (record.bindings[index].kind) {
        case Game::InputBinding::KeyKind:
        case Game::InputBinding::ControllerButtonKind:
            UpdateDigitalBinding(record, index, slot, time);
            break;
        case Game::InputBinding::ControllerAxisKind:
            UpdateAxisBinding(record, index, slot, time);
            break;
        // Bindings of any other kind are skipped.
        default:
            break;
        }
    }
}

void UpdateAll(size_t slot, float time)
{
    for (Game::InputAction::Record* record : TheActionRegistry()) {
        UpdateAction(*record, slot, time);
    }
}

constexpr size_t sSimulateSlot = 0;
constexpr size_t sUpdateSlot = 1;

// Set while the per-frame pass runs; main thread only, like every pass.
bool sIsUpdatingForFrame = false;

} // namespace
} // namespace Grellwick::gwImplementation

namespace Grellwick::Game {

using gwImplementation::Register;
using gwImplementation::Unregister;

// Allocates and registers the record in the initializer. The body then replaces the record's null
// converter with the default one.
InputAction::InputAction() : mRecord(Register(new Record()))
{
    mRecord->converter = &gwImplementation::theDefaultConverter;
}

InputAction::InputAction(Input::Key key) : InputAction()
{
    AddKeyBinding(key);
}

// The copy also takes the other action's converter pointer, driving binding, down history and
// values.
InputAction::InputAction(const InputAction& other) : mRecord(Register(new Record(*other.mRecord))) {}

InputAction& InputAction::operator=(const InputAction& other)
{
    *mRecord = *other.mRecord;
    return *this;
}

InputAction::~InputAction()
{
    // Unregistering before the delete keeps a dangling pointer out of the registry.
    Unregister(mRecord);
    delete mRecord;
}

void InputAction::AddKeyBinding(Input::Key key)
{
    InputBinding binding;
    binding.kind = InputBinding::KeyKind;
    binding.key = key;
    mRecord->bindings.push_back(binding);
}

void InputAction::AddControllerButtonBinding(uint8 device, uint8 button)
{
    InputBinding binding;
    binding.kind = InputBinding::ControllerButtonKind;
    binding.device = device;
    binding.button = button;
    mRecord->bindings.push_back(binding);
}

void InputAction::AddControllerAxisBinding(uint8 device, uint8 axis, bool inverted)
{
    InputBinding binding;
    binding.kind = InputBinding::ControllerAxisKind;
    binding.device = device;
    binding.axis = axis;
    binding.inverted = inverted;
    // The raw value, not inverted: an inverted axis at rest is seen as moved in
    // the first pass and starts out driving.
    binding.lastAxisValue = System::InputDeviceManager::GetAxisValue(device, axis, 0);
    mRecord->bindings.push_back(binding);
}

void InputAction::SetSignalConverter(InputSignalConverterInterface* converter)
{
    // Null falls back to the default converter, so the converter pointer is never null.
    mRecord->converter = converter != nullptr ? converter : &gwImplementation::theDefaultConverter;
}

bool InputAction::IsDown() const
{
    return (mRecord->downBits[mRecord->currentSlot] & 1) != 0;
}

bool InputAction::IsPressed() const
{
    // Bits 0 and 1 equal to 01 mean down now and up in the previous pass of this slot.
    return (mRecord->downBits[mRecord->currentSlot] & 3) == 1;
}

bool InputAction::IsReleased() const
{
    // Bits 0 and 1 equal to 10 mean up now and down in the previous pass.
    return (mRecord->downBits[mRecord->currentSlot] & 3) == 2;
}

float InputAction::GetValue() const
{
    return mRecord->values[mRecord->currentSlot];
}

void InputAction::UpdateAllForSimulate(float stepTime)
{
    gwImplementation::UpdateAll(gwImplementation::sSimulateSlot, stepTime);
}

void InputAction::UpdateAllForUpdate(float deltaTime)
{
    // The flag is true only for the span of this pass, which is what IsUpdatingForFrame reports.
    gwImplementation::sIsUpdatingForFrame = true;
    gwImplementation::UpdateAll(gwImplementation::sUpdateSlot, deltaTime);
    gwImplementation::sIsUpdatingForFrame = false;
}

bool InputAction::IsUpdatingForFrame() { return gwImplementation::sIsUpdatingForFrame; }

} // namespace Grellwick::Game
