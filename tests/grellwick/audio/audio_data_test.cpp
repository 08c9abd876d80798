// Sound files and players on the silent OpenAL device: the WAV reader against
// well-formed and hostile files, Ogg Vorbis decoded whole and streamed with
// loop points, and the player's life from start to finish.
#include "grellwick/audio/implementation/gwi_audio_data.h"
#include "grellwick/audio/implementation/gwi_audio_player.h"
#include "grellwick/audio/implementation/gwi_jingle.h"
#include "grellwick/audio/implementation/gwi_vorbis_decoder.h"
#include "support/test_support.h"
#include "tests/grellwick/audio/audio_test_support.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

namespace {

using namespace AudioTest;
using Grellwick::gwImplementation::AudioData;
using Grellwick::gwImplementation::AudioPlayer;
using Grellwick::gwImplementation::AudioStream;
using Grellwick::gwImplementation::VorbisDecoder;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::SourcePath;
using VellmaraTest::WriteWholeFile;

// Paths relative to the source tree, turned into full paths through SourcePath.
const std::string sMonoOgg = "tests/grellwick/audio/data/sine_22050_mono.ogg";
const std::string sStereoOgg = "tests/grellwick/audio/data/sine_44100_stereo.ogg";

// An OpenAL device and context of its own for the whole suite.
class AudioDataTest : public testing::Test {
protected:
    // The silent device is selected before the default device is opened, and the context is made
    // current because OpenAL buffers can only be created under a current context.
    static void SetUpTestSuite()
    {
        UseSilentAudioDevice();
        sDevice = alcOpenDevice(nullptr);
        ASSERT_NE(sDevice, nullptr);
        sContext = alcCreateContext(sDevice, nullptr);
        ASSERT_TRUE(alcMakeContextCurrent(sContext));
    }

    // The context is released as current before it is destroyed, and the device is closed last,
    // the order OpenAL requires.
    static void TearDownTestSuite()
    {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(sContext);
        alcCloseDevice(sDevice);
    }

    // The bytes go to a file in the working folder and are loaded whole, not streamed. A shared
    // pointer is returned because players take their data that way.
    static std::shared_ptr<AudioData> LoadBytes(const std::string& name, const std::string& bytes)
    {
        WriteWholeFile(name, bytes);
        return std::make_shared<AudioData>(name, false);
    }

    static ALCdevice* sDevice;
    static ALCcontext* sContext;
};

ALCdevice* AudioDataTest::sDevice = nullptr;
ALCcontext* AudioDataTest::sContext = nullptr;

TEST_F(AudioDataTest, WavFilesAreReadOrRefusedWithAReason)
{
    // A default-format "fmt " chunk, reused to build cases that place other chunks around it.
    const std::string mono16 = Chunk("fmt ", FormatRecord(WavFormat{}));
    const WavFormat stereo8{1, 2, 11025, 8};
    // Each case is read from a file and checked against the expected report, sample size and
    // format.
    struct Case {
        const char* name;
        std::string bytes;
        const char* report; // empty: loads without any report
        // Expected sample bytes, 0 when the file is refused. 100 frames of mono 16-bit and 100
        // frames of stereo 8-bit both make 200. A data chunk claiming 1000000 bytes keeps the 100
        // that are present. 7 stereo 16-bit bytes keep one whole 4-byte frame.
        uint32 dataSize;
        int openALFormat;
    } cases[] = {
        {"mono 16-bit", SineWav(WavFormat{}, 100), "", 200, AL_FORMAT_MONO16},
        {"stereo 8-bit", SineWav(stereo8, 100), "", 200, AL_FORMAT_STEREO8},
        {"list chunk of odd size before fmt", Riff(Chunk("LIST", "abc") + std::string(1, '\0') + mono16 + Chunk("data", std::string(64, '\1'))), "", 64,
         AL_FORMAT_MONO16},
        {"data size larger than the file", Riff(mono16 + Chunk("data", std::string(100, '\1'), 1000000)), "", 100, AL_FORMAT_MONO16},
        {"data cut inside a frame", Riff(Chunk("fmt ", FormatRecord({1, 2, 22050, 16})) + Chunk("data", std::string(7, '\1'), 400)), "",
         4, AL_FORMAT_STEREO16},
        {"fmt chunk of 18 bytes", Riff(Chunk("fmt ", FormatRecord(WavFormat{}) + std::string(2, '\0')) + Chunk("data", std::string(8, '\1'))),
         "Expected \"fmt \" sub-chunk size to be 16 bytes.", 8, AL_FORMAT_MONO16},
        {"floating-point samples", SineWav({3, 1, 22050, 16}, 10), "is not a PCM WAV file", 0, 0},
        {"24-bit samples", Riff(Chunk("fmt ", FormatRecord({1, 1, 22050, 24})) + Chunk("data", std::string(30, '\1'))),
         "is not a 8bit or 16bit WAV file", 0, 0},
        {"three channels", SineWav({1, 3, 22050, 16}, 10), "is not a mono or stereo WAV file", 0, 0},
        {"sample rate 0", SineWav({1, 1, 0, 16}, 10), "unusable sample rate", 0, 0},
        {"not a RIFF file", "OggS and then some bytes", "audio file is not a supported WAV file", 0, 0},
        {"empty file", "", "audio file is not a supported WAV file", 0, 0},
        {"no fmt chunk", Riff(Chunk("data", std::string(8, '\1'))), "Was unable to find 'fmt ' chunk in wave file.", 0, 0},
        {"chunk size past the end", Riff(Chunk("LIST", "", 0xFFFFFFFF) + mono16), "Was unable to find 'fmt ' chunk in wave file.", 0, 0},
        {"fmt chunk too small", Riff(Chunk("fmt ", std::string("\1\0\1\0", 4)) + Chunk("data", "")), "has no complete \"fmt \" chunk", 0, 0},
        {"fmt record cut short", Riff(Chunk("fmt ", std::string("\1\0\1\0", 4), 16)), "has no complete \"fmt \" chunk", 0, 0},
        {"no data chunk", Riff(mono16), "Was unable to find data chunk in wave file.", 0, 0},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // A new recorder for each case, so reports from an earlier case do not count.
        ErrorRecorder errors;
        const auto data = LoadBytes("case.wav", entry.bytes);
        if (std::string(entry.report).empty()) {
            // gtest evaluates the streamed message only when the expectation fails, which here
            // means errors is non-empty, so front() has a message to return.
            EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
        }
        else {
            EXPECT_TRUE(errors.Contains(entry.report)) << (errors.Empty() ? "no report" : errors.Messages().front());
        }
        EXPECT_EQ(data->IsLoaded(), entry.dataSize > 0);
        if (data->IsLoaded()) {
            EXPECT_EQ(data->GetDataSize(), entry.dataSize);
            EXPECT_EQ(data->GetOpenALFormat(), entry.openALFormat);
            EXPECT_NE(data->GetBuffer(), 0u);
        }
        else {
            // Every refused file also produces the general report naming the file.
            EXPECT_TRUE(errors.Contains("gwError: Was unable to initialize audio data for file, \"case.wav\"."));
            // No OpenAL buffer is made for a refused file.
            EXPECT_EQ(data->GetBuffer(), 0u);
        }
    }
}

TEST_F(AudioDataTest, MissingFileIsReported)
{
    ErrorRecorder errors;
    AudioData data("no_such_file.wav", false);
    EXPECT_FALSE(data.IsLoaded());
    EXPECT_TRUE(errors.Contains("gwExternalError: Failed to load audio file, \"no_such_file.wav\"."));
}

TEST_F(AudioDataTest, DamagedWavFilesNeverCrashOrOverAllocate)
{
    const std::string valid = Riff(Chunk("LIST", "info") + Chunk("fmt ", FormatRecord({1, 2, 44100, 16})) +
                                   Chunk("data", SineSamples({1, 2, 44100, 16}, 64)));
    // A fixed seed makes the 300 damaged files the same on every run.
    std::mt19937 random(1234);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = valid;
        // Between one and six random bytes are overwritten in each round.
        const int changes = 1 + int(random() % 6);
        for (int change = 0; change < changes; ++change) {
            bytes[random() % bytes.size()] = static_cast<char>(random());
        }
        // The result is then cut to a random length from 0 to its full size, so empty files and
        // files cut inside a chunk both occur.
        bytes.resize(random() % (bytes.size() + 1));
        ErrorRecorder errors;
        const auto data = LoadBytes("damaged.wav", bytes);
        // The samples never exceed what the file holds.
        EXPECT_LE(data->GetDataSize(), bytes.size());
        // A buffer exists exactly when the sound is loaded.
        EXPECT_EQ(data->IsLoaded(), data->GetBuffer() != 0);
    }
}

TEST_F(AudioDataTest, WavImageInMemory)
{
    const std::vector<uint8>& jingle = Grellwick::gwImplementation::BuiltInJingleWav();
    ASSERT_EQ(jingle.size(), 167500u);
    ErrorRecorder errors;
    AudioData fromMemory(jingle.data(), jingle.size());
    EXPECT_TRUE(errors.Empty());
    // 44 bytes fewer than the image: all of the samples and none of the headers.
    EXPECT_EQ(fromMemory.GetDataSize(), 167456u);
    EXPECT_EQ(fromMemory.GetSampleRate(), 44100u);
    EXPECT_NE(fromMemory.GetBuffer(), 0u);

    // Memory cannot be skipped through: a chunk before "fmt " is refused there.
    const std::string withList = Riff(Chunk("LIST", "info") + Chunk("fmt ", FormatRecord(WavFormat{})) + Chunk("data", "abcd"));
    AudioData listInMemory(reinterpret_cast<const uint8*>(withList.data()), withList.size());
    EXPECT_FALSE(listInMemory.IsLoaded());
    EXPECT_TRUE(errors.Contains("Was unable to find 'fmt ' chunk in wave file."));

    errors.Clear();
    // A null pointer and a zero size are each refused with their own report. Both objects are
    // built before either report is checked.
    AudioData nothing(nullptr, 10);
    AudioData empty(jingle.data(), 0);
    EXPECT_TRUE(errors.Contains("gwExternalError: Invalid file data, expected valid memory buffer containing file."));
    EXPECT_TRUE(errors.Contains("gwExternalError: Invalid file size, 0 bytes."));
}

TEST_F(AudioDataTest, OggVorbisDecodedWholeOrStreamed)
{
    ErrorRecorder errors;
    AudioData whole(SourcePath(sMonoOgg), false);
    EXPECT_TRUE(whole.IsLoaded());
    EXPECT_EQ(whole.GetChannels(), 1);
    EXPECT_EQ(whole.GetSampleRate(), 22050u);
    // 60000 frames of mono 16-bit samples.
    EXPECT_EQ(whole.GetDataSize(), 60000u * 2u);
    EXPECT_NE(whole.GetBuffer(), 0u);

    AudioData streamed(SourcePath(sStereoOgg), true);
    EXPECT_TRUE(streamed.IsStreaming());
    EXPECT_EQ(streamed.GetChannels(), 2);
    EXPECT_EQ(streamed.GetSampleRate(), 44100u);
    // A streamed sound has no buffer of its own; its samples are read later through an
    // AudioStream.
    EXPECT_EQ(streamed.GetBuffer(), 0u);

    // ".ogg" anywhere in the name means Ogg Vorbis.
    std::filesystem::copy_file(SourcePath(sMonoOgg), "tone.ogg.sound", std::filesystem::copy_options::overwrite_existing);
    AudioData renamed("tone.ogg.sound", false);
    EXPECT_EQ(renamed.GetDataSize(), 60000u * 2u);
    EXPECT_TRUE(errors.Empty());

    // Streaming is Ogg Vorbis only.
    WriteWholeFile("tone.wav", SineWavSeconds(0.1));
    AudioData streamedWav("tone.wav", true);
    EXPECT_FALSE(streamedWav.IsLoaded());
    // The WAV file given for streaming is refused with the report that asks whether it is an Ogg
    // file.
    EXPECT_TRUE(errors.Contains("gwError: Was unable to initialize audio file for streaming, is the file ogg format \"tone.wav\"."));
}

TEST_F(AudioDataTest, DamagedOggFilesAreRefusedOrCut)
{
    const std::string whole = VellmaraTest::ReadWholeFile(SourcePath(sMonoOgg));
    std::mt19937 random(99);
    for (int round = 0; round < 60; ++round) {
        // The cut is always shorter than the file, and odd rounds also overwrite four bytes.
        std::string bytes = whole.substr(0, random() % whole.size());
        if (round % 2 == 1 && !bytes.empty()) {
            for (int change = 0; change < 4; ++change) {
                bytes[random() % bytes.size()] = static_cast<char>(random());
            }
        }
        WriteWholeFile("damaged.ogg", bytes);
        ErrorRecorder errors;
        const AudioData buffered("damaged.ogg", false);
        // A damaged file never decodes to more than the intact fixture's 120000 bytes.
        EXPECT_LE(buffered.GetDataSize(), 60000u * 2u);
        const AudioData streamed("damaged.ogg", true);
        if (streamed.IsLoaded()) {
            AudioStream stream(streamed);
            for (int refill = 0; refill < 8; ++refill) {
                // Each refill, looping between frames 1000 and 50000, stays within one stream
                // buffer.
                EXPECT_LE(stream.Fill(true, 1000, 50000), stream.GetBufferBytes());
            }
        }
    }
}

// Writes the value's low bits at the bit position, lowest bit first, as
// Vorbis packs its fields (whole bytes so come out little-endian).
void SetBits(std::string& bytes, size_t position, int count, uint32 value)
{
    // Bit positions count from the start of the file, lowest bit of each byte first. For example,
    // position 10 is bit 2 of byte 1.
    for (int bit = 0; bit < count; ++bit, ++position) {
        const char mask = static_cast<char>(1 << (position % 8));
        // Each bit of the value sets or clears its bit in the file, so a field is fully
        // overwritten whatever it held before.
        bytes[position / 8] = static_cast<char>(((value >> bit) & 1) != 0 ? bytes[position / 8] | mask : bytes[position / 8] & ~mask);
    }
}

// The mono fixture's comment header starts at byte 99: the packet type and
// "vorbis", the vendor length (52) at 106, the vendor, then the comment
// count (0) at 162. Its setup header follows at byte 167; the dimensions of
// codebook 25, the first with lookup type 1 (81 entries, 4 dimensions), sit
// at bit 10994 of the file. Each row rewrites fields; the decoder trusts
// them, and wrote outside its memory for the first row and turned 2^516
// into an int for the last.
TEST_F(AudioDataTest, OggHeadersTheDecoderWouldReadUnsafelyAreRefused)
{
    struct Field {
        size_t bit;
        int count;
        uint32 value;
    };
    struct Case {
        const char* what;
        std::vector<Field> fields;
        // npos keeps the whole file, because substr(0, npos) copies everything.
        size_t cutAt = std::string::npos;
    };
    const Case cases[] = {
        {"vendor length of all ones", {{106 * 8, 32, 0xFFFFFFFF}}},
        {"vendor length of 2^31", {{106 * 8, 32, 0x80000000}}},
        {"vendor length past the packet", {{106 * 8, 32, 4000}}},
        {"comment count past the packet", {{162 * 8, 32, 0x40000000}}},
        {"comment length of all ones", {{162 * 8, 32, 1}, {166 * 8, 32, 0xFFFFFFFF}}},
        {"file cut inside the vendor length", {}, 108},
        {"lookup codebook of 516 dimensions", {{10994, 16, 516}}},
    };
    const std::string sound = VellmaraTest::ReadWholeFile(SourcePath(sMonoOgg));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::string bytes = sound.substr(0, test.cutAt);
        for (const Field& field : test.fields) {
            SetBits(bytes, field.bit, field.count, field.value);
        }
        WriteWholeFile("lying.ogg", bytes);
        ErrorRecorder errors;
        // Whole loading and streaming must both refuse, since each opens its own decoder.
        EXPECT_FALSE(AudioData("lying.ogg", false).IsLoaded());
        EXPECT_FALSE(AudioData("lying.ogg", true).IsLoaded());
        EXPECT_TRUE(errors.Contains("is the file ogg format \"lying.ogg\""));
    }
}

// Made by the Ogg fuzz target from the stereo fixture: it decodes to values
// far beyond full scale, on which the decoder's own 16-bit conversion
// overflowed an int. They come out clamped.
TEST_F(AudioDataTest, OggSamplesBeyondFullScaleAreClamped)
{
    const std::string path = SourcePath("tests/grellwick/audio/data/beyond_full_scale.ogg");
    VorbisDecoder decoder(path);
    ASSERT_TRUE(decoder.IsOpen());
    std::vector<int16> block(4096 * 2);
    bool clamped = false;
    // Reads run until a read returns no frames, and only the samples of the frames actually
    // returned are checked.
    for (uint32 frames = 0; (frames = decoder.ReadFrames(block.data(), 2, 4096)) > 0;) {
        clamped = clamped || std::any_of(block.begin(), block.begin() + frames * 2,
                                         [](int16 sample) { return sample == 32767 || sample == -32768; });
    }
    EXPECT_TRUE(clamped);
    EXPECT_TRUE(AudioData(path, false).IsLoaded());
}

TEST_F(AudioDataTest, StreamBuffersHoldHalfASecond)
{
    const AudioData mono(SourcePath(sMonoOgg), true);
    const AudioStream monoStream(mono);
    // Half a second at 22050 Hz is 11025 frames, or 22050 bytes at 2 bytes per mono frame.
    EXPECT_EQ(monoStream.GetFramesPerBuffer(), 11025u);
    EXPECT_EQ(monoStream.GetBufferBytes(), 22050u);

    const AudioData stereo(SourcePath(sStereoOgg), true);
    const AudioStream stereoStream(stereo);
    EXPECT_EQ(stereoStream.GetFramesPerBuffer(), 22050u);
    // 44100 / 2 = 22050 frames, at 4 bytes per stereo 16-bit frame, is 88200 bytes.
    EXPECT_EQ(stereoStream.GetBufferBytes(), 88200u);
}

// Refill sizes in bytes of a 60000-frame mono stream (11025 frames a refill).
std::vector<uint32> FillSizes(AudioStream& stream, int refills, bool looping, uint32 loopStart, uint32 loopEnd)
{
    // Each entry is the byte count one Fill call returned.
    std::vector<uint32> sizes;
    for (int refill = 0; refill < refills; ++refill) {
        sizes.push_back(stream.Fill(looping, loopStart, loopEnd));
    }
    return sizes;
}

TEST_F(AudioDataTest, StreamLoopsBetweenItsLoopPoints)
{
    ErrorRecorder errors;
    const AudioData data(SourcePath(sMonoOgg), true);
    const uint32 full = 22050;

    // Frames [0, 50000) once, then [1000, 50000) over and over.
    AudioStream looped(data);
    // Four full refills reach frame 44100. The fifth stops at frame 50000 after 5900 frames, and
    // the position jumps back to the loop start, 1000.
    EXPECT_EQ(FillSizes(looped, 5, true, 1000, 50000), (std::vector<uint32>{full, full, full, full, 5900 * 2}));
    EXPECT_EQ(looped.GetFramePosition(), 1000u);
    // From frame 1000, four full refills reach 45100, leaving 4900 frames up to 50000.
    EXPECT_EQ(FillSizes(looped, 5, true, 1000, 50000), (std::vector<uint32>{full, full, full, full, 4900 * 2}));
    EXPECT_EQ(looped.GetFramePosition(), 1000u);

    // Equal loop points: the whole file, again from frame 0.
    AudioStream whole(data);
    // 5 × 11025 = 55125 frames, leaving 4875 of the 60000. The stream then wraps to frame 0, so
    // the seventh refill is full again and ends at 11025.
    EXPECT_EQ(FillSizes(whole, 7, true, 0, 0), (std::vector<uint32>{full, full, full, full, full, 4875 * 2, full}));
    EXPECT_EQ(whole.GetFramePosition(), 11025u);

    // Without looping the stream runs dry.
    AudioStream once(data);
    // The same sizes as the whole-file loop until the end, then 0 for every further refill.
    EXPECT_EQ(FillSizes(once, 8, false, 1000, 50000), (std::vector<uint32>{full, full, full, full, full, 4875 * 2, 0, 0}));
    EXPECT_TRUE(errors.Empty());
}

// Services the player as the audio thread does until it completes.
bool WaitUntilComplete(AudioPlayer& player, std::chrono::milliseconds limit)
{
    // A time limit keeps a player that never completes from hanging the test.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // Update returns true once the player has completed.
        if (player.Update()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A player that was never given data counts as complete from the start.
TEST_F(AudioDataTest, PlayerPlaysToTheEndOrUntilStopped)
{
    ErrorRecorder errors;
    const auto shortSound = LoadBytes("short.wav", SineWavSeconds(0.05));
    AudioPlayer idle(1);
    EXPECT_TRUE(idle.IsComplete());

    AudioPlayer player(2);
    player.Play(shortSound, false);
    EXPECT_TRUE(player.HasData());
    EXPECT_TRUE(WaitUntilComplete(player, std::chrono::seconds(3)));
    // The player releases its data once it completes.
    EXPECT_FALSE(player.HasData());

    const auto longSound = LoadBytes("long.wav", SineWavSeconds(1.0));
    AudioPlayer looping(3);
    looping.Play(longSound, true);
    // A one-second looping sound is still playing on its first update.
    EXPECT_FALSE(looping.Update());
    looping.Stop();
    EXPECT_TRUE(looping.IsComplete());
    looping.Play(true); // data already released: nothing to restart
    EXPECT_TRUE(looping.IsComplete());
    EXPECT_TRUE(errors.Empty());
}

TEST_F(AudioDataTest, StreamedSoundEndsAndCompletes)
{
    ErrorRecorder errors;
    const auto stream = std::make_shared<AudioData>(SourcePath(sStereoOgg), true);
    AudioPlayer player(1);
    player.Play(stream, false);
    EXPECT_FALSE(player.IsComplete());
    // 30000 frames at 44100 Hz: about 0.7 s of sound.
    EXPECT_TRUE(WaitUntilComplete(player, std::chrono::seconds(4)));
    EXPECT_TRUE(errors.Empty());
}

TEST_F(AudioDataTest, VolumeAndPitchOutOfRangeAreReported)
{
    ErrorRecorder errors;
    AudioPlayer player(1);
    player.SetVolume(1.2f);
    EXPECT_TRUE(errors.Contains("gwExternalError: Expected volume to remain within range: (0.0f <= volume <= 1.0f)."));
    // An out-of-range volume is reported but still kept.
    EXPECT_FLOAT_EQ(player.GetVolume(), 1.2f);
    errors.Clear();
    player.SetPitch(-1.0f);
    // Exactly one message: the pitch report alone, with no volume report.
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{"gwExternalError: Expected pitch to remain a positive value."});
}

} // namespace
