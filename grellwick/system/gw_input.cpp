/*
 * Passes key queries straight to InputState and converts mouse positions between InputState's
 * whole pixels and floating-point vectors.
 */
#include "grellwick/system/gw_input.h"

#include <cmath>

namespace Grellwick::Input {

bool IsKeyDown(Key key)
{
    return InputState::IsKeyDown(key);
}

bool IsKeyPressed(Key key)
{
    return InputState::IsKeyPressed(key);
}

Math::Vector2 GetMousePosition()
{
    int x = 0;
    int y = 0;
    InputState::GetMousePosition(x, y);
    return Math::Vector2{static_cast<float>(x), static_cast<float>(y)};
}

void SetMousePosition(const Math::Vector2& position)
{
    // Two int arguments select another SetMousePosition overload, not this one, so the call does
    // not recurse.
    SetMousePosition(static_cast<int>(std::lround(position.x)), static_cast<int>(std::lround(position.y)));
}

} // namespace Grellwick::Input
