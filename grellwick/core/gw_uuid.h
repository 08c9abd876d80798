#pragma once
// 128-bit identifiers of track objects, component types and bundle resources.
// Their text form is the 36-character lower-case 8-4-4-4-12 hexadecimal form
// written in track files; the all-zero value means that no id is set.

#include "grellwick/core/gw_defines.h"

#include <string>

namespace Grellwick::Core {

struct Uuid {
    // Holds the first sixteen hexadecimal digits of the text form (8-4-4 groups).
    uint64 mHigh = 0;
    // Holds the last sixteen hexadecimal digits (4-12 groups).
    uint64 mLow = 0;

    constexpr Uuid() = default;
    constexpr Uuid(uint64 high, uint64 low) : mHigh(high), mLow(low) {}

    constexpr bool IsNil() const { return mHigh == 0 && mLow == 0; }
    friend constexpr bool operator==(const Uuid&, const Uuid&) = default;
};

// Reads the 36-character hexadecimal form (upper or lower case; characters
// after the 36th are ignored) or the legacy two-part base-62 form "high-low".
// Text without a dash gives the nil id silently: that is how "no id" is
// stored. Text in the hexadecimal form that is too short, has a dash out of
// place or a character that is not a hexadecimal digit is reported as bad
// data and also gives the nil id.
Uuid UuidFromString(const std::string& text);

std::string UuidToString(const Uuid& uuid);

// A random version-4, variant-1 id drawn from the platform's non-deterministic
// source, so that ids made by different processes do not collide.
Uuid CreateRandomUuid();

} // namespace Grellwick::Core
