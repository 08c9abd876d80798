#pragma once
// SDL key codes to the framework's keys. Keys follow the keyboard layout,
// as the system's virtual keys do; Enter and numeric-pad Enter are separate
// SDL keys, so both map directly.

#include "grellwick/system/gw_key.h"

#include <SDL.h>

namespace Grellwick::gwImplementation {

// Key::Invalid for keys the framework does not know.
Input::Key KeyFromSDLKeycode(SDL_Keycode keycode);

} // namespace Grellwick::gwImplementation
