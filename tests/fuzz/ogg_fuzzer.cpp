// Ogg Vorbis files read as the audio manager reads them: a sound loaded
// whole is decoded to its end; a streamed sound is opened, read in blocks of
// half a second as a player refills its buffers, and sought back to a loop
// start and past its end as a looping player does.
#include "fuzz_support.h"

#include "grellwick/audio/implementation/gwi_audio_data.h"
#include "grellwick/audio/implementation/gwi_vorbis_decoder.h"

#include <vector>

using Grellwick::gwImplementation::AudioData;
using Grellwick::gwImplementation::VorbisDecoder;

namespace {

const char* const kInputFile = "fuzz_input.ogg";

// As many frames as a sound loaded whole may hold; the stream stops there too.
constexpr uint64 kMaximumStreamedFrames = uint64(64) << 20;

void Stream(const AudioData& sound)
{
    VorbisDecoder decoder(sound.GetFilePath());
    VellmaraFuzz::Require(decoder.IsOpen(), "a file that opened for streaming opens again");
    const uint32 blockFrames = sound.GetSampleRate() / 2;
    std::vector<int16> block(size_t(blockFrames) * size_t(sound.GetChannels()));
    decoder.Seek(0);
    uint64 position = 0;
    uint32 read = 0;
    while (position < kMaximumStreamedFrames &&
           (read = decoder.ReadFrames(block.data(), sound.GetChannels(), blockFrames)) > 0) {
        VellmaraFuzz::Require(read <= blockFrames, "a read gives no more frames than asked for");
        position += read;
    }
    decoder.Seek(uint32(position / 2));
    decoder.ReadFrames(block.data(), sound.GetChannels(), blockFrames);
    decoder.Seek(uint32(position + 1));
    decoder.ReadFrames(block.data(), sound.GetChannels(), blockFrames);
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
        Stream(streamed);
    }
    return 0;
}
