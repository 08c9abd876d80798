#pragma once
// The framework's random numbers: the linear congruential generator with the
// 0..32767 range of the classic C runtime rand, implemented here so every
// platform draws the same sequence. Each thread has its own state, starting
// at 1 and never reseeded, so every run draws the same numbers on each thread.

namespace Grellwick::Math {

// 0..32767.
int RandomInteger();
// RandomInteger () / 32768: 0 <= value <= 32767/32768.
float RandomFloat();
// Between minimumValue and maximumValue (the upper end excluded). A reversed
// range is reported and the value is still drawn from it.
float RandomFloat(float minimumValue, float maximumValue);

} // namespace Grellwick::Math
