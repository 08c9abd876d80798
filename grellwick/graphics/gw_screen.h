#pragma once
// The window's client size as the 2D graphics see it. The window layer's
// resize hook stores it; 2D code places things relative to it.

#include "grellwick/core/gw_defines.h"
#include "grellwick/math/gw_vector.h"

namespace Grellwick::Graphics {

// Unsigned 16-bit pixel size or coordinate of 2D graphics.
using PixelSpace = uint16;

PixelSpace ScreenWidth();
PixelSpace ScreenHeight();
// (width x 0.5, height x 0.5).
Math::Vector2 ScreenCenter();
float ScreenAspectRatio();

} // namespace Grellwick::Graphics

namespace Grellwick::gwImplementation {

// Called by the window layer only.
void SetScreenSize(uint16 width, uint16 height);

} // namespace Grellwick::gwImplementation
