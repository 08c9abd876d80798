#include "grellwick/audio/implementation/gwi_vorbis_header_check.h"

#include <cstring>
#include <string>
#include <vector>

namespace Grellwick::gwImplementation {

namespace {

constexpr size_t sPageHeaderBytes = 27;
constexpr uint8 sCommentPacketType = 3;
// The packet type byte and "vorbis".
constexpr size_t sPacketPrefixBytes = 7;

// Packets of an Ogg stream, read page by page from its start. A packet ends
// at the first segment shorter than 255 bytes, on this page or a later one.
class OggPacketReader {
public:
    OggPacketReader(std::istream& input, size_t maximumBytes) : mInput(input), mMaximumBytes(maximumBytes) {}

    // False when the stream ends inside the packet or the packet grows past
    // the maximum.
    bool ReadPacket(std::string& packet)
    {
        packet.clear();
        for (;;) {
            // A page may hold no segments; every page read moves on by its header.
            while (mNextSegment == mSegments.size()) {
                if (!ReadPageHeader()) {
                    return false;
                }
            }
            const uint8 length = mSegments[mNextSegment++];
            if (packet.size() + length > mMaximumBytes) {
                return false;
            }
            const size_t start = packet.size();
            packet.resize(start + length);
            if (!mInput.read(packet.data() + start, length)) {
                return false;
            }
            if (length < 255) {
                return true;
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

} // namespace

bool IsVorbisCommentHeaderSound(std::istream& input, size_t maximumBytes)
{
    OggPacketReader reader(input, maximumBytes);
    std::string packet;
    if (!reader.ReadPacket(packet)) {
        // No identification header: nothing the decoder would go on to read.
        return true;
    }
    if (!reader.ReadPacket(packet)) {
        return false;
    }
    if (packet.size() < sPacketPrefixBytes || static_cast<uint8>(packet[0]) != sCommentPacketType ||
        packet.compare(1, 6, "vorbis") != 0) {
        return true;
    }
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

} // namespace Grellwick::gwImplementation
