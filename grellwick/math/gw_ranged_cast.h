#pragma once
// Range-checked integer narrowing: the one way to narrow a value that came
// from outside (files, network, counts). A value that does not fit is
// reported and the conversion still completes, keeping the low bits.

#include "grellwick/core/gw_defines.h"
#include "grellwick/core/gw_error.h"

#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace Grellwick::Math {

namespace gwImplementation {

template <typename T>
concept RangedInteger = std::integral<T> && !std::same_as<T, bool>;

template <RangedInteger To, RangedInteger From>
constexpr bool IsAboveMaximum(From value)
{
    if constexpr (std::is_signed_v<From>) {
        if (value < 0) {
            return false;
        }
    }
    return static_cast<std::uintmax_t>(value) > static_cast<std::uintmax_t>(std::numeric_limits<To>::max());
}

template <RangedInteger To, RangedInteger From>
constexpr bool IsBelowMinimum(From value)
{
    if constexpr (std::is_signed_v<From>) {
        return static_cast<std::intmax_t>(value) < static_cast<std::intmax_t>(std::numeric_limits<To>::min());
    }
    else {
        return false;
    }
}

} // namespace gwImplementation

template <gwImplementation::RangedInteger To, gwImplementation::RangedInteger From>
To RangedCast(From value)
{
    if constexpr (std::is_signed_v<From> && std::is_unsigned_v<To>) {
        if (value < 0) {
            Core::Error::TriggerError(__FILE__, __LINE__,
                                      "gwCastingError: Signed value is less than 0 going to unsigned-value.");
            return static_cast<To>(value);
        }
    }
    if (gwImplementation::IsAboveMaximum<To>(value) || gwImplementation::IsBelowMinimum<To>(value)) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwCastingError: Value is outside the range of the following cast.");
    }
    return static_cast<To>(value);
}

inline uint8 RangedCastToUint8(uint64 value)
{
    return RangedCast<uint8>(value);
}

} // namespace Grellwick::Math
