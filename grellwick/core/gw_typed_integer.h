#pragma once
// An integer index made distinct by a tag enumeration, so that indices of
// different kinds (child, racecar, component) cannot be mixed up. It is
// copied, compared and incremented like the integer it holds.

#include <compare>
#include <type_traits>

namespace Grellwick::Core {

template <typename Tag, std::underlying_type_t<Tag> StartValue = 0> struct TypedInteger {
    using ValueType = std::underlying_type_t<Tag>;

    ValueType mValue = StartValue;

    constexpr TypedInteger() = default;
    constexpr explicit TypedInteger(ValueType value) : mValue(value) {}

    constexpr ValueType GetValue() const { return mValue; }

    friend constexpr bool operator==(const TypedInteger&, const TypedInteger&) = default;
    friend constexpr auto operator<=>(const TypedInteger&, const TypedInteger&) = default;

    constexpr TypedInteger& operator++()
    {
        ++mValue;
        return *this;
    }
    constexpr TypedInteger operator++(int)
    {
        TypedInteger previous = *this;
        ++mValue;
        return previous;
    }
};

} // namespace Grellwick::Core
