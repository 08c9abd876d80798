/*
 * Reads fixed-width little-endian fields straight from the buffer, and reads variable-length ones
 * by wrapping the remaining bytes in an in-memory stream for the framework's readers. Each read
 * checks its bytes through Require or CanHold, advances mPosition only on success and sets mFailed
 * on the first shortfall. Every later call sees mFailed and returns false without reporting again.
 * ReadMatrix and ReadDynamicStructure are built on the reader's public reads.
 */
#include "ferndex/byte_reader.h"

#include "grellwick/core/gw_binary_stream.h"
#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"

#include <cstring>
#include <istream>
#include <streambuf>

namespace Ferndex::Implementation {
namespace {

// Assembles count bytes lowest first, so {0x34, 0x12} gives 0x1234. count must be at most 8 for
// the result to fit a uint64.
uint64 LittleEndian(const uint8* bytes, size_t count)
{
    uint64 value = 0;
    for (size_t i = 0; i < count; ++i) {
        value |= static_cast<uint64>(bytes[i]) << (8 * i);
    }
    return value;
}

// Lets the framework's stream readers work on bytes held in memory and tells
// how many of them they took.
class MemoryStreamBuffer : public std::streambuf {
public:
    MemoryStreamBuffer(const uint8* data, size_t size)
    {
        // The cast only drops const so that setg can take the pointer; an istream only reads
        // through it.
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(data));
        setg(begin, begin, begin + size);
    }

    // Bytes taken since construction, counting any seeks forward or back.
    size_t GetConsumed() const { return static_cast<size_t>(gptr() - eback()); }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override
    {
        // Only a read position exists, so a request for the write position fails with -1.
        if ((which & std::ios_base::in) == 0) {
            return pos_type(off_type(-1));
        }
        const off_type base = direction == std::ios_base::beg   ? 0
                              : direction == std::ios_base::cur ? gptr() - eback()
                                                                : egptr() - eback();
        const off_type target = base + offset;
        // Targets outside 0..size fail. With 10 bytes and the cursor at 4, an offset of -6 from
        // cur gives -2 and is refused.
        if (target < 0 || target > egptr() - eback()) {
            return pos_type(off_type(-1));
        }
        setg(eback(), eback() + target, egptr());
        return pos_type(target);
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }
};

} // namespace

// A null pointer counts as zero bytes, so any read that needs bytes fails in Require.
ByteReader::ByteReader(const uint8* data, size_t size, std::string sourceName)
    : mData(data), mSize(data == nullptr ? 0 : size), mSourceName(std::move(sourceName))
{
}

bool ByteReader::Require(size_t count, const char* what)
{
    // Once the reader has failed, nothing is reported again; only the first shortfall produces an
    // error.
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

bool ByteReader::ReadBytes(void* destination, size_t count, const char* what)
{
    if (!Require(count, what)) {
        return false;
    }
    // Skipping memcpy for zero bytes keeps a possibly null source out of the call.
    if (count > 0) {
        std::memcpy(destination, mData + mPosition, count);
    }
    mPosition += count;
    return true;
}

bool ByteReader::ReadThroughStream(const char* what, const std::function<void(std::istream&)>& reading)
{
    if (mFailed) {
        return false;
    }
    // The buffer covers only the bytes left, so a reader that reaches the end gets end-of-file and
    // sets the stream's fail state.
    MemoryStreamBuffer buffer(GetCursor(), GetRemaining());
    std::istream stream(&buffer);
    reading(stream);
    if (stream.fail()) {
        // The framework's reader has reported what was wrong with the bytes;
        // this line says where in the bundle they were.
        Grellwick::Core::Logger& logger = Grellwick::Core::Logger::Instance();
        logger.BeginEntry();
        logger.SetChannel("Ferndex");
        logger.SetLevel(1);
        logger << mSourceName << ": reading " << what << " at byte " << mPosition << " failed.";
        logger.EndEntry();
        mFailed = true;
        return false;
    }
    // The position moves only on success, and by exactly what the stream reader consumed.
    mPosition += buffer.GetConsumed();
    return true;
}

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
    // The bits are reinterpreted as two's complement, so 0xFFFFFFFF becomes -1.
    value = static_cast<int32>(bits);
    return true;
}

bool ByteReader::ReadF32(float& value, const char* what)
{
    uint32 bits = 0;
    if (!ReadU32(bits, what)) {
        return false;
    }
    // Copies the bit pattern unchanged, so 0x3F800000 reads as 1.0f.
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

bool ByteReader::ReadVarint32(uint32& value, const char* what)
{
    return ReadThroughStream(what, [&value](std::istream& stream) { value = Grellwick::Core::ReadVarint32(stream); });
}

bool ByteReader::ReadString(std::string& value, const char* what)
{
    return ReadThroughStream(what, [&value](std::istream& stream) { Grellwick::Core::ReadBinaryString(value, stream); });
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
    // Dividing the bytes left, instead of multiplying by count, cannot overflow. With 100 bytes
    // left and 8 bytes each, at most 12 records fit, so a count of 13 is refused. A minimumBytes
    // of zero skips the test.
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

bool ReadMatrix(ByteReader& reader, Grellwick::Math::Matrix4& matrix, const char* what)
{
    uint8 bytes[16 * sizeof(uint32)];
    // All 64 bytes are read first, so on a short input the matrix is left untouched.
    if (!reader.ReadBytes(bytes, sizeof(bytes), what)) {
        return false;
    }
    for (size_t i = 0; i < 16; ++i) {
        const uint32 bits = static_cast<uint32>(LittleEndian(bytes + i * sizeof(uint32), sizeof(uint32)));
        std::memcpy(&matrix.elements[i], &bits, sizeof(float));
    }
    return true;
}

bool ReadDynamicStructure(ByteReader& reader, Grellwick::Core::DynamicStructure& value, const char* what)
{
    // The stream reader's own checks decide success; afterwards the position moves past what it
    // consumed.
    return reader.ReadThroughStream(
        what, [&value](std::istream& stream) { value = Grellwick::Core::DynamicStructure::ReadBinary(stream); });
}

} // namespace Ferndex::Implementation
