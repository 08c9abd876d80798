#pragma once
// One sound file: a WAV or Ogg Vorbis file decoded whole into one OpenAL
// buffer, or, for streaming, only the Ogg file's name and format, decoded
// later by each player. Used by the audio manager with its mutex held.

#include "grellwick/core/gw_defines.h"

#include <istream>
#include <string>
#include <vector>

namespace Grellwick::gwImplementation {

class VorbisDecoder;

class AudioData : public Core::Noncopyable {
public:
    // Loads a file. Streaming always means Ogg Vorbis.
    AudioData(const std::string& filePath, bool streaming);
    // Loads a WAV file image held in memory.
    AudioData(const uint8* fileData, size_t fileSize);
    ~AudioData();

    // Reads the file's format (and, for a WAV file, its samples); Ogg Vorbis when
    // the path holds ".ogg". False when the file is refused.
    bool LoadFromStream(std::istream& input);
    bool LoadOgg(bool streaming);

    // The file was read and its format is one we can play.
    bool IsLoaded() const { return mLoaded; }
    bool IsStreaming() const { return mStreaming; }
    // 0 for a channel count other than 1 or 2.
    int GetOpenALFormat() const;
    uint32 GetBuffer() const { return mBuffer; }
    int32 GetChannels() const { return mChannels; }
    uint32 GetSampleRate() const { return mSampleRate; }
    int32 GetBitsPerSample() const { return mBitsPerSample; }
    int32 GetBytesPerSample() const { return mBitsPerSample == 8 ? 1 : 2; }
    // PCM bytes of buffered data; 0 for streaming data.
    uint32 GetDataSize() const { return mDataSize; }
    const std::string& GetFilePath() const { return mFilePath; }

private:
    bool LoadWav(std::istream& input);
    bool ReadWavFormat(std::istream& input, uint16& formatCode);
    bool ReadWavSamples(std::istream& input, uint32 declaredSize);
    bool DecodeWholeOgg(VorbisDecoder& decoder);
    bool HasPlayableFormat(const char* kind) const;
    // Moves the samples into a new buffer when a sound device is open.
    void UploadSamples(bool checkBufferName);

    std::string mFilePath;
    std::vector<uint8> mSamples;
    uint32 mSampleRate = 0;
    int32 mBitsPerSample = 0;
    int32 mChannels = 0;
    uint32 mDataSize = 0;
    uint32 mBuffer = 0;
    bool mStreaming = false;
    bool mLoaded = false;
};

} // namespace Grellwick::gwImplementation
