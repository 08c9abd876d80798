#pragma once
// One playing sound: an OpenAL source that plays one AudioData, either from
// the data's buffer or by streaming its Ogg Vorbis file through two buffers of
// half a second that the audio thread refills. Used by the audio manager with
// its mutex held.

#include "grellwick/audio/implementation/gwi_audio_data.h"
#include "grellwick/core/gw_defines.h"

#include <array>
#include <memory>
#include <vector>

namespace Grellwick::gwImplementation {

class VorbisDecoder;

// The decoding side of one streaming player: its own decoder on the file and
// the byte buffer of one half-second refill.
class AudioStream : public Core::Noncopyable {
public:
    // Opens the data's file and stands at its first frame; a file that does not
    // open is reported and leaves the stream closed.
    explicit AudioStream(const AudioData& data);
    ~AudioStream();

    bool IsOpen() const;
    // Decodes the next refill into the byte buffer and answers its size in
    // bytes. A looping stream goes back to the loop start (frame 0 without loop
    // points) when it reaches the loop end or the end of the file, and the
    // refill that reaches the loop end is cut there. A stream that does not
    // loop answers 0 at the end of the file.
    uint32 Fill(bool looping, uint32 loopStart, uint32 loopEnd);
    const uint8* GetBytes() const { return reinterpret_cast<const uint8*>(mSamples.data()); }
    void ClearBytes();
    // Half a second: the sample rate / 2, in sample frames.
    uint32 GetFramesPerBuffer() const { return mFramesPerBuffer; }
    uint32 GetBufferBytes() const { return mBufferBytes; }
    // The frame the next refill starts at.
    uint32 GetFramePosition() const;

private:
    // Reads up to the frame count; returns the frames read.
    uint32 ReadFrames(uint32 frames, bool looping, uint32 loopStart, uint32 loopEnd);
    // Retries a looping stream that read nothing, at most attempts times.
    uint32 FillStreamBuffer(uint32 frames, bool looping, uint32 loopStart, uint32 loopEnd, int attempts);
    void SeekToRestart(uint32 loopStart, uint32 loopEnd);
    uint32 FramesToBytes(uint32 frames) const { return frames * uint32(mChannels) * 2u; }

    std::unique_ptr<VorbisDecoder> mDecoder;
    std::vector<int16> mSamples;
    int32 mChannels = 0;
    uint32 mFramesPerBuffer = 0;
    uint32 mBufferBytes = 0;
    // Frames from the start of the file to the next one read. Counted here:
    // the decoder's own offset runs ahead by what it has decoded but not
    // handed out yet.
    uint32 mPosition = 0;
};

class AudioPlayer : public Core::Noncopyable {
public:
    // Generates the source: relative to the listener, 0.1 above it and inside the
    // reference distance, so nothing is attenuated or placed to a side.
    explicit AudioPlayer(uint32 channel);
    ~AudioPlayer();

    // Starts the data from its beginning.
    void Play(const std::shared_ptr<AudioData>& data, bool looping);
    // Restarts the current data; nothing when the data was already released.
    void Play(bool looping);
    void Stop();
    void SetPitch(float pitch);
    // 0..1, the player's own volume before the music or sound factor.
    void SetVolume(float volume);
    float GetVolume() const { return mVolume; }
    // Sample frames; equal values mean no loop points. Streaming only.
    void SetLoopPoints(uint32 start, uint32 end);
    void SetMusic(bool music) { mMusic = music; }
    bool IsMusic() const { return mMusic; }
    uint32 GetChannel() const { return mChannel; }
    bool HasData() const { return mData != nullptr; }

    bool IsComplete() const;
    // The audio thread's service: refills a stream, drops the data of a
    // finished sound. Answers IsComplete.
    bool Update();

private:
    bool IsStreaming() const { return mData != nullptr && mData->IsStreaming(); }
    void QueueStreamBuffer();
    bool OpenStream();
    void CloseStream();

    std::shared_ptr<AudioData> mData;
    std::unique_ptr<AudioStream> mStream;
    std::array<uint32, 2> mStreamBuffers{};
    // The stream buffer to fill next.
    uint32 mNextBuffer = 0;
    // A stream that does not loop has read its last frame.
    bool mStreamEnded = false;
    uint32 mChannel = 0;
    uint32 mSource = 0;
    float mVolume = 1.0f;
    uint32 mLoopStart = 0;
    uint32 mLoopEnd = 0;
    bool mMusic = false;
    bool mLooping = false;
};

// The music or sound volume of the audio manager; the caller holds the audio
// mutex.
float GetAudioVolumeFactor(bool music);

} // namespace Grellwick::gwImplementation
