/*
 * Builds fixture bytes in one growing string through chained calls, each returning the builder so
 * a bundle can be spelled out field by field. Numbers go least significant byte first, varints in
 * seven-bit groups, strings as a varint length then the characters and a zero byte, keys as the
 * high half then the low half, and matrices as each float's bit pattern. Values come from the
 * structure's own binary writer, and Get returns everything appended so far.
 */
#pragma once
// Byte-by-byte builder for track bundle fixtures, written independently of
// the library's writer so that tests pin the file layout itself.

#include "grellwick/core/gw_dynamic_structure.h"
#include "grellwick/core/gw_uuid.h"
#include "grellwick/math/gw_matrix.h"

#include <cstring>
#include <sstream>
#include <string>

namespace FerndexTest {

class Bytes {
public:
    Bytes& Text(const std::string& text)
    {
        mBytes += text;
        return *this;
    }
    Bytes& Raw(std::initializer_list<int> bytes)
    {
        for (const int byte : bytes) {
            mBytes += static_cast<char>(byte);
        }
        return *this;
    }
    Bytes& Zeros(size_t count)
    {
        mBytes.append(count, '\0');
        return *this;
    }
    Bytes& LittleEndian(uint64 value, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            mBytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        return *this;
    }
    Bytes& U8(uint8 value) { return LittleEndian(value, 1); }
    Bytes& U16(uint16 value) { return LittleEndian(value, 2); }
    Bytes& U32(uint32 value) { return LittleEndian(value, 4); }
    // Low seven bits come first, with the top bit set on every group but the last; zero still
    // writes one byte. For example 300 gives 0xAC then 0x02.
    Bytes& Varint(uint64 value)
    {
        do {
            const uint8 group = value & 0x7F;
            value >>= 7;
            U8(static_cast<uint8>(value != 0 ? group | 0x80 : group));
        } while (value != 0);
        return *this;
    }
    // The trailing zero byte is not counted in the length, so "ab" takes four bytes: 0x02, 'a',
    // 'b', 0x00.
    Bytes& String(const std::string& text)
    {
        Varint(text.size());
        mBytes += text;
        return U8(0);
    }
    Bytes& Key(const Grellwick::Core::Uuid& key)
    {
        LittleEndian(key.mHigh, 8);
        return LittleEndian(key.mLow, 8);
    }
    Bytes& Matrix(const Grellwick::Math::Matrix4& matrix)
    {
        for (const float element : matrix.elements) {
            uint32 bits = 0;
            // memcpy moves the float's bits into the integer without a numeric conversion, so the
            // exact bit pattern is written.
            std::memcpy(&bits, &element, sizeof(bits));
            U32(bits);
        }
        return *this;
    }
    Bytes& Value(const Grellwick::Core::DynamicStructure& value)
    {
        std::ostringstream stream;
        value.WriteBinary(stream);
        mBytes += stream.str();
        return *this;
    }
    Bytes& Append(const std::string& bytes)
    {
        mBytes += bytes;
        return *this;
    }

    const std::string& Get() const { return mBytes; }
    size_t Size() const { return mBytes.size(); }

private:
    std::string mBytes;
};

// The text form of a value, to compare values in tests.
inline std::string ValueText(const Grellwick::Core::DynamicStructure& value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

} // namespace FerndexTest
