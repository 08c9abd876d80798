#include "ferndex/byte_reader.h"

#include "grellwick/core/gw_error.h"

#include <cstring>

namespace Ferndex::Implementation {
namespace {

constexpr uint32 kMaximumStringLength = 0x3FFFFFFF;
constexpr int kMaximumVarintBytes = 10;

uint64 LittleEndian(const uint8* bytes, size_t count)
{
    uint64 value = 0;
    for (size_t i = 0; i < count; ++i) {
        value |= static_cast<uint64>(bytes[i]) << (8 * i);
    }
    return value;
}

} // namespace

ByteReader::ByteReader(const uint8* data, size_t size, std::string sourceName)
    : mData(data), mSize(data == nullptr ? 0 : size), mSourceName(std::move(sourceName))
{
}

bool ByteReader::Require(size_t count, const char* what)
{
    if (mFailed) {
        return false;
    }
    if (count > GetRemaining()) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
                                             "FerndexError: %s ends early: %s at byte %zu needs %zu bytes, %zu left.",
                                             mSourceName.c_str(), what, mPosition, count, GetRemaining());
        mFailed = true;
        return false;
    }
    return true;
}

void ByteReader::Refuse(const char* reason, const char* what)
{
    if (mFailed) {
        return;
    }
    Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "FerndexError: %s is refused: %s at byte %zu %s.",
                                         mSourceName.c_str(), what, mPosition, reason);
    mFailed = true;
}

bool ByteReader::ReadBytes(void* destination, size_t count, const char* what)
{
    if (!Require(count, what)) {
        return false;
    }
    if (count > 0) {
        std::memcpy(destination, mData + mPosition, count);
    }
    mPosition += count;
    return true;
}

bool ByteReader::Skip(size_t count, const char* what)
{
    if (!Require(count, what)) {
        return false;
    }
    mPosition += count;
    return true;
}

void ByteReader::Advance(size_t count) { mPosition += count <= GetRemaining() ? count : GetRemaining(); }

bool ByteReader::ReadU8(uint8& value, const char* what)
{
    if (!Require(1, what)) {
        return false;
    }
    value = mData[mPosition++];
    return true;
}

bool ByteReader::ReadU16(uint16& value, const char* what)
{
    if (!Require(2, what)) {
        return false;
    }
    value = static_cast<uint16>(LittleEndian(mData + mPosition, 2));
    mPosition += 2;
    return true;
}

bool ByteReader::ReadU32(uint32& value, const char* what)
{
    if (!Require(4, what)) {
        return false;
    }
    value = static_cast<uint32>(LittleEndian(mData + mPosition, 4));
    mPosition += 4;
    return true;
}

bool ByteReader::ReadI32(int32& value, const char* what)
{
    uint32 bits = 0;
    if (!ReadU32(bits, what)) {
        return false;
    }
    value = static_cast<int32>(bits);
    return true;
}

bool ByteReader::ReadF32(float& value, const char* what)
{
    uint32 bits = 0;
    if (!ReadU32(bits, what)) {
        return false;
    }
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

bool ByteReader::ReadVarint32(uint32& value, const char* what)
{
    uint64 wide = 0;
    for (int byteIndex = 0;; ++byteIndex) {
        if (byteIndex == kMaximumVarintBytes) {
            Refuse("is a varint longer than ten bytes", what);
            return false;
        }
        uint8 byte = 0;
        if (!ReadU8(byte, what)) {
            return false;
        }
        wide |= static_cast<uint64>(byte & 0x7F) << (7 * byteIndex);
        if ((byte & 0x80) == 0) {
            break;
        }
    }
    if (wide > 0xFFFFFFFFull) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
                                             "gwCastingError: Value is outside the range of the following cast.");
    }
    value = static_cast<uint32>(wide);
    return true;
}

bool ByteReader::ReadString(std::string& value, const char* what)
{
    uint32 length = 0;
    if (!ReadVarint32(length, what)) {
        return false;
    }
    value.clear();
    if (length >= 1 && length <= kMaximumStringLength) {
        // The length is checked against the bytes left before anything is sized by it.
        if (!Require(static_cast<size_t>(length) + 1, what)) {
            return false;
        }
        value.assign(reinterpret_cast<const char*>(mData + mPosition), length);
        mPosition += length;
    }
    return Skip(1, what);
}

bool ByteReader::ReadKey(Grellwick::Core::Uuid& value, const char* what)
{
    if (!Require(16, what)) {
        return false;
    }
    value.mHigh = LittleEndian(mData + mPosition, 8);
    value.mLow = LittleEndian(mData + mPosition + 8, 8);
    mPosition += 16;
    return true;
}

bool ByteReader::CanHold(uint64 count, size_t minimumBytes, const char* what)
{
    if (mFailed) {
        return false;
    }
    if (minimumBytes > 0 && count > GetRemaining() / minimumBytes) {
        Grellwick::Core::Error::TriggerError(
            __FILE__, __LINE__,
            "FerndexError: %s is refused: %s %llu at byte %zu needs at least %zu bytes each, only %zu bytes left.",
            mSourceName.c_str(), what, static_cast<unsigned long long>(count), mPosition, minimumBytes, GetRemaining());
        mFailed = true;
        return false;
    }
    return true;
}

} // namespace Ferndex::Implementation
