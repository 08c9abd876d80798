#pragma once
// The framework's start-up logo: a PNG file image of 256 x 256 pixels with
// 8-bit RGBA, built into the program (tools/make_splash_logo.py).

#include "grellwick/core/gw_defines.h"

namespace Grellwick::gwImplementation {

const uint8* SplashLogoPng();
size_t SplashLogoPngSize();

} // namespace Grellwick::gwImplementation
