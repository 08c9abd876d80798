#pragma once
// The process-wide keyboard and mouse state. The window layer writes it while
// it drains its events and refreshes it once per main-loop iteration; input
// code reads it. Main thread only, not locked.

#include "grellwick/system/gw_key.h"

namespace Grellwick::Input {

namespace InputState {

// The wheel reports 120 units per notch.
constexpr int kWheelDeltaPerNotch = 120;

bool IsKeyDown(Key key);
// Down now and up in the previous iteration: true for exactly one iteration.
bool IsKeyPressed(Key key);
// Up now and down in the previous iteration.
bool IsKeyReleased(Key key);

void SetKeyDown(Key key);
void SetKeyUp(Key key);
void ClearAllKeys();

// Once per main-loop iteration, before the events are drained: the current
// states become the previous ones and whole wheel notches are consumed while
// partial ones carry over.
void Refresh();

void UpdateMousePosition(int x, int y);
void AddMouseWheelDelta(int delta);
// The movement since the previous iteration; true when there was any.
bool HasMouseMoved(int& dx, int& dy);
void GetMousePosition(int& x, int& y);
int GetMouseWheelNotches();
// The last wheel movement of this iteration, in notches.
float GetMouseWheelDelta();

} // namespace InputState

// Moves the system cursor to a point in the window's client pixels.
void SetMousePosition(int x, int y);

} // namespace Grellwick::Input
