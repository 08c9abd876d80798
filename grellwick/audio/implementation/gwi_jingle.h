#pragma once
// The built-in jingle of the start-up logo: a WAV file image in memory, mono,
// 16-bit PCM at 44100 Hz, 167,500 bytes (167,456 bytes of samples, 1.9 s).

#include "grellwick/core/gw_defines.h"

#include <vector>

namespace Grellwick::gwImplementation {

const std::vector<uint8>& BuiltInJingleWav();

} // namespace Grellwick::gwImplementation
