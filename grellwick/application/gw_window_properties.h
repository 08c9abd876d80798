#pragma once
// The window settings the application opens with and re-creates its window
// state from.

#include "grellwick/core/gw_defines.h"

namespace Grellwick::Application {

enum class WindowMode : int32 {
    Windowed = 0,
    // Borderless window of the given size at the screen's top-left corner.
    Borderless = 1,
    // Exclusive full screen: the display mode is changed.
    FullScreen = 2,
};

struct WindowProperties {
    uint16 width = 1280;  // client-area width in pixels
    uint16 height = 720;  // client-area height in pixels
    // Window position in screen pixels; -1 in either centres the window on
    // the screen when it opens.
    int16 x = -1;
    int16 y = -1;
    WindowMode mode = WindowMode::Windowed;
    bool verticalSync = true;
};

} // namespace Grellwick::Application
