#include "grellwick/audio/implementation/gwi_vorbis_decoder.h"

#include "grellwick/audio/implementation/gwi_vorbis_header_check.h"

#include <fstream>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace Grellwick::gwImplementation {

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
    const int read = stb_vorbis_get_samples_short_interleaved(mDecoder, channels, samples, int(frames) * channels);
    return read > 0 ? uint32(read) : 0u;
}

bool VorbisDecoder::Seek(uint32 frame)
{
    return mDecoder != nullptr && stb_vorbis_seek(mDecoder, frame) != 0;
}

} // namespace Grellwick::gwImplementation
