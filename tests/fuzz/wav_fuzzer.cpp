// WAV files read as the audio manager reads a sound loaded whole: from a
// file (a stream that can skip chunks) and from a file image in memory (one
// that cannot). No sound device is open, so the samples are only read.
#include "fuzz_support.h"

#include "grellwick/audio/implementation/gwi_audio_data.h"

using Grellwick::gwImplementation::AudioData;

namespace {

void RequirePlayable(const AudioData& sound)
{
    if (!sound.IsLoaded()) {
        return;
    }
    VellmaraFuzz::Require(sound.GetOpenALFormat() != 0, "a loaded sound has a format the device plays");
    const uint32 frameBytes = uint32(sound.GetBytesPerSample()) * uint32(sound.GetChannels());
    VellmaraFuzz::Require(sound.GetDataSize() % frameBytes == 0, "a loaded sound holds whole frames");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes = VellmaraFuzz::Bytes(data, size);
    VellmaraFuzz::WriteInputFile("fuzz_input.wav", bytes);
    const AudioData fromFile("fuzz_input.wav", false);
    RequirePlayable(fromFile);
    const AudioData fromMemory(reinterpret_cast<const uint8*>(bytes.data()), bytes.size());
    RequirePlayable(fromMemory);
    return 0;
}
