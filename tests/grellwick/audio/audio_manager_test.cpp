// The audio manager with its thread on the silent OpenAL device: event tables,
// random choice, volumes, the handles of sounds that ended, the sound limit
// and shutting down while sounds play.
#include "grellwick/audio/gw_audio_manager.h"
#include "support/test_support.h"
#include "tests/grellwick/audio/audio_test_support.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace {

using namespace AudioTest;
using Grellwick::Audio::AudioDataHandle;
using Grellwick::Audio::AudioHandle;
using Grellwick::Audio::theAudioManager;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::SourcePath;
using VellmaraTest::WriteWholeFile;

// Every test starts with the thread running and ends with it stopped, which
// also unloads whatever tables the test left loaded.
class AudioManagerTest : public testing::Test {
protected:
    // Runs once for the whole suite, before any test starts the audio thread, so the silent driver
    // is chosen before the process makes its first OpenAL call. The sound files go under the
    // working directory, which is where the tables' root_path points.
    static void SetUpTestSuite()
    {
        UseSilentAudioDevice();
        std::filesystem::create_directories("sounds/effects");
        // At 22050 frames per second, 0.05 seconds is 1102 frames, so "beep" ends almost at once.
        // The two-second files outlast every check made while "hum" or "pick" plays.
        WriteWholeFile("sounds/effects/short.wav", SineWavSeconds(0.05));
        WriteWholeFile("sounds/effects/long.wav", SineWavSeconds(2.0));
        WriteWholeFile("sounds/effects/other.wav", SineWavSeconds(2.0));
        // The Ogg file backs the "music" event, which is the one streamed event in the table.
        std::filesystem::copy_file(SourcePath("tests/grellwick/audio/data/sine_22050_mono.ogg"), "sounds/effects/music.ogg",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // The manager is a single global shared by every test. Both volume factors are reset here
    // because the volume test leaves them at other values.
    void SetUp() override
    {
        theAudioManager.StartAudioThread();
        theAudioManager.SetSoundVolume(1.0f);
        theAudioManager.SetMusicVolume(1.0f);
    }

    void TearDown() override { theAudioManager.StopAudioThread(); }

    // An ASSERT inside a helper returns only from the helper, so a failed load marks the test
    // failed but the test body still runs.
    static void LoadTable(const std::string& name, const std::string& json)
    {
        WriteWholeFile(name + ".json", json);
        ASSERT_TRUE(theAudioManager.LoadEventTable(name, name + ".json"));
    }

    // The manager keeps its sources to itself, so the test looks through the
    // names OpenAL hands out.
    static std::vector<ALuint> LiveSources()
    {
        std::vector<ALuint> sources;
        // Only names 1 through 1023 are probed; 0 is OpenAL's null name and never a source.
        for (ALuint name = 1; name < 1024; ++name) {
            if (alIsSource(name)) {
                sources.push_back(name);
            }
        }
        return sources;
    }

    // A tick drops finished and stopped sounds with their sources.
    static void WaitForNoSources()
    {
        // This waits up to 150 times 20 ms, about three seconds, for the manager's tick to delete
        // the sources. The next OnlySourceGain then sees only the new sound's source.
        for (int wait = 0; wait < 150 && !LiveSources().empty(); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(LiveSources().empty());
    }

    // The gain of the one source that exists.
    static float OnlySourceGain()
    {
        const std::vector<ALuint> sources = LiveSources();
        EXPECT_EQ(sources.size(), 1u);
        // The -1 result appears only when no source exists, and the size check above has already
        // failed in that case.
        float gain = -1.0f;
        if (!sources.empty()) {
            alGetSourcef(sources.front(), AL_GAIN, &gain);
        }
        return gain;
    }

    static bool WaitUntilComplete(const AudioHandle& handle)
    {
        // This uses the same three-second budget. A timeout returns false so that the caller's
        // ASSERT stops the test.
        for (int wait = 0; wait < 150; ++wait) {
            if (handle.IsComplete()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

// The "pick" event has two sources, and the second carries its own volume and looping flag. In
// "ranged" the gain is drawn from min to max. The range in "narrow" is 0.505 - 0.5 = 0.005. The
// backslash root_path still loads, because EventsPlayAndStop expects no errors.
const char* sTable = R"({
  "version": 2,
  "root_path": "sounds\\effects",
  "audio_events": [
    { "name": "beep", "source": "short.wav" },
    { "name": "hum", "looping": true, "source": ["long.wav"] },
    { "name": "pick", "looping": true, "source": ["long.wav", { "file": "other.wav", "volume": 0.5, "looping": false }] },
    { "name": "ranged", "looping": true, "volume": 0.8, "min_volume": 0.5, "max_volume": 0.6, "source": "long.wav" },
    { "name": "narrow", "looping": true, "volume": 0.8, "min_volume": 0.5, "max_volume": 0.505, "source": "long.wav" },
    { "name": "music", "looping": true, "music": true, "streaming": true, "start_loop": 1000, "end_loop": 50000,
      "source": "music.ogg" }
  ]
})";

TEST_F(AudioManagerTest, EventsPlayAndStop)
{
    ErrorRecorder errors;
    LoadTable("audio_events", sTable);
    const AudioHandle first = theAudioManager.PlayEvent("audio_events", "hum");
    const AudioHandle second = theAudioManager.PlayEvent("audio_events", "music");
    EXPECT_TRUE(first.GetAudioData().IsValid());
    // Channels are handed out in sequence, so the second sound gets the next number after the
    // first.
    EXPECT_EQ(second.GetChannel(), first.GetChannel() + 1);
    EXPECT_FALSE(first.IsComplete());
    EXPECT_FALSE(second.IsComplete());

    // Stopping a copy marks the original complete as well, so copies share one sound's state.
    AudioHandle stopped = first;
    stopped.Stop();
    EXPECT_TRUE(first.IsComplete());
    // The stream keeps playing through several refills.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_FALSE(second.IsComplete());
    // Unloading the table also stops the stream that came from it.
    theAudioManager.UnloadEventTable("audio_events");
    EXPECT_TRUE(second.IsComplete());
    // gtest streams the message only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(AudioManagerTest, RandomChoiceUsesEverySourceWithItsOwnVolume)
{
    LoadTable("audio_events", sTable);
    std::set<uint32> dataSeen;
    std::set<float> gainsSeen;
    // The loop stops early once both files have been seen; 40 plays bound the wait on the random
    // choice.
    for (int play = 0; play < 40 && dataSeen.size() < 2; ++play) {
        AudioHandle handle = theAudioManager.PlayEvent("audio_events", "pick");
        dataSeen.insert(handle.GetAudioData().GetValue());
        // The gains are 1.0 for long.wav, which has no volume of its own, and 0.5 for other.wav.
        gainsSeen.insert(OnlySourceGain());
        handle.Stop();
        WaitForNoSources();
    }
    EXPECT_EQ(dataSeen.size(), 2u);
    EXPECT_EQ(gainsSeen, (std::set<float>{0.5f, 1.0f}));
}

TEST_F(AudioManagerTest, VolumeRangesAndGlobalVolumes)
{
    LoadTable("audio_events", sTable);
    AudioHandle ranged = theAudioManager.PlayEvent("audio_events", "ranged");
    const float gain = OnlySourceGain();
    // The lower bound is inclusive and the upper bound is exclusive.
    EXPECT_GE(gain, 0.5f);
    EXPECT_LT(gain, 0.6f);
    ranged.Stop();
    WaitForNoSources();

    // A range of 0.01 or less plays at "volume".
    AudioHandle narrow = theAudioManager.PlayEvent("audio_events", "narrow");
    EXPECT_FLOAT_EQ(OnlySourceGain(), 0.8f);
    // The sound factor applies at once; the music factor leaves it alone.
    theAudioManager.SetMusicVolume(0.1f);
    EXPECT_FLOAT_EQ(OnlySourceGain(), 0.8f);
    // Negative values clamp to 0. Then 0.5 × 0.8 gives 0.4, a music volume of 1.5 clamps to 1.0,
    // and the handle's volume of 1.0 replaces 0.8 to give 1.0 × 0.5.
    theAudioManager.SetSoundVolume(-1.0f);
    EXPECT_EQ(theAudioManager.GetSoundVolume(), 0.0f);
    EXPECT_EQ(OnlySourceGain(), 0.0f);
    theAudioManager.SetSoundVolume(0.5f);
    EXPECT_FLOAT_EQ(OnlySourceGain(), 0.4f);
    theAudioManager.SetMusicVolume(1.5f);
    EXPECT_EQ(theAudioManager.GetMusicVolume(), 1.0f);
    narrow.SetVolume(1.0f);
    EXPECT_FLOAT_EQ(OnlySourceGain(), 0.5f);
    narrow.Stop();
}

TEST_F(AudioManagerTest, HandleOfAnEndedSoundStartsItAgain)
{
    LoadTable("audio_events", sTable);
    AudioHandle beep = theAudioManager.PlayEvent("audio_events", "beep");
    const uint32 firstChannel = beep.GetChannel();
    ASSERT_TRUE(WaitUntilComplete(beep));
    WaitForNoSources();
    // Replaying the handle of a finished sound starts it on a fresh channel numbered above the old
    // one.
    beep.Play(false);
    EXPECT_GT(beep.GetChannel(), firstChannel);
    EXPECT_FALSE(beep.IsComplete());
    EXPECT_TRUE(WaitUntilComplete(beep));
}

TEST_F(AudioManagerTest, AtMostThirtyTwoSounds)
{
    LoadTable("audio_events", sTable);
    std::vector<AudioHandle> playing;
    // Thirty-two looping sounds fill the limit, and each gets a nonzero channel.
    for (int sound = 0; sound < 32; ++sound) {
        playing.push_back(theAudioManager.PlayEvent("audio_events", "hum"));
        EXPECT_NE(playing.back().GetChannel(), 0u);
    }
    // The 33rd request is refused. Its handle has no data and channel 0, it counts as complete,
    // and Play on it still gets no channel.
    AudioHandle refused = theAudioManager.PlayEvent("audio_events", "hum");
    EXPECT_FALSE(refused.GetAudioData().IsValid());
    EXPECT_EQ(refused.GetChannel(), 0u);
    EXPECT_TRUE(refused.IsComplete());
    refused.Play(false);
    EXPECT_EQ(refused.GetChannel(), 0u);
}

TEST_F(AudioManagerTest, TableFilesAndTheirFaults)
{
    ErrorRecorder errors;
    LoadTable("audio_events", sTable);
    // A second load under a name already in use fails and leaves the first table loaded.
    EXPECT_FALSE(theAudioManager.LoadEventTable("audio_events", "audio_events.json"));
    EXPECT_TRUE(errors.Contains("EventTable \"audio_events\" has already been loaded."));

    struct Case {
        const char* json;
        const char* report;
    } cases[] = {
        {"", "gwDataError: Expected event table data to be a structure of information. Table: \"bad.json\""},
        {"[1, 2]", "gwDataError: Expected event table data to be a structure of information. Table: \"bad.json\""},
        {R"({"version": 2})", "gwDataError: Expected event table to have an array named: audio_events. Table: \"bad.json\""},
        {R"({"audio_events": [{"name": "a", "source": "sounds/effects/short.wav"}, {"source": "x.wav"}]})",
         "gwDataError: Expected each audio_event object to have a \"name\". Table: \"bad.json\""},
        {R"({"audio_events": [{"name": "a"}]})",
         "gwDataError: Expected each audio_event object to have a \"source\". Table: \"bad.json\" for event: \"a\""},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.json);
        errors.Clear();
        WriteWholeFile("bad.json", entry.json);
        EXPECT_FALSE(theAudioManager.LoadEventTable("bad", "bad.json"));
        EXPECT_TRUE(errors.Contains(entry.report));
        // None of the rejected files may produce a "cleaned up" report.
        EXPECT_FALSE(errors.Contains("cleaned up"));
    }

    // A source that does not load is reported; the rest of the table works.
    errors.Clear();
    // The root path with a forward slash and a trailing slash is joined to each file name. The
    // missing file and the object without "file" are each reported, and short.wav is still kept
    // for the event.
    WriteWholeFile("partial.json", R"({"version": 3, "root_path": "sounds/effects/", "audio_events": [
        {"name": "a", "source": ["missing.wav", "short.wav", {"volume": 0.5}]}]})");
    EXPECT_TRUE(theAudioManager.LoadEventTable("partial", "partial.json"));
    EXPECT_TRUE(errors.Contains("gwDataError: Expected to load audio file: \"sounds/effects/missing.wav\" on Table: \"partial\" for event: \"a\""));
    EXPECT_TRUE(errors.Contains("gwDataError: EventTable \"partial\" for Event \"a\" expected source to contain a member \"file\""));
    EXPECT_NE(theAudioManager.PlayEvent("partial", "a").GetChannel(), 0u);

    errors.Clear();
    // An unknown table and an unknown event each return channel 0 with their own report.
    EXPECT_EQ(theAudioManager.PlayEvent("nothing", "a").GetChannel(), 0u);
    EXPECT_TRUE(errors.Contains("gwExternalError: No audio table with name \"nothing\" exists, was it loaded or misspelled?"));
    EXPECT_EQ(theAudioManager.PlayEvent("partial", "b").GetChannel(), 0u);
    EXPECT_TRUE(errors.Contains("gwExternalError: AudioEvent with name \"b\" does not exist in table."));
    theAudioManager.UnloadEventTable("partial");
    // Unloading a table a second time reports it instead of failing silently.
    theAudioManager.UnloadEventTable("partial");
    EXPECT_TRUE(errors.Contains("gwExternalError: EventTable \"partial\" is not loaded."));
}

TEST_F(AudioManagerTest, SharedFileIsReleasedWithItsLastReference)
{
    ErrorRecorder errors;
    LoadTable("audio_events", sTable);
    // "hum", "pick", "ranged" and "narrow" all hold long.wav.
    const AudioDataHandle extra = theAudioManager.LoadAudioData("./sounds/effects/long.wav", false);
    const AudioDataHandle shared = theAudioManager.LoadAudioData("sounds/effects/long.wav", false);
    AudioHandle hum = theAudioManager.PlayEvent("audio_events", "hum");
    EXPECT_EQ(hum.GetAudioData(), shared);
    EXPECT_NE(extra, shared);

    // The table's references are gone, but this test's reference keeps the file and its sound
    // alive until the release below.
    theAudioManager.UnloadEventTable("audio_events");
    EXPECT_FALSE(hum.IsComplete());
    theAudioManager.ReleaseAudioData(shared);
    EXPECT_TRUE(hum.IsComplete());
    theAudioManager.ReleaseAudioData(extra);
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(AudioManagerTest, ShutdownWithSoundsPlayingFreesEverything)
{
    ErrorRecorder errors;
    LoadTable("audio_events", sTable);
    const AudioHandle hum = theAudioManager.PlayEvent("audio_events", "hum");
    const AudioHandle music = theAudioManager.PlayEvent("audio_events", "music");
    // The jingle audio exists only while the thread runs: it is invalid after the stop and valid
    // again after the restart.
    const AudioHandle jingle = theAudioManager.PlaySound(AudioHandle(theAudioManager.GetJingleAudio()), false, false);
    EXPECT_FALSE(jingle.IsComplete());

    theAudioManager.StopAudioThread();
    EXPECT_FALSE(theAudioManager.IsAudioAvailable());
    EXPECT_TRUE(hum.IsComplete());
    EXPECT_TRUE(music.IsComplete());
    EXPECT_FALSE(theAudioManager.GetJingleAudio().IsValid());
    // The table went with the shutdown; stopping twice is harmless.
    theAudioManager.StopAudioThread();
    theAudioManager.StartAudioThread();
    EXPECT_TRUE(theAudioManager.GetJingleAudio().IsValid());
    // Reloading under the same name succeeds, which shows the shutdown unloaded the table.
    LoadTable("audio_events", sTable);
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(AudioManagerTest, WithoutASoundDevicePlayingIsQuiet)
{
    // With the thread stopped, tables and files still load, but each play gets channel 0 and
    // reports no error.
    theAudioManager.StopAudioThread();
    ErrorRecorder errors;
    LoadTable("audio_events", sTable);
    AudioHandle hum = theAudioManager.PlayEvent("audio_events", "hum");
    EXPECT_EQ(hum.GetChannel(), 0u);
    EXPECT_TRUE(hum.IsComplete());
    AudioHandle direct(theAudioManager.LoadAudioData("sounds/effects/short.wav", false));
    direct.Play(false);
    EXPECT_EQ(direct.GetChannel(), 0u);
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
    theAudioManager.ReleaseAudioData(direct.GetAudioData());
    theAudioManager.UnloadEventTable("audio_events");
}

} // namespace
