#include "grellwick/audio/implementation/gwi_vorbis_decoder.h"

#include "grellwick/audio/implementation/gwi_vorbis_header_check.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace Grellwick::gwImplementation {

namespace {

// Full scale is 1.0; rounded to the nearest step, clamped, NaN as silence.
int16 ToSample(float value)
{
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int16>(std::lrint(std::clamp(value * 32768.0f, -32768.0f, 32767.0f)));
}

} // namespace

VorbisDecoder::VorbisDecoder(const std::string& filePath) : mMemory(new char[sMemoryBytes])
{
    // Headers larger than the decoder's memory cannot be read anyway, so the
    // check holds no more of them than that.
    std::ifstream file(filePath, std::ios::binary);
    if (file && !AreVorbisHeadersSound(file, sMemoryBytes)) {
        mError = VORBIS_invalid_setup;
        return;
    }
    const stb_vorbis_alloc memory{mMemory.get(), sMemoryBytes};
    mDecoder = stb_vorbis_open_filename(filePath.c_str(), &mError, &memory);
}

VorbisDecoder::~VorbisDecoder()
{
    if (mDecoder != nullptr) {
        stb_vorbis_close(mDecoder);
    }
}

int32 VorbisDecoder::GetChannels() const
{
    return mDecoder != nullptr ? stb_vorbis_get_info(mDecoder).channels : 0;
}

uint32 VorbisDecoder::GetSampleRate() const
{
    return mDecoder != nullptr ? stb_vorbis_get_info(mDecoder).sample_rate : 0u;
}

uint32 VorbisDecoder::ReadFrames(int16* samples, int32 channels, uint32 frames)
{
    if (mDecoder == nullptr || frames == 0) {
        return 0;
    }
    // Decoded as floats and converted here: the decoder's own conversion
    // overflows an int on the values a damaged file decodes to.
    mFloatSamples.resize(size_t(frames) * size_t(channels));
    const int read = stb_vorbis_get_samples_float_interleaved(mDecoder, channels, mFloatSamples.data(), int(frames) * channels);
    if (read <= 0) {
        return 0;
    }
    for (size_t index = 0; index < size_t(read) * size_t(channels); ++index) {
        samples[index] = ToSample(mFloatSamples[index]);
    }
    return uint32(read);
}

bool VorbisDecoder::Seek(uint32 frame)
{
    return mDecoder != nullptr && stb_vorbis_seek(mDecoder, frame) != 0;
}

} // namespace Grellwick::gwImplementation
