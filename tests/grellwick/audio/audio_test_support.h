#pragma once
// Sound fixtures made by the tests themselves: WAV images of a sine tone and
// hand-built chunk layouts for the reader's error paths.

#include "grellwick/core/gw_defines.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace AudioTest {

// The silent output driver: no sound card is needed or touched. Must run
// before the first OpenAL call of the process.
inline void UseSilentAudioDevice()
{
    setenv("ALSOFT_DRIVERS", "null", 0);
}

inline void AppendLittleEndian(std::string& bytes, uint32 value, int byteCount)
{
    for (int index = 0; index < byteCount; ++index) {
        bytes.push_back(static_cast<char>((value >> (8 * index)) & 0xFF));
    }
}

inline std::string Chunk(const std::string& id, const std::string& body, uint32 declaredSize)
{
    std::string chunk = id;
    AppendLittleEndian(chunk, declaredSize, 4);
    return chunk + body;
}

inline std::string Chunk(const std::string& id, const std::string& body)
{
    return Chunk(id, body, static_cast<uint32>(body.size()));
}

struct WavFormat {
    uint16 formatCode = 1;
    uint16 channels = 1;
    uint32 sampleRate = 22050;
    uint16 bitsPerSample = 16;
};

// The 16-byte format record.
inline std::string FormatRecord(const WavFormat& format)
{
    std::string record;
    const uint32 frameBytes = uint32(format.channels) * uint32(format.bitsPerSample / 8);
    AppendLittleEndian(record, format.formatCode, 2);
    AppendLittleEndian(record, format.channels, 2);
    AppendLittleEndian(record, format.sampleRate, 4);
    AppendLittleEndian(record, format.sampleRate * frameBytes, 4);
    AppendLittleEndian(record, frameBytes, 2);
    AppendLittleEndian(record, format.bitsPerSample, 2);
    return record;
}

inline std::string Riff(const std::string& chunks)
{
    return Chunk("RIFF", "WAVE" + chunks);
}

// A 440 Hz tone, 16-bit samples (8-bit when the format says so).
inline std::string SineSamples(const WavFormat& format, uint32 frames)
{
    std::string samples;
    for (uint32 frame = 0; frame < frames; ++frame) {
        const double value = std::sin(2.0 * 3.14159265358979 * 440.0 * frame / format.sampleRate);
        for (uint16 channel = 0; channel < format.channels; ++channel) {
            if (format.bitsPerSample == 8) {
                samples.push_back(static_cast<char>(128 + static_cast<int>(value * 100)));
            }
            else {
                AppendLittleEndian(samples, static_cast<uint16>(static_cast<int16>(value * 12000)), 2);
            }
        }
    }
    return samples;
}

inline std::string SineWav(const WavFormat& format, uint32 frames)
{
    return Riff(Chunk("fmt ", FormatRecord(format)) + Chunk("data", SineSamples(format, frames)));
}

// Seconds of mono 16-bit sound at 22050 Hz.
inline std::string SineWavSeconds(double seconds)
{
    return SineWav(WavFormat{}, static_cast<uint32>(seconds * 22050));
}

} // namespace AudioTest
