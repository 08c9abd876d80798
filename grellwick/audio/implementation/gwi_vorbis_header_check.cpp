#include "grellwick/audio/implementation/gwi_vorbis_header_check.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace Grellwick::gwImplementation {

namespace {

constexpr size_t sPageHeaderBytes = 27;
constexpr uint8 sCommentPacketType = 3;
constexpr uint8 sSetupPacketType = 5;
// The packet type byte and "vorbis".
constexpr size_t sPacketPrefixBytes = 7;
// The decoder turns these products into int; from here on that overflows.
constexpr double sFirstValueBeyondInt = 2147483648.0;

// Packets of an Ogg stream, read page by page from its start. A packet ends
// at the first segment shorter than 255 bytes, on this page or a later one.
class OggPacketReader {
public:
    OggPacketReader(std::istream& input, size_t maximumBytes) : mInput(input), mMaximumBytes(maximumBytes) {}

    enum class Outcome { Whole, Ended, TooLarge };

    // The packet, or as much of it as the stream holds (Ended) or as the
    // maximum allows (TooLarge).
    Outcome ReadPacket(std::string& packet)
    {
        packet.clear();
        for (;;) {
            // A page may hold no segments; every page read moves on by its header.
            while (mNextSegment == mSegments.size()) {
                if (!ReadPageHeader()) {
                    return Outcome::Ended;
                }
            }
            const uint8 length = mSegments[mNextSegment++];
            if (packet.size() + length > mMaximumBytes) {
                return Outcome::TooLarge;
            }
            const size_t start = packet.size();
            packet.resize(start + length);
            mInput.read(packet.data() + start, length);
            packet.resize(start + static_cast<size_t>(mInput.gcount()));
            if (packet.size() < start + length) {
                return Outcome::Ended;
            }
            if (length < 255) {
                return Outcome::Whole;
            }
        }
    }

private:
    bool ReadPageHeader()
    {
        char header[sPageHeaderBytes];
        if (!mInput.read(header, sizeof(header)) || std::memcmp(header, "OggS", 4) != 0) {
            return false;
        }
        mSegments.resize(static_cast<uint8>(header[sPageHeaderBytes - 1]));
        mNextSegment = 0;
        return mSegments.empty() || mInput.read(reinterpret_cast<char*>(mSegments.data()), std::streamsize(mSegments.size()));
    }

    std::istream& mInput;
    size_t mMaximumBytes;
    std::vector<uint8> mSegments;
    size_t mNextSegment = 0;
};

// Reads the little-endian 32-bit field at the offset, which must lie inside
// the packet, and moves past it.
bool ReadLength(const std::string& packet, size_t& offset, uint32& value)
{
    if (packet.size() - offset < 4) {
        return false;
    }
    value = 0;
    for (size_t index = 0; index < 4; ++index) {
        value |= uint32(static_cast<uint8>(packet[offset + index])) << (8 * index);
    }
    offset += 4;
    return true;
}

// A length of bytes that must follow the offset; also moves past them.
bool SkipLengthPrefixed(const std::string& packet, size_t& offset)
{
    uint32 length = 0;
    if (!ReadLength(packet, offset, length) || length > packet.size() - offset) {
        return false;
    }
    offset += length;
    return true;
}

bool HasPacketType(const std::string& packet, uint8 type)
{
    return packet.size() >= sPacketPrefixBytes && static_cast<uint8>(packet[0]) == type &&
           packet.compare(1, 6, "vorbis") == 0;
}

bool IsCommentHeaderSound(const std::string& packet)
{
    size_t offset = sPacketPrefixBytes;
    uint32 commentCount = 0;
    if (!SkipLengthPrefixed(packet, offset) || !ReadLength(packet, offset, commentCount)) {
        return false;
    }
    for (uint32 comment = 0; comment < commentCount; ++comment) {
        if (!SkipLengthPrefixed(packet, offset)) {
            return false;
        }
    }
    return true;
}

// The bits of a packet, lowest bit of each byte first. Past the end it
// reads zeros, as the decoder does.
class BitReader {
public:
    explicit BitReader(const std::string& bytes) : mBytes(bytes) {}

    uint32 Read(int count)
    {
        uint32 value = 0;
        for (int bit = 0; bit < count; ++bit, ++mPosition) {
            if (mPosition < mBytes.size() * 8) {
                value |= uint32((static_cast<uint8>(mBytes[mPosition / 8]) >> (mPosition % 8)) & 1u) << bit;
            }
        }
        return value;
    }
    bool IsExhausted() const { return mPosition >= mBytes.size() * 8; }
    void Skip(uint64 count) { mPosition += count; }

private:
    const std::string& mBytes;
    uint64 mPosition = 0;
};

int BitsToHold(uint32 value)
{
    int bits = 0;
    for (; value != 0; value >>= 1) {
        ++bits;
    }
    return bits;
}

// Reads a codebook's codeword lengths; false where the decoder stops
// reading the setup header itself.
bool SkipCodewordLengths(BitReader& bits, uint32 entries)
{
    if (bits.Read(1) != 0) {  // ordered
        uint32 entry = 0;
        for (uint32 length = bits.Read(5) + 1; entry < entries; ++length) {
            const uint32 run = bits.Read(BitsToHold(entries - entry));
            if (length >= 32 || run > entries - entry) {
                return false;
            }
            entry += run;
        }
        return true;
    }
    const bool sparse = bits.Read(1) != 0;
    for (uint32 entry = 0; entry < entries && !bits.IsExhausted(); ++entry) {
        if ((!sparse || bits.Read(1) != 0) && bits.Read(5) == 31) {
            return false;
        }
    }
    return true;
}

// The decoder's count of lookup values of a type 1 codebook, the largest r
// with r^dimensions <= entries, found with its own float arithmetic (0 where
// it gives up); false when that arithmetic turns (r + 1)^dimensions beyond
// int into an int.
bool CountLookupValues(uint32 entries, uint32 dimensions, int64& values)
{
    int64 r = static_cast<int64>(std::floor(std::exp(static_cast<float>(std::log(static_cast<float>(entries))) / dimensions)));
    const double next = std::floor(std::pow(static_cast<float>(r) + 1, dimensions));
    if (next >= sFirstValueBeyondInt) {
        return false;
    }
    if (next <= entries) {
        ++r;
    }
    const bool exact = std::pow(static_cast<float>(r) + 1, dimensions) > entries &&
                       std::floor(std::pow(static_cast<float>(r), dimensions)) <= entries;
    values = exact ? r : 0;
    return true;
}

bool IsSetupHeaderSound(const std::string& packet)
{
    BitReader bits(packet);
    bits.Skip(8 * sPacketPrefixBytes);
    const uint32 codebookCount = bits.Read(8) + 1;
    for (uint32 codebook = 0; codebook < codebookCount && !bits.IsExhausted(); ++codebook) {
        const uint32 sync = bits.Read(24);
        const uint32 dimensions = bits.Read(16);
        const uint32 entries = bits.Read(24);
        if (sync != 0x564342 || (dimensions == 0 && entries != 0) || !SkipCodewordLengths(bits, entries)) {
            return true;
        }
        const uint32 lookupType = bits.Read(4);
        if (lookupType > 2) {
            return true;
        }
        if (lookupType == 0) {
            continue;
        }
        bits.Skip(64);  // the minimum and delta values
        const uint32 valueBits = bits.Read(4) + 1;
        bits.Skip(1);  // sequence flag
        int64 values = int64(entries) * dimensions;
        if (lookupType == 1 && !CountLookupValues(entries, dimensions, values)) {
            return false;
        }
        if (values <= 0) {
            return true;
        }
        bits.Skip(uint64(values) * valueBits);
    }
    return true;
}

} // namespace

bool AreVorbisHeadersSound(std::istream& input, size_t maximumBytes)
{
    using Outcome = OggPacketReader::Outcome;
    OggPacketReader reader(input, maximumBytes);
    std::string packet;
    if (reader.ReadPacket(packet) != Outcome::Whole) {
        // No identification header: nothing the decoder would go on to read.
        return true;
    }
    if (reader.ReadPacket(packet) != Outcome::Whole) {
        return false;
    }
    if (HasPacketType(packet, sCommentPacketType) && !IsCommentHeaderSound(packet)) {
        return false;
    }
    // The decoder reads a setup header cut short as if zeros followed.
    const Outcome setup = reader.ReadPacket(packet);
    return setup != Outcome::TooLarge && (!HasPacketType(packet, sSetupPacketType) || IsSetupHeaderSound(packet));
}

} // namespace Grellwick::gwImplementation
