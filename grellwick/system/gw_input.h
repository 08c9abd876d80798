#pragma once
// The keyboard and mouse fronts of game code, reading the process-wide
// keyboard and mouse state.

#include "grellwick/math/gw_vector.h"
#include "grellwick/system/gw_input_state.h"

namespace Grellwick::Input {

bool IsKeyDown(Key key);
// Down now and up in the previous main-loop iteration.
bool IsKeyPressed(Key key);
// The cursor in client pixels.
Math::Vector2 GetMousePosition();
// Moves the cursor to the nearest whole client pixel (halves away from zero).
void SetMousePosition(const Math::Vector2& position);

} // namespace Grellwick::Input
