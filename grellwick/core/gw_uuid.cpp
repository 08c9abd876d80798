/*
 * Converts 128-bit ids between two 64-bit halves and text. UuidFromString counts the dashes to
 * pick a reader: a text with no dash gives the nil id, one dash selects the legacy base-62 form,
 * and more dashes select the checked 8-4-4-4-12 hexadecimal form. UuidToString writes the
 * hexadecimal form with the same split into halves, so its output reads back to the same value.
 * CreateRandomUuid draws both halves from a per-thread random source and sets the version and
 * variant bits.
 */
#include "grellwick/core/gw_uuid.h"

#include "grellwick/core/gw_error.h"

#include <array>
#include <random>

namespace Grellwick::Core {

namespace {

// This is 32 hexadecimal digits plus 4 dashes.
constexpr size_t kTextLength = 36;
// These are the dash indices of the 8-4-4-4-12 form: 8, then 8+1+4=13, then 18, then 23.
constexpr std::array<size_t, 4> kDashPositions = {8, 13, 18, 23};
constexpr char kHexDigits[] = "0123456789abcdef";

bool IsDashPosition(size_t position)
{
    for (size_t dash : kDashPositions) {
        if (dash == position) {
            return true;
        }
    }
    return false;
}

// The value of a hexadecimal digit, or -1 for any other character.
int HexDigitValue(char character)
{
    if (character >= '0' && character <= '9') {
        return character - '0';
    }
    if (character >= 'a' && character <= 'f') {
        return character - 'a' + 10;
    }
    if (character >= 'A' && character <= 'F') {
        return character - 'A' + 10;
    }
    return -1;
}

// The legacy form reads each part as a base-62 number (0-9, A-Z, a-z) in
// wrapping 64-bit arithmetic. Nothing writes this form any more and its
// digits were never checked, so any byte is taken by the same offsets.
uint64 Base62Value(const std::string& text, size_t begin, size_t end)
{
    uint64 value = 0;
    for (size_t index = begin; index < end; ++index) {
        // Going through signed char makes a byte above 127 negative, so its digit is negative and
        // wraps when it is added as uint64.
        const int character = static_cast<signed char>(text[index]);
        int digit = character - 48;
        if (character >= 'a') {
            digit = character - 61;
        }
        else if (character >= 'A') {
            digit = character - 55;
        }
        // For example, "10" gives 1*62+0 = 62; 'Z' counts as 35 and 'z' as 61.
        value = value * 62 + static_cast<uint64>(static_cast<int64>(digit));
    }
    return value;
}

Uuid FromTwoPartText(const std::string& text, size_t dash)
{
    // Only called for text with exactly one dash: the part before the dash becomes the high half
    // and the part after it the low half.
    return Uuid(Base62Value(text, 0, dash), Base62Value(text, dash + 1, text.size()));
}

Uuid FromHexText(const std::string& text)
{
    // Shorter text is rejected; longer text is read only up to its 36th character.
    if (text.size() < kTextLength) {
        Error::TriggerError(__FILE__, __LINE__,
                            "gwDataError: UUID text has %zu characters, expected %zu in the 8-4-4-4-12 form.",
                            text.size(), kTextLength);
        return Uuid();
    }
    uint64 halves[2] = {0, 0};
    size_t digitCount = 0;
    for (size_t position = 0; position < kTextLength; ++position) {
        const char character = text[position];
        if (IsDashPosition(position)) {
            if (character != '-') {
                Error::TriggerError(__FILE__, __LINE__,
                                    "gwDataError: UUID text has no '-' at position %zu of the 8-4-4-4-12 form.",
                                    position);
                return Uuid();
            }
            continue;
        }
        const int digit = HexDigitValue(character);
        if (digit < 0) {
            Error::TriggerError(__FILE__, __LINE__,
                                "gwDataError: UUID text has a character that is not a hexadecimal digit at position %zu.",
                                position);
            return Uuid();
        }
        // The first 16 digits (8-4-4) fill the high half and the next 16 fill the low half; for
        // example, the digit at position 19 is digit number 16 and goes to the low half.
        uint64& half = halves[digitCount / 16];
        half = (half << 4) | static_cast<uint64>(digit);
        ++digitCount;
    }
    return Uuid(halves[0], halves[1]);
}

void AppendHexDigits(std::string& text, uint64 value, int firstNibble, int lastNibble)
{
    // Nibble 15 is the most significant of the half.
    for (int nibble = firstNibble; nibble >= lastNibble; --nibble) {
        // Nibble 15 covers bits 60-63 of the half, and nibble 0 covers bits 0-3.
        text += kHexDigits[(value >> (nibble * 4)) & 0xF];
    }
}

} // namespace

Uuid UuidFromString(const std::string& text)
{
    const size_t firstDash = text.find('-');
    if (firstDash == std::string::npos) {
        return Uuid();
    }
    if (text.find('-', firstDash + 1) == std::string::npos) {
        return FromTwoPartText(text, firstDash);
    }
    return FromHexText(text);
}

std::string UuidToString(const Uuid& uuid)
{
    std::string text;
    text.reserve(kTextLength);
    // The groups take 8, 4 and 4 digits of the high half, then 4 and 12 digits of the low half,
    // matching the order FromHexText reads.
    AppendHexDigits(text, uuid.mHigh, 15, 8);
    text += '-';
    AppendHexDigits(text, uuid.mHigh, 7, 4);
    text += '-';
    AppendHexDigits(text, uuid.mHigh, 3, 0);
    text += '-';
    AppendHexDigits(text, uuid.mLow, 15, 12);
    text += '-';
    AppendHexDigits(text, uuid.mLow, 11, 0);
    return text;
}

Uuid CreateRandomUuid()
{
    // Thread-local storage gives each thread its own source and distribution, so no state is
    // shared between threads.
    thread_local std::random_device source;
    // The default distribution spans the whole uint64 range.
    thread_local std::uniform_int_distribution<uint64> distribution;
    const uint64 first = distribution(source);
    const uint64 second = distribution(source);

    // Version 4: bits 15-12 of the high half are 0100.
    const uint64 high = (first & ~uint64(0xF000)) | uint64(0x4000);
    // Variant 1: bits 63-62 of the low half are 10.
    const uint64 low = (second & ~(uint64(3) << 62)) | (uint64(1) << 63);
    return Uuid(high, low);
}

} // namespace Grellwick::Core
