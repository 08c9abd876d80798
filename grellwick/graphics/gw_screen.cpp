/*
 * Holds the client size in two file-local values. SetScreenSize overwrites them and the Graphics
 * getters read them; until the first call they answer 1280 by 720.
 */
#include "grellwick/graphics/gw_screen.h"

namespace Grellwick {

namespace {

uint16 sScreenWidth = 1280;
uint16 sScreenHeight = 720;

} // namespace

namespace Graphics {

PixelSpace ScreenWidth() { return sScreenWidth; }
PixelSpace ScreenHeight() { return sScreenHeight; }
// For 1280 by 720 this gives (640, 360); the ratio below gives 1280 / 720, about 1.78.
Math::Vector2 ScreenCenter() { return {static_cast<float>(sScreenWidth) * 0.5f, static_cast<float>(sScreenHeight) * 0.5f}; }
float ScreenAspectRatio() { return static_cast<float>(sScreenWidth) / static_cast<float>(sScreenHeight); }

} // namespace Graphics

namespace gwImplementation {

void SetScreenSize(uint16 width, uint16 height)
{
    sScreenWidth = width;
    sScreenHeight = height;
}

} // namespace gwImplementation
} // namespace Grellwick
