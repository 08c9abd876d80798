#pragma once
// Racecars are addressed by an 8-bit index into the process-wide racecar
// table; 255 names no racecar.

#include "grellwick/core/gw_defines.h"
#include "grellwick/core/gw_typed_integer.h"

namespace Vellmara::GameState {

enum class RacecarIndexType : uint8 {};
using RacecarIndex = Grellwick::Core::TypedInteger<RacecarIndexType>;

// Entries of the racecar table.
inline constexpr uint8 kNumberOfRacecars = 1;
inline constexpr RacecarIndex kInvalidRacecarIndex{Grellwick::InvalidByteValue};

constexpr bool IsValidRacecarIndex(RacecarIndex index) { return index.GetValue() < kNumberOfRacecars; }

} // namespace Vellmara::GameState
