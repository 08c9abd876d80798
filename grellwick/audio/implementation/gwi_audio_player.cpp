/*
 * Plays one sound on one OpenAL source. Buffered data is queued as the source's single buffer and
 * can loop through the source itself. Streaming data gets an AudioStream that decodes the Ogg file
 * into two alternating half-second buffers. Update unqueues processed buffers: a stream refills
 * and requeues each one, while a finished buffered sound drops its data, and IsComplete then tells
 * whether the player is done. The stream tracks its frame position, so a loop window of start and
 * end frames can cut a read short and seek back to the start.
 */
#include "grellwick/audio/implementation/gwi_audio_player.h"

#include "grellwick/audio/implementation/gwi_openal.h"
#include "grellwick/audio/implementation/gwi_vorbis_decoder.h"
#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"

#include <AL/al.h>

#include <algorithm>

namespace Grellwick::gwImplementation {

namespace {

using Core::Error::TriggerError;

// Refills of a looping stream that reads nothing before it gives up.
constexpr int sStreamFillAttempts = 4;

} // namespace

// Opens its own decoder on the file, so players sharing one streaming data each decode at their
// own position.
AudioStream::AudioStream(const AudioData& data)
    : mDecoder(std::make_unique<VorbisDecoder>(data.GetFilePath())), mChannels(data.GetChannels())
{
    if (!mDecoder->IsOpen()) {
        TriggerError(__FILE__, __LINE__, "gwError: Was unable to open audio file for streaming \"%s\" (decoder error %d).",
                     data.GetFilePath().c_str(), mDecoder->GetError());
        return;
    }
    // Half a second per buffer: 44100 Hz gives 22050 frames, or 88200 bytes in stereo. A failed
    // open skips this and leaves mFramesPerBuffer at 0, so Fill returns nothing.
    mFramesPerBuffer = data.GetSampleRate() / 2;
    mBufferBytes = FramesToBytes(mFramesPerBuffer);
    mSamples.assign(size_t(mFramesPerBuffer) * size_t(mChannels), 0);
    mDecoder->Seek(0);
}

AudioStream::~AudioStream() = default;

bool AudioStream::IsOpen() const
{
    return mDecoder->IsOpen();
}

void AudioStream::ClearBytes()
{
    std::fill(mSamples.begin(), mSamples.end(), int16(0));
}

uint32 AudioStream::GetFramePosition() const
{
    return mPosition;
}

uint32 AudioStream::Fill(bool looping, uint32 loopStart, uint32 loopEnd)
{
    if (!IsOpen() || mFramesPerBuffer == 0) {
        return 0;
    }
    const uint32 frames = ReadFrames(mFramesPerBuffer, looping, loopStart, loopEnd);
    if (frames > 0) {
        return FramesToBytes(frames);
    }
    // A short non-zero read is returned as it is; only a read of nothing leads to a restart, and
    // only when looping.
    if (!looping) {
        return 0;
    }
    SeekToRestart(loopStart, loopEnd);
    // Up to four more tries, each after another seek back; the last reports and gives 0 bytes.
    return FillStreamBuffer(mFramesPerBuffer, looping, loopStart, loopEnd, sStreamFillAttempts);
}

uint32 AudioStream::FillStreamBuffer(uint32 frames, bool looping, uint32 loopStart, uint32 loopEnd, int attempts)
{
    if (frames == 0) {
        return 0;
    }
    if (attempts == 0) {
        TriggerError(__FILE__, __LINE__, "gwInternalError: Streaming Audio, perhaps buffer size is too large?");
        return 0;
    }
    const uint32 read = ReadFrames(frames, looping, loopStart, loopEnd);
    if (read > 0) {
        return FramesToBytes(read);
    }
    if (!looping) {
        return 0;
    }
    SeekToRestart(loopStart, loopEnd);
    return FillStreamBuffer(frames, looping, loopStart, loopEnd, attempts - 1);
}

uint32 AudioStream::ReadFrames(uint32 frames, bool looping, uint32 loopStart, uint32 loopEnd)
{
    uint32 wanted = frames;
    bool atLoopEnd = false;
    // Cuts the read at the loop end. With a loop of 1000..100000, position 90000 and 22050 frames
    // wanted, it reads 10000 and seeks back to 1000. Equal points disable the window, so the whole
    // file plays and restarts at frame 0; a position already past the loop end reads on to the
    // file's end.
    if (looping && loopStart != loopEnd && mPosition < loopEnd && frames >= loopEnd - mPosition) {
        wanted = loopEnd - mPosition;
        atLoopEnd = true;
    }
    const uint32 readFrames = mDecoder->ReadFrames(mSamples.data(), mChannels, wanted);
    mPosition += readFrames;
    // A read shorter than asked means the file ended while looping, so the seek happens now and
    // the next fill continues from the loop start; a read of nothing is left to the caller's
    // retries.
    if (readFrames > 0 && looping && (readFrames < frames || atLoopEnd)) {
        SeekToRestart(loopStart, loopEnd);
    }
    return readFrames;
}

void AudioStream::SeekToRestart(uint32 loopStart, uint32 loopEnd)
{
    // The seek is exact to the frame. A loop start past the end of the file
    // fails; the reads after it find nothing and the refill gives up.
    mPosition = loopStart != loopEnd ? loopStart : 0u;
    mDecoder->Seek(mPosition);
}

AudioPlayer::AudioPlayer(uint32 channel) : mChannel(channel)
{
    alGenSources(1, &mSource);
    GW_CHECK_OPENAL();
    // Relative to the listener at a fixed offset, so moving the listener never moves the sound.
    alSourcei(mSource, AL_SOURCE_RELATIVE, 1);
    GW_CHECK_OPENAL();
    alSourcei(mSource, AL_ROLLOFF_FACTOR, 1);
    GW_CHECK_OPENAL();
    alSourcef(mSource, AL_REFERENCE_DISTANCE, 100.0f);
    GW_CHECK_OPENAL();
    alSourcef(mSource, AL_MAX_DISTANCE, 110.0f);
    GW_CHECK_OPENAL();
    alSourcef(mSource, AL_PITCH, 1.0f);
    GW_CHECK_OPENAL();
    // The starting gain is the manager's volume factor alone, as for a volume of 1.
    alSourcef(mSource, AL_GAIN, GetAudioVolumeFactor(mMusic));
    GW_CHECK_OPENAL();
    alSource3f(mSource, AL_POSITION, 0.0f, 0.1f, 0.0f);
    GW_CHECK_OPENAL();
    alSource3f(mSource, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    GW_CHECK_OPENAL();
}

AudioPlayer::~AudioPlayer()
{
    // Deleting the source first stops it and lets go of every queued buffer.
    alDeleteSources(1, &mSource);
    // Only once the source is gone can the stream's buffers be deleted; OpenAL refuses to delete a
    // buffer that is still queued.
    CloseStream();
    mData.reset();
    WarnOnOpenALError("gwInternalWarning: Failed to delete source/buffer IDs for audio player.\n");
}

void AudioPlayer::Play(const std::shared_ptr<AudioData>& data, bool looping)
{
    if (mData != nullptr) {
        // Reported, but the old data is replaced all the same.
        TriggerError(__FILE__, __LINE__, "gwInternalError: This player already has valid audio data.");
    }
    mData = data;
    alSourceRewind(mSource);
    GW_CHECK_OPENAL();
    // Detaching the buffer empties the queue before CloseStream deletes any old stream buffers.
    alSourcei(mSource, AL_BUFFER, 0);
    GW_CHECK_OPENAL();
    CloseStream();
    mLooping = looping;
    // Null data leaves a silent, empty source, which IsComplete reports as complete unless
    // looping.
    if (mData == nullptr) {
        return;
    }
    if (mData->IsStreaming()) {
        // Opens the stream and queues both of its buffers.
        QueueStreamBuffer();
    }
    else if (mData->GetBuffer() != 0) {
        const ALuint buffer = mData->GetBuffer();
        alSourceQueueBuffers(mSource, 1, &buffer);
        GW_CHECK_OPENAL();
    }
    WarnOnOpenALError("gwInternalWarning: Could not start audio player.\n");
    Play(looping);
}

void AudioPlayer::Play(bool looping)
{
    if (mData == nullptr) {
        return;
    }
    mLooping = looping;
    // A stream loops by refilling, never through the source.
    alSourcei(mSource, AL_LOOPING, looping && !mData->IsStreaming() ? 1 : 0);
    GW_CHECK_OPENAL();
    alSourcePlay(mSource);
    GW_CHECK_OPENAL();
    WarnOnOpenALError("gwInternalWarning: Could not start audio player.\n");
}

void AudioPlayer::Stop()
{
    alSourceStop(mSource);
    GW_CHECK_OPENAL();
    // A stopped source has processed every queued buffer.
    ALint processed = 0;
    alGetSourcei(mSource, AL_BUFFERS_PROCESSED, &processed);
    GW_CHECK_OPENAL();
    for (ALint index = 0; index < processed; ++index) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(mSource, 1, &buffer);
        GW_CHECK_OPENAL();
    }
    // The stream stays open until the next Play with data, or until destruction.
    mData.reset();
}

void AudioPlayer::SetPitch(float pitch)
{
    if (pitch < 0.0f) {
        TriggerError(__FILE__, __LINE__, "gwExternalError: Expected pitch to remain a positive value.");
    }
    // A negative pitch is reported and played as 0.
    alSourcef(mSource, AL_PITCH, std::max(pitch, 0.0f));
    GW_CHECK_OPENAL();
}

void AudioPlayer::SetVolume(float volume)
{
    if (volume < 0.0f || volume > 1.0f) {
        TriggerError(__FILE__, __LINE__, "gwExternalError: Expected volume to remain within range: (0.0f <= volume <= 1.0f).");
    }
    // Only a negative volume is clamped; one above 1 is reported but passed on, and mVolume keeps
    // the value as given. A music factor of 0.5 and a volume of 0.8 give a gain of 0.4.
    alSourcef(mSource, AL_GAIN, GetAudioVolumeFactor(mMusic) * std::max(volume, 0.0f));
    GW_CHECK_OPENAL();
    mVolume = volume;
}

void AudioPlayer::SetLoopPoints(uint32 start, uint32 end)
{
    mLoopStart = start;
    mLoopEnd = end;
}

bool AudioPlayer::IsComplete() const
{
    ALint state = AL_INITIAL;
    ALint queued = 0;
    alGetSourcei(mSource, AL_SOURCE_STATE, &state);
    alGetSourcei(mSource, AL_BUFFERS_QUEUED, &queued);
    GW_CHECK_OPENAL();
    WarnOnOpenALError("gwInternalWarning: Could not get player information.\n");
    // A stopped state covers a played-out or stopped sound; an empty queue without looping covers
    // a player whose data was dropped or never set.
    return state == AL_STOPPED || (queued == 0 && !mLooping);
}

bool AudioPlayer::Update()
{
    ALint processed = 0;
    alGetSourcei(mSource, AL_BUFFERS_PROCESSED, &processed);
    GW_CHECK_OPENAL();
    for (ALint index = 0; index < processed; ++index) {
        if (IsStreaming()) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(mSource, 1, &buffer);
            GW_CHECK_OPENAL();
            // Buffers are queued alternately from slots 0 and 1, so the buffer coming off the
            // queue must be the slot that is refilled next.
            if (buffer != mStreamBuffers[mNextBuffer]) {
                TriggerError(__FILE__, __LINE__, "gwInternalError: Buffers out of sync, modifying buffer that is being processed.");
            }
            QueueStreamBuffer();
        }
        else if (!mLooping) {
            // A finished sound lets go of its data here.
            ALuint buffer = 0;
            alSourceUnqueueBuffers(mSource, 1, &buffer);
            GW_CHECK_OPENAL();
            mData.reset();
        }
    }
    // Both half-second buffers played out between two updates, so the source ran dry and stopped.
    if (processed > 1) {
        Core::LogInternal(2, "gwInternalWarning: Both buffers removed on same update.\n");
        ALint state = AL_INITIAL;
        alGetSourcei(mSource, AL_SOURCE_STATE, &state);
        GW_CHECK_OPENAL();
        // The stream ran dry between two ticks; one that has ended stays stopped.
        if (state == AL_STOPPED && !mStreamEnded && IsStreaming()) {
            alSourcePlay(mSource);
            GW_CHECK_OPENAL();
        }
    }
    return IsComplete();
}

bool AudioPlayer::OpenStream()
{
    // The AudioStream constructor reports a failed open; mStream stays set, so later calls to
    // QueueStreamBuffer return early and do not retry.
    mStream = std::make_unique<AudioStream>(*mData);
    mNextBuffer = 0;
    mStreamEnded = false;
    if (!mStream->IsOpen()) {
        return false;
    }
    // Buffers are made only for an open stream, so CloseStream's check of buffer 0 skips a stream
    // that failed.
    alGenBuffers(2, mStreamBuffers.data());
    GW_CHECK_OPENAL();
    return true;
}

void AudioPlayer::CloseStream()
{
    if (mStream == nullptr) {
        return;
    }
    if (mStreamBuffers[0] != 0) {
        alDeleteBuffers(2, mStreamBuffers.data());
        GW_CHECK_OPENAL();
    }
    mStreamBuffers = {};
    mStream.reset();
    mStreamEnded = false;
}

void AudioPlayer::QueueStreamBuffer()
{
    if (mData == nullptr) {
        TriggerError(__FILE__, __LINE__, "gwInternalError: Expected valid AudioData in this AudioPlayer.");
        return;
    }
    if (!mData->IsStreaming()) {
        TriggerError(__FILE__, __LINE__, "gwInternalError: Expected AudioData to be for a streaming audio.");
        return;
    }
    if (mStream == nullptr) {
        if (!OpenStream()) {
            return;
        }
        // Primes buffer 0; buffer 1 is filled below.
        QueueStreamBuffer();
    }
    if (!mStream->IsOpen()) {
        return;
    }
    const uint32 bytes = mStream->Fill(mLooping, mLoopStart, mLoopEnd);
    if (bytes == 0 && !mLooping) {
        // The empty buffer is still queued; once it is processed the source stops, and
        // mStreamEnded keeps Update from restarting it.
        mStreamEnded = true;
    }
    const ALuint buffer = mStreamBuffers[mNextBuffer];
    alBufferData(buffer, mData->GetOpenALFormat(), mStream->GetBytes(), ALsizei(bytes), ALsizei(mData->GetSampleRate()));
    GW_CHECK_OPENAL();
    alSourceQueueBuffers(mSource, 1, &buffer);
    GW_CHECK_OPENAL();
    mNextBuffer = 1 - mNextBuffer;
    mStream->ClearBytes();
}

} // namespace Grellwick::gwImplementation
