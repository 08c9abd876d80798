/*
 * Byte-wise text helpers with no shared state. ReplaceAll, SeparateString and the trims work with
 * std::string searches and index loops. TimeToString splits a millisecond count into clock fields
 * and joins them with snprintf. FormatString measures with one vsnprintf pass and fills an
 * exact-size buffer with a second.
 */
#include "grellwick/core/gw_string.h"

#include <cctype>
#include <cstdio>

namespace Grellwick::Core {

std::string ToLower(const std::string& input)
{
    std::string result = input;
    for (char& character : result) {
        // The unsigned char cast keeps bytes of 0x80 and above out of the negative range that
        // std::tolower does not accept.
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    }
    return result;
}

std::string ReplaceAll(const std::string& input, const std::string& token, const std::string& replacement)
{
    // An empty token would match at every position, so the input comes back unchanged.
    if (token.empty()) {
        Error::TriggerError(__FILE__, __LINE__, "Invalid Paramenter: The token string is empty.");
        return input;
    }
    // Only reported: the loop still runs and yields the same text.
    if (replacement == token) {
        Error::TriggerError(__FILE__, __LINE__, "Invalid Paramenter: The replacement string is identical to token.");
    }
    std::string result = input;
    size_t position = result.find(token);
    while (position != std::string::npos) {
        result.replace(position, token.size(), replacement);
        // Searching resumes after the inserted text, so "aa" with "a" replaced by "aa" gives
        // "aaaa" and the loop ends.
        position = result.find(token, position + replacement.size());
    }
    return result;
}

std::vector<std::string> SeparateString(const std::string& input, const std::string& separator)
{
    std::vector<std::string> pieces;
    if (separator.empty()) {
        Error::TriggerError(__FILE__, __LINE__, "Invalid Paramter: The token string cannot be empty.");
        if (!input.empty()) {
            pieces.push_back(input);
        }
        return pieces;
    }
    size_t start = 0;
    while (true) {
        const size_t found = input.find(separator, start);
        if (found == std::string::npos) {
            // Example with ",": "a,,b," gives "a", "" and "b". A lone "," gives one empty piece,
            // because only the last piece is dropped, and an empty input gives none.
            pieces.push_back(input.substr(start));
            if (pieces.back().empty()) {
                pieces.pop_back();
            }
            return pieces;
        }
        pieces.push_back(input.substr(start, found - start));
        start = found + separator.size();
    }
}

void TrimLeft(std::string& text)
{
    size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) {
        ++first;
    }
    text.erase(0, first);
}

void TrimRight(std::string& text)
{
    size_t end = text.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    text.erase(end);
}

std::string TrimWhitespace(std::string text)
{
    TrimRight(text);
    TrimLeft(text);
    return text;
}

std::string TimeToString(const uint32& milliseconds, bool includeMilliseconds)
{
    // Example: 754321 ms gives 0 hours, 12 minutes, 34 seconds and 321 thousandths, so "12:34.321"
    // with milliseconds.
    const uint32 hours = milliseconds / 3600000;
    const uint32 minutes = (milliseconds % 3600000) / 60000;
    const uint32 seconds = (milliseconds % 60000) / 1000;
    const uint32 thousandths = milliseconds % 1000;

    // Hours appear only when there are any; minutes then always take two digits.
    char text[32];
    int length = 0;
    if (hours > 0) {
        length = snprintf(text, sizeof(text), "%u:%02u:", static_cast<unsigned>(hours), static_cast<unsigned>(minutes));
    }
    else if (minutes > 0) {
        length = snprintf(text, sizeof(text), "%02u:", static_cast<unsigned>(minutes));
    }
    else {
        length = snprintf(text, sizeof(text), "0:");
    }
    // Each snprintf result offsets the next write. Even the largest count, 1193 hours, stays well
    // within the 32 bytes.
    length += snprintf(text + length, sizeof(text) - length, "%02u", static_cast<unsigned>(seconds));
    if (includeMilliseconds) {
        snprintf(text + length, sizeof(text) - length, ".%03u", static_cast<unsigned>(thousandths));
    }
    return text;
}

FormatString::FormatString(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Format(format, arguments);
    va_end(arguments);
}

// The caller starts and ends the va_list; this constructor only reads it.
FormatString::FormatString(const char* format, va_list arguments) { Format(format, arguments); }

void FormatString::Format(const char* format, va_list arguments)
{
    va_list measuring;
    // The measuring pass consumes the copy, so the original is still unread for the second
    // vsnprintf.
    va_copy(measuring, arguments);
    const int length = vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length < 0) {
        return;
    }
    // Adds one for the terminator: "%d laps" with 12 measures 7 and allocates 8.
    mSize = static_cast<size_t>(length) + 1;
    mBuffer = std::make_unique<char[]>(mSize);
    vsnprintf(mBuffer.get(), mSize, format, arguments);
}

} // namespace Grellwick::Core
