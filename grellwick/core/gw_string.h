#pragma once
// Text helpers: number conversion, case folding, token replacement, splitting,
// trimming, race-clock times and printf formatting into an owned buffer. They
// work on bytes in the C locale.

#include "grellwick/core/gw_defines.h"
#include "grellwick/core/gw_error.h"

#include <cstdarg>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace Grellwick::Core {

template <typename T> std::string ToString(const T& value)
{
    std::ostringstream stream;
    if constexpr (std::is_integral_v<T> && sizeof(T) == 1 && !std::is_same_v<T, bool>) {
        stream << static_cast<int>(value);
    }
    else {
        stream << value;
    }
    return stream.str();
}

// Reads one value by standard stream extraction: leading white space is
// skipped, reading stops at the first character that does not fit, and the
// result is 0 when nothing could be read.
template <typename T> T FromString(const std::string& input)
{
    if (input.empty()) {
        Error::TriggerError(__FILE__, __LINE__, "Invalid value for parameter: input, expected valid, non-empty, string.");
    }
    std::istringstream stream(input);
    if constexpr (std::is_integral_v<T> && sizeof(T) == 1 && !std::is_same_v<T, bool>) {
        int value = 0;
        stream >> value;
        return static_cast<T>(value);
    }
    else {
        T value{};
        stream >> value;
        return stream.fail() && !stream.eof() ? T{} : value;
    }
}

std::string ToLower(const std::string& input);
// Text inserted by a replacement is never searched again.
std::string ReplaceAll(const std::string& input, const std::string& token, const std::string& replacement);
// Interior empty pieces are kept; only a trailing empty piece is dropped.
std::vector<std::string> SeparateString(const std::string& input, const std::string& separator);
void TrimLeft(std::string& text);
void TrimRight(std::string& text);
std::string TrimWhitespace(std::string text);
// Race-clock text: "0:05", "01:05", "1:01:01.001".
std::string TimeToString(const uint32& milliseconds, bool includeMilliseconds);

// printf formatting into a buffer sized to fit; reads as "" when the format
// could not be applied.
class FormatString {
public:
    explicit FormatString(const char* format, ...) __attribute__((format(printf, 2, 3)));
    FormatString(const char* format, va_list arguments);

    const char* GetText() const { return mBuffer ? mBuffer.get() : ""; }

private:
    void Format(const char* format, va_list arguments);

    std::unique_ptr<char[]> mBuffer;
    size_t mSize = 0;
};

} // namespace Grellwick::Core
