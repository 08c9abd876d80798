/*
 * Turns a sound file into playable data. A WAV file, from disk or from a memory image, is parsed
 * chunk by chunk, and its PCM samples are read and trimmed to whole frames. An Ogg Vorbis file is
 * either decoded whole through the Vorbis decoder or, for streaming, only opened to read its
 * format. Both paths fill in the channel count, rate and bit depth, and HasPlayableFormat then
 * refuses anything but mono or stereo 8- or 16-bit data at a rate in 1..384000. Buffered samples
 * go into one OpenAL buffer when a device is open and are freed either way; failures are reported
 * through TriggerError and leave mLoaded false.
 */
#include "grellwick/audio/implementation/gwi_audio_data.h"

#include "grellwick/audio/implementation/gwi_openal.h"
#include "grellwick/audio/implementation/gwi_vorbis_decoder.h"
#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"

#include <AL/al.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <streambuf>

namespace Grellwick::gwImplementation {

namespace {

using Core::Error::TriggerError;

// Format code 1 in the "fmt " record marks integer PCM, and 16 bytes is the plain PCM record this
// reader parses.
constexpr uint16 sPcmFormatCode = 1;
constexpr size_t sFormatRecordBytes = 16;
// The data chunk is read in blocks, so a size that lies costs no more memory
// than the file really holds.
constexpr size_t sReadBlockBytes = 64 * 1024;
// Above any real sound's rate; a stream's buffer holds half a second of it.
constexpr uint32 sMaximumSampleRate = 384000;
// OpenAL takes buffer sizes as a signed 32-bit count of bytes.
// A whole decoded Ogg file is at most 256 MiB (25 minutes of 44.1 kHz
// stereo): Vorbis packets can expand a few bytes into thousands of frames.
constexpr size_t sMaximumDecodedBytes = size_t(256) << 20;
// Frames decoded per call when an Ogg file is decoded whole; for stereo that is 4096 × 2 channels
// × 2 bytes = 16384 bytes a block.
constexpr uint32 sDecodeBlockFrames = 4096;
// Caps a WAV data chunk at 2147483647 bytes, the largest size ALsizei can carry, whatever larger
// size the chunk declares.
constexpr uint32 sMaximumBufferBytes = std::numeric_limits<int32>::max();

// A read-only stream over bytes in memory. It cannot seek, so a WAV image in
// memory must hold its "fmt " chunk and then its "data" chunk right after the
// RIFF header.
class MemoryBuffer : public std::streambuf {
public:
    MemoryBuffer(const uint8* data, size_t size)
    {
        // The const_cast only satisfies setg; with no put area set, nothing writes through the
        // pointer.
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(data));
        setg(begin, begin, begin + size);
    }
};

struct ChunkHeader {
    char id[4] = {};
    uint32 size = 0;

    // Compares exactly four bytes, so the id needs no terminator and names like "fmt " keep their
    // trailing space.
    bool Is(const char* name) const { return std::memcmp(id, name, 4) == 0; }
};

uint16 ReadLittleEndian16(const uint8* bytes)
{
    return static_cast<uint16>(bytes[0] | (bytes[1] << 8));
}

uint32 ReadLittleEndian32(const uint8* bytes)
{
    // Builds the value byte by byte, so it reads little-endian whatever the host's byte order:
    // bytes 10 00 00 00 give 16.
    return uint32(bytes[0]) | (uint32(bytes[1]) << 8) | (uint32(bytes[2]) << 16) | (uint32(bytes[3]) << 24);
}

bool ReadBytes(std::istream& input, uint8* bytes, size_t count)
{
    input.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count));
    // gcount is the number of bytes actually read, so a file that ends partway through a read
    // fails here.
    return static_cast<size_t>(input.gcount()) == count;
}

bool SkipBytes(std::istream& input, uint64 count)
{
    // Skipping nothing never seeks, so a plain 16-byte "fmt " chunk also passes in a memory image,
    // whose buffer refuses every seek.
    if (count == 0) {
        return true;
    }
    input.seekg(static_cast<std::streamoff>(count), std::ios::cur);
    return input.good();
}

// RIFF pads every chunk to an even number of bytes.
uint64 PaddedSize(uint32 size)
{
    // An odd size gains its pad byte: 17 gives 18, 16 stays 16.
    return uint64(size) + (size & 1u);
}

bool ReadChunkHeader(std::istream& input, ChunkHeader& header)
{
    uint8 bytes[8];
    if (!ReadBytes(input, bytes, sizeof(bytes))) {
        return false;
    }
    std::memcpy(header.id, bytes, 4);
    header.size = ReadLittleEndian32(bytes + 4);
    return true;
}

// Reads chunk headers from the current position on, skipping every chunk
// until one with the name.
bool FindChunk(std::istream& input, const char* name, ChunkHeader& header)
{
    if (!ReadChunkHeader(input, header)) {
        return false;
    }
    while (!header.Is(name)) {
        // A failed seek or a header cut short ends the search with false, so a file without the
        // chunk cannot loop forever.
        if (!SkipBytes(input, PaddedSize(header.size)) || !ReadChunkHeader(input, header)) {
            return false;
        }
    }
    return true;
}

} // namespace

AudioData::AudioData(const std::string& filePath, bool streaming) : mFilePath(filePath), mStreaming(streaming)
{
    // Streaming data keeps no samples and no buffer: only the Ogg format is read here, and each
    // player opens the file again to decode it.
    if (streaming) {
        mLoaded = LoadOgg(true);
        if (!mLoaded) {
            TriggerError(__FILE__, __LINE__, "gwError: Was unable to initialize audio file for streaming, is the file ogg format \"%s\".",
                         filePath.c_str());
        }
        return;
    }
    std::ifstream file(filePath, std::ios::binary);
    if (!file) {
        TriggerError(__FILE__, __LINE__, "gwExternalError: Failed to load audio file, \"%s\".", filePath.c_str());
        return;
    }
    mLoaded = LoadFromStream(file);
    if (!mLoaded) {
        TriggerError(__FILE__, __LINE__, "gwError: Was unable to initialize audio data for file, \"%s\".", filePath.c_str());
        return;
    }
    // Only reached for a loaded file, so refused data never gets a buffer.
    UploadSamples(true);
}

AudioData::AudioData(const uint8* fileData, size_t fileSize)
{
    if (fileData == nullptr) {
        TriggerError(__FILE__, __LINE__, "gwExternalError: Invalid file data, expected valid memory buffer containing file.");
        return;
    }
    if (fileSize == 0) {
        TriggerError(__FILE__, __LINE__, "gwExternalError: Invalid file size, 0 bytes.");
        return;
    }
    MemoryBuffer buffer(fileData, fileSize);
    std::istream input(&buffer);
    mLoaded = LoadFromStream(input);
    if (!mLoaded) {
        TriggerError(__FILE__, __LINE__, "gwError: Was unable to initialize audio data for file, \"%s\".", mFilePath.c_str());
        return;
    }
    UploadSamples(false);
}

AudioData::~AudioData()
{
    // Without an open device no buffer was made (mBuffer stays 0), so there is nothing to delete.
    if (mBuffer != 0 && IsOpenALAvailable()) {
        alDeleteBuffers(1, &mBuffer);
        GW_CHECK_OPENAL();
    }
}

bool AudioData::LoadFromStream(std::istream& input)
{
    // Chooses by path alone: any path holding ".ogg", even in a directory name, goes to LoadOgg,
    // which opens the path itself and ignores the stream. A memory image has an empty path and is
    // read as WAV.
    if (mFilePath.find(".ogg") != std::string::npos) {
        return LoadOgg(false);
    }
    return LoadWav(input);
}

bool AudioData::LoadWav(std::istream& input)
{
    Core::LogInternal(3, "gwAudio: Initializing buffered audio from WAV.\n");
    uint8 riff[12];
    // The 12-byte header is "RIFF", a 32-bit size that is not checked, then "WAVE".
    if (!ReadBytes(input, riff, sizeof(riff)) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
        TriggerError(__FILE__, __LINE__,
                     "gwExternalError: Failed to process audio file, \"%s\", audio file is not a supported WAV file.",
                     mFilePath.c_str());
        return false;
    }
    ChunkHeader header;
    if (!FindChunk(input, "fmt ", header)) {
        TriggerError(__FILE__, __LINE__, "gwExternalError: Was unable to find 'fmt ' chunk in wave file.");
        return false;
    }
    // A size other than 16 is reported but not refused: only the first 16 bytes are parsed and the
    // rest skipped, so size 18 skips 2 bytes and size 17 skips 1 plus its pad.
    if (header.size != sFormatRecordBytes) {
        TriggerError(__FILE__, __LINE__, "Expected \"fmt \" sub-chunk size to be 16 bytes.");
    }
    uint16 formatCode = 0;
    if (header.size < sFormatRecordBytes || !ReadWavFormat(input, formatCode) ||
        !SkipBytes(input, PaddedSize(header.size) - sFormatRecordBytes)) {
        TriggerError(__FILE__, __LINE__, "gwExternalError: Audio file \"%s\" has no complete \"fmt \" chunk.", mFilePath.c_str());
        return false;
    }
    if (formatCode != sPcmFormatCode) {
        // Compressed or floating-point samples would play as noise.
        TriggerError(__FILE__, __LINE__, "gwExternalError: Audio file \"%s\" is not a PCM WAV file (format %u).", mFilePath.c_str(),
                     unsigned(formatCode));
        return false;
    }
    // The search continues from after the "fmt " chunk, so a "data" chunk placed before it is not
    // found.
    if (!FindChunk(input, "data", header)) {
        TriggerError(__FILE__, __LINE__, "gwExternalError: Was unable to find data chunk in wave file.");
        return false;
    }
    // The format check must come first: ReadWavSamples takes the byte count modulo the frame size,
    // which is non-zero only for the 1 or 2 channels the check accepts.
    return HasPlayableFormat("WAV") && ReadWavSamples(input, header.size);
}

bool AudioData::ReadWavFormat(std::istream& input, uint16& formatCode)
{
    uint8 format[sFormatRecordBytes];
    if (!ReadBytes(input, format, sizeof(format))) {
        return false;
    }
    formatCode = ReadLittleEndian16(format);
    // Channels sit at byte 2, rate at 4, bits at 14; bytes 8..13 (byte rate and block align) are
    // not used.
    mChannels = static_cast<int16>(ReadLittleEndian16(format + 2));
    mSampleRate = ReadLittleEndian32(format + 4);
    mBitsPerSample = static_cast<int16>(ReadLittleEndian16(format + 14));
    return true;
}

bool AudioData::ReadWavSamples(std::istream& input, uint32 declaredSize)
{
    const size_t wanted = std::min(declaredSize, sMaximumBufferBytes);
    mSamples.clear();
    // Grows by at most 64 KiB a step and stops at the first short read. A chunk declaring 100000
    // bytes in a file holding 70000 reads 65536, then 4464 of a 34464 block, and ends at 70000
    // with the warning.
    while (mSamples.size() < wanted) {
        const size_t start = mSamples.size();
        const size_t block = std::min(sReadBlockBytes, wanted - start);
        mSamples.resize(start + block);
        input.read(reinterpret_cast<char*>(mSamples.data() + start), static_cast<std::streamsize>(block));
        mSamples.resize(start + static_cast<size_t>(input.gcount()));
        if (mSamples.size() < start + block) {
            break;
        }
    }
    if (mSamples.size() < declaredSize) {
        Core::LogInternal(2, "gwDataWarning: Audio file \"%s\" holds %zu of the %u bytes its data chunk declares.\n",
                          mFilePath.c_str(), mSamples.size(), declaredSize);
    }
    // OpenAL takes whole sample frames only.
    const size_t frameBytes = size_t(GetBytesPerSample()) * size_t(mChannels);
    // For 16-bit stereo a frame is 4 bytes, so 70003 bytes are cut to 70000.
    mSamples.resize(mSamples.size() - mSamples.size() % frameBytes);
    mDataSize = static_cast<uint32>(mSamples.size());
    return true;
}

bool AudioData::LoadOgg(bool streaming)
{
    Core::LogInternal(3, streaming ? "gwAudio: Initializing streaming audio from OGG.\n" : "gwAudio: Initializing buffered audio from OGG.\n");
    VorbisDecoder decoder(mFilePath);
    if (!decoder.IsOpen()) {
        return false;
    }
    mChannels = decoder.GetChannels();
    mSampleRate = decoder.GetSampleRate();
    mBitsPerSample = 16;
    if (!HasPlayableFormat("OGG")) {
        return false;
    }
    // Streaming data stops after the format check, with nothing decoded.
    return streaming || DecodeWholeOgg(decoder);
}

bool AudioData::DecodeWholeOgg(VorbisDecoder& decoder)
{
    // The decoder always yields 16-bit samples, so a frame is 2 bytes per channel.
    const size_t frameBytes = size_t(mChannels) * 2u;
    std::vector<int16> block(sDecodeBlockFrames * size_t(mChannels));
    mSamples.clear();
    for (;;) {
        const uint32 frames = decoder.ReadFrames(block.data(), mChannels, sDecodeBlockFrames);
        if (frames == 0) {
            break;
        }
        // Checked before appending, so the vector never passes 256 MiB; a longer file is refused
        // and the part already decoded is freed.
        if (mSamples.size() + frames * frameBytes > sMaximumDecodedBytes) {
            TriggerError(__FILE__, __LINE__, "gwExternalError: Audio file \"%s\" is too long to be loaded whole; stream it instead.",
                         mFilePath.c_str());
            mSamples.clear();
            return false;
        }
        const uint8* first = reinterpret_cast<const uint8*>(block.data());
        mSamples.insert(mSamples.end(), first, first + frames * frameBytes);
    }
    mDataSize = static_cast<uint32>(mSamples.size());
    // A file that decodes to no frames is refused.
    return !mSamples.empty();
}

bool AudioData::HasPlayableFormat(const char* kind) const
{
    bool playable = true;
    // Every check runs and reports before the result is returned, so one bad file can raise up to
    // three reports.
    if (mChannels != 1 && mChannels != 2) {
        TriggerError(__FILE__, __LINE__, "gwExternalError: Audio file \"%s\" is not a mono or stereo %s file.", mFilePath.c_str(), kind);
        playable = false;
    }
    if (mBitsPerSample != 8 && mBitsPerSample != 16) {
        TriggerError(__FILE__, __LINE__, "gwExternalError: Audio file \"%s\" is not a 8bit or 16bit WAV file.", mFilePath.c_str());
        playable = false;
    }
    if (mSampleRate == 0 || mSampleRate > sMaximumSampleRate) {
        TriggerError(__FILE__, __LINE__, "gwExternalError: Audio file \"%s\" has an unusable sample rate of %u.", mFilePath.c_str(),
                     mSampleRate);
        playable = false;
    }
    return playable;
}

int AudioData::GetOpenALFormat() const
{
    if (mChannels == 1) {
        // The bit depth was already limited to 8 or 16, so anything but 8 means 16.
        return mBitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    }
    if (mChannels == 2) {
        return mBitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
    }
    return 0;
}

void AudioData::UploadSamples(bool checkBufferName)
{
    if (IsOpenALAvailable()) {
        // With no device, no buffer is made and mBuffer stays 0; the samples are freed regardless,
        // leaving the data with only its format.
        alGenBuffers(1, &mBuffer);
        GW_CHECK_OPENAL();
        alBufferData(mBuffer, GetOpenALFormat(), mSamples.data(), static_cast<ALsizei>(mDataSize), static_cast<ALsizei>(mSampleRate));
        GW_CHECK_OPENAL();
        if (checkBufferName && mBuffer == 0) {
            TriggerError(__FILE__, __LINE__, "gwInternalError: Expected buffer value to never be 0. File: \"%s\"", mFilePath.c_str());
        }
    }
    // alBufferData copies the samples into the buffer, so the local copy is no longer needed;
    // shrink_to_fit asks for the memory back as well.
    mSamples.clear();
    mSamples.shrink_to_fit();
}

} // namespace Grellwick::gwImplementation
