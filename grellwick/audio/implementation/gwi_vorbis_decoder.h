#pragma once
// One Ogg Vorbis decoder on a file. All of its memory comes from one block of
// fixed size that it owns, so a hostile header can neither make it allocate
// without bound nor leak what it took when opening fails. A file that needs
// more than the block is refused, and so is one whose headers it would read
// unsafely (gwi_vorbis_header_check.h).

#include "grellwick/core/gw_defines.h"

#include <memory>
#include <string>
#include <vector>

struct stb_vorbis;

namespace Grellwick::gwImplementation {

class VorbisDecoder : public Core::Noncopyable {
public:
    // Common files need 0.2 MiB or less, so this leaves a wide margin.
    static constexpr int32 sMemoryBytes = 1 << 20;

    explicit VorbisDecoder(const std::string& filePath);
    ~VorbisDecoder();

    bool IsOpen() const { return mDecoder != nullptr; }
    // The decoder's error code of a failed open.
    int GetError() const { return mError; }
    int32 GetChannels() const;
    uint32 GetSampleRate() const;
    // Decodes up to frames frames as interleaved 16-bit samples of the given
    // channel count; answers the frames decoded, 0 at the end of the file.
    uint32 ReadFrames(int16* samples, int32 channels, uint32 frames);
    // Exact to the frame; false when the frame is not in the file.
    bool Seek(uint32 frame);

private:
    std::unique_ptr<char[]> mMemory;
    std::vector<float> mFloatSamples;
    stb_vorbis* mDecoder = nullptr;
    int mError = 0;
};

} // namespace Grellwick::gwImplementation
