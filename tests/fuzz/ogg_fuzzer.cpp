// Ogg Vorbis files read as the audio manager reads them: a sound loaded
// whole is decoded to its end; a streamed sound is opened and read in
// buffers of half a second between seeks, as a looping player reads it.
#include "fuzz_support.h"

#include "grellwick/audio/implementation/gwi_audio_data.h"
#include "grellwick/audio/implementation/gwi_vorbis_decoder.h"

#include <vector>

using Grellwick::gwImplementation::AudioData;
using Grellwick::gwImplementation::VorbisDecoder;

namespace {

const char* const kInputFile = "fuzz_input.ogg";

// A looping player's reads: the first buffer, a seek back to a loop start
// inside the sound and a buffer from there, then a seek past the end and the
// read that finds nothing. Decoding to the end is left to the whole load.
void Stream(const AudioData& sound, uint32 frameCount)
{
    VorbisDecoder decoder(sound.GetFilePath());
    VellmaraFuzz::Require(decoder.IsOpen(), "a file that opened for streaming opens again");
    const uint32 blockFrames = sound.GetSampleRate() / 2;
    std::vector<int16> block(size_t(blockFrames) * size_t(sound.GetChannels()));
    for (const uint32 loopStart : {0u, frameCount / 2, frameCount + 1}) {
        decoder.Seek(loopStart);
        VellmaraFuzz::Require(decoder.ReadFrames(block.data(), sound.GetChannels(), blockFrames) <= blockFrames,
            "a read gives no more frames than asked for");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VellmaraFuzz::WriteInputFile(kInputFile, VellmaraFuzz::Bytes(data, size));
    const AudioData whole(kInputFile, false);
    if (whole.IsLoaded()) {
        VellmaraFuzz::Require(whole.GetDataSize() % (2u * uint32(whole.GetChannels())) == 0,
            "a decoded sound holds whole frames");
    }
    const AudioData streamed(kInputFile, true);
    if (streamed.IsLoaded()) {
        Stream(streamed, whole.GetDataSize() / (2u * uint32(streamed.GetChannels())));
    }
    return 0;
}
