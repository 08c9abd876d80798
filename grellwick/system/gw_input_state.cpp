/*
 * Holds one process-wide record of keys, mouse position and wheel movement behind a function-local
 * static. Setters write the current values while events are drained. Refresh copies them into the
 * previous slots, so the pressed, released and moved queries compare this iteration with the one
 * before.
 */
#include "grellwick/system/gw_input_state.h"

#include "grellwick/core/gw_error.h"

#include <array>

namespace Grellwick::Input::InputState {

namespace {

struct State {
    // One byte per key value below kKeyCount, nonzero meaning down; previous is the copy of
    // current made by the last Refresh.
    std::array<uint8, kKeyCount> current{};
    std::array<uint8, kKeyCount> previous{};
    int mouseX = 0;
    int mouseY = 0;
    int previousMouseX = 0;
    int previousMouseY = 0;
    // wheelDelta holds only the latest wheel report and is zeroed by each Refresh, while
    // wheelAccumulator sums every report and keeps the partial-notch remainder across Refresh.
    int wheelDelta = 0;
    int wheelAccumulator = 0;
    bool firstRefresh = true;
};

State& TheState()
{
    static State state;
    return state;
}

// Rejects negatives and Key::Invalid itself, since kKeyCount equals its value.
bool IsRealKey(Key key) { return static_cast<int32>(key) >= 0 && static_cast<int32>(key) < kKeyCount; }

// Queries of the "no key" value answer "up" without a report: bindings hold it
// as their empty value.
bool Current(Key key) { return IsRealKey(key) && TheState().current[static_cast<size_t>(key)] != 0; }
bool Previous(Key key) { return IsRealKey(key) && TheState().previous[static_cast<size_t>(key)] != 0; }

void SetKeyState(Key key, uint8 down)
{
    if (!IsRealKey(key)) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected a keyboard or mouse key, got key value %d.",
                                  static_cast<int>(key));
        return;
    }
    TheState().current[static_cast<size_t>(key)] = down;
}

} // namespace

bool IsKeyDown(Key key) { return Current(key); }
bool IsKeyPressed(Key key) { return Current(key) && !Previous(key); }
bool IsKeyReleased(Key key) { return !Current(key) && Previous(key); }

void SetKeyDown(Key key) { SetKeyState(key, 1); }
void SetKeyUp(Key key) { SetKeyState(key, 0); }

void ClearAllKeys()
{
    TheState().current.fill(0);
    TheState().previous.fill(0);
}

void Refresh()
{
    State& state = TheState();
    // The first Refresh wipes both arrays, so keys set before it never show as pressed.
    if (state.firstRefresh) {
        state.firstRefresh = false;
        ClearAllKeys();
    }
    state.previous = state.current;
    state.previousMouseX = state.mouseX;
    state.previousMouseY = state.mouseY;
    state.wheelDelta = 0;
    // C++ remainder keeps the sign of the accumulator, so a partial notch in
    // either direction carries into the next iteration.
    state.wheelAccumulator %= kWheelDeltaPerNotch;
}

void UpdateMousePosition(int x, int y)
{
    TheState().mouseX = x;
    TheState().mouseY = y;
}

void AddMouseWheelDelta(int delta)
{
    TheState().wheelAccumulator += delta;
    TheState().wheelDelta = delta;
}

bool HasMouseMoved(int& dx, int& dy)
{
    const State& state = TheState();
    dx = state.mouseX - state.previousMouseX;
    dy = state.mouseY - state.previousMouseY;
    return dx != 0 || dy != 0;
}

void GetMousePosition(int& x, int& y)
{
    x = TheState().mouseX;
    y = TheState().mouseY;
}

// Division truncates toward zero: an accumulator of 250 gives 2 notches and -250 gives -2, and the
// next Refresh leaves 10 or -10.
int GetMouseWheelNotches() { return TheState().wheelAccumulator / kWheelDeltaPerNotch; }

// A last report of 60 gives 0.5; zero after Refresh until another report arrives.
float GetMouseWheelDelta() { return static_cast<float>(TheState().wheelDelta) / static_cast<float>(kWheelDeltaPerNotch); }

} // namespace Grellwick::Input::InputState
