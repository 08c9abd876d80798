/*
 * Builds the start-up jingle's WAV image once. JingleSample computes each 16-bit sample from a sum
 * of decaying sines, and MakeJingleWav writes the 44-byte RIFF header followed by every sample in
 * little-endian order. BuiltInJingleWav keeps the result in a function-local static and hands out
 * a reference to it.
 */
#include "grellwick/audio/implementation/gwi_jingle.h"

#include <array>
#include <cmath>
#include <numbers>

namespace Grellwick::gwImplementation {

namespace {

constexpr uint32 sSampleRate = 44100;
constexpr uint32 sDataBytes = 167456;
// Each mono 16-bit frame is two bytes, so 167456 bytes make 83728 frames, about 1.9 s at 44100 Hz.
constexpr uint32 sFrames = sDataBytes / 2;

// Writes the lowest byteCount bytes of value, lowest byte first; the uint8 cast keeps one byte per
// step. A negative sample arrives here through uint16, so its two's-complement bytes are what gets
// written.
void AppendLittleEndian(std::vector<uint8>& bytes, uint32 value, int byteCount)
{
    for (int index = 0; index < byteCount; ++index) {
        bytes.push_back(static_cast<uint8>(value >> (8 * index)));
    }
}

// Copies exactly four characters and no terminator, since each RIFF tag is four bytes.
void AppendText(std::vector<uint8>& bytes, const char* text)
{
    for (int index = 0; index < 4; ++index) {
        bytes.push_back(static_cast<uint8>(text[index]));
    }
}

// A rising major arpeggio; each note starts a quarter second after the one
// before and fades over about half a second.
int16 JingleSample(uint32 frame)
{
    struct Note {
        double frequency;
        double start;
    };
    constexpr std::array<Note, 3> notes = {{{523.25, 0.0}, {659.25, 0.25}, {783.99, 0.5}}};
    const double time = double(frame) / sSampleRate;
    double value = 0.0;
    for (const Note& note : notes) {
        if (time >= note.start) {
            const double age = time - note.start;
            value += std::sin(2.0 * std::numbers::pi * note.frequency * age) * std::exp(-age * 2.0);
        }
    }
    // Before scaling, each note adds at most 1.0 in magnitude, so the three notes reach at most
    // 27000, which fits in int16.
    return static_cast<int16>(std::lround(value * 9000.0));
}

std::vector<uint8> MakeJingleWav()
{
    std::vector<uint8> bytes;
    bytes.reserve(44 + sDataBytes);
    AppendText(bytes, "RIFF");
    // The RIFF size counts everything after its own field: 36 more header bytes plus the samples,
    // 167492, so the whole image is 167500 bytes.
    AppendLittleEndian(bytes, 36 + sDataBytes, 4);
    AppendText(bytes, "WAVE");
    AppendText(bytes, "fmt ");
    AppendLittleEndian(bytes, 16, 4);
    AppendLittleEndian(bytes, 1, 2);               // PCM
    AppendLittleEndian(bytes, 1, 2);               // mono
    AppendLittleEndian(bytes, sSampleRate, 4);
    AppendLittleEndian(bytes, sSampleRate * 2, 4); // bytes per second
    AppendLittleEndian(bytes, 2, 2);               // bytes per frame
    AppendLittleEndian(bytes, 16, 2);              // bits per sample
    AppendText(bytes, "data");
    AppendLittleEndian(bytes, sDataBytes, 4);
    for (uint32 frame = 0; frame < sFrames; ++frame) {
        AppendLittleEndian(bytes, static_cast<uint16>(JingleSample(frame)), 2);
    }
    return bytes;
}

} // namespace

const std::vector<uint8>& BuiltInJingleWav()
{
    // Built on the first call only; the returned reference stays valid for the rest of the
    // program.
    static const std::vector<uint8> jingle = MakeJingleWav();
    return jingle;
}

} // namespace Grellwick::gwImplementation
