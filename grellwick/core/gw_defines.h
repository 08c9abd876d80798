#pragma once
// Fixed-width integer names used throughout the engines and the game, and the
// few definitions every part of the framework shares.

#include <cstddef>
#include <cstdint>

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;

namespace Grellwick {

// The "none" value of 8-bit device, button, axis and client indexes.
constexpr uint8 InvalidByteValue = 255;

namespace Core {

// Base of framework objects that own resources and must not be copied.
class Noncopyable {
protected:
    Noncopyable() = default;
    ~Noncopyable() = default;

public:
    Noncopyable(const Noncopyable&) = delete;
    Noncopyable& operator=(const Noncopyable&) = delete;
};

} // namespace Core
} // namespace Grellwick
