#pragma once
// The framework's one sound service. Game code names sounds by event ("crash"
// in the table "audio_events"); the manager picks one of the event's files at
// random, randomises volume and pitch within the event's ranges and answers an
// AudioHandle with which that one sound can be stopped, restarted or re-tuned.
// Sound files are decoded once into a reference-counted cache and shared.
//
// Threads and locking: an audio thread services the playing sounds every
// 100 ms. One mutex, theAudioMutex, guards the whole manager: every public
// operation of AudioManager and AudioHandle takes it exactly once, for its
// whole length, and never calls another public operation; the internal
// "Locked" functions expect it held and never take it. The thread's tick and
// its shutdown run under it too. Error handlers and log output are reached
// while it is held, so they must not call back into the audio manager.
//
// Without a sound device (a server, a machine without sound) tables and
// sound files still load and are checked, and playing is a quiet no-op that
// answers a handle whose sound is complete.

#include "grellwick/core/gw_defines.h"
#include "grellwick/core/gw_dynamic_structure.h"
#include "grellwick/core/gw_resource_cache.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Grellwick::gwImplementation {
class AudioData;
class AudioPlayer;
float GetAudioVolumeFactor(bool music);
} // namespace Grellwick::gwImplementation

namespace Grellwick::Audio {

struct AudioDataTag;
using AudioDataHandle = Core::ResourceHandle<AudioDataTag>;

// The caller's name for one playing sound: the audio data and the channel the
// manager gave the sound (0: no sound).
class AudioHandle {
public:
    // Refers to audio data without a playing sound yet; from the invalid data
    // handle it is the empty handle.
    AudioHandle(const AudioDataHandle& data = AudioDataHandle());

    // True when the sound is no longer playing (or never was).
    bool IsComplete() const;
    // Restarts the sound; when it is gone, starts the data again on a new
    // channel (not music, volume and pitch 1).
    void Play(bool looping);
    void SetPitch(float pitch);
    // 0..1 before the manager's sound or music volume.
    void SetVolume(float volume);
    void Stop();

    const AudioDataHandle& GetAudioData() const { return mAudioData; }
    uint32 GetChannel() const { return mChannel; }

private:
    friend class AudioManager;
    AudioHandle(const AudioDataHandle& data, uint32 channel) : mAudioData(data), mChannel(channel) {}

    AudioDataHandle mAudioData;
    uint32 mChannel = 0;
};

// One playable file of an event. Loop points are sample frames and work for
// streaming sounds only.
struct AudioEventSource {
    AudioDataHandle data;
    float volume = 1.0f;
    float minVolume = 1.0f;
    float maxVolume = 1.0f;
    float pitch = 1.0f;
    float minPitch = 1.0f;
    float maxPitch = 1.0f;
    uint32 startLoop = 0;
    uint32 endLoop = 0;
    bool looping = false;
    bool music = false;
    bool streaming = false;
};

// Events by name, each with the sources in the order added. The manager
// releases every source before it destroys a table.
class EventTable : public Core::Noncopyable {
public:
    using EventMap = std::map<std::string, std::vector<AudioEventSource>>;

    EventTable() = default;
    ~EventTable();

    void AddEventSource(const std::string& eventName, const AudioEventSource& source);
    // One source at random (no random draw for a single source); null after a
    // report when the event is missing or empty.
    const AudioEventSource* GetRandomSource(const std::string& eventName) const;
    EventMap& GetEvents() { return mEvents; }

private:
    EventMap mEvents;
};

class AudioManager : public Core::Noncopyable {
public:
    static constexpr size_t sMaximumPlayers = 32;
    static constexpr int sCurrentTableVersion = 2;

    AudioManager();
    ~AudioManager();

    // Loads an event-table file under a name; false after a report when the
    // table cannot be used (no table is entered then).
    bool LoadEventTable(const std::string& tableName, const std::string& filePath);
    // Releases every source's audio data and destroys the table.
    void UnloadEventTable(const std::string& tableName);
    // Starts one random source of the event. The invalid handle when 32 sounds
    // already play, without a sound device, or after a report.
    AudioHandle PlayEvent(const std::string& tableName, const std::string& eventName);
    // Starts the handle's audio data on a new channel, volume and pitch 1.
    AudioHandle PlaySound(const AudioHandle& audio, bool looping, bool music);

    // Clamped to 0..1 and applied to every playing sound at once.
    void SetSoundVolume(float volume);
    void SetMusicVolume(float volume);
    float GetSoundVolume() const;
    float GetMusicVolume() const;

    // The file's cached audio data, one more reference; loaded when missing.
    // The invalid handle after a report when the file cannot be used.
    AudioDataHandle LoadAudioData(const std::string& filePath, bool streaming);
    // Drops one reference; the last one stops the data's sounds and frees it.
    void ReleaseAudioData(const AudioDataHandle& handle);
    // The built-in jingle, valid while the audio thread runs with a device.
    AudioDataHandle GetJingleAudio() const;
    // A sound device is open: sounds are really played.
    bool IsAudioAvailable() const;

    // Opens the sound device and starts the audio thread.
    void StartAudioThread();
    // Ends the thread, which first unloads every table and frees every sound,
    // buffer, the context and the device. Nothing when the thread does not run.
    void StopAudioThread();

private:
    friend class AudioHandle;
    friend float gwImplementation::GetAudioVolumeFactor(bool music);
    struct Record;

    bool LoadEventTableLocked(const std::string& tableName, const std::string& filePath);
    bool LoadEventLocked(EventTable& table, const std::string& tableName, const std::string& filePath, const std::string& rootPath,
                         const Core::DynamicStructure& event);
    void LoadEventSourceLocked(EventTable& table, const std::string& filePath, AudioEventSource& source, const std::string& tableName,
                               const std::string& eventName);
    AudioDataHandle LoadAudioDataLocked(const std::string& filePath, bool streaming);
    void ReleaseAudioDataLocked(const AudioDataHandle& handle);
    void ReleaseTableSourcesLocked(EventTable& table);
    void UnloadEventTableLocked(const std::string& tableName);
    AudioHandle PlaySoundLocked(const AudioHandle& audio, bool looping, bool music);
    // A new player on the next channel, in the list with its music flag set;
    // null after a report, without a sound device, or at the player limit.
    std::shared_ptr<gwImplementation::AudioPlayer> CreatePlayerLocked(const AudioDataHandle& data, bool music,
                                                                      std::shared_ptr<gwImplementation::AudioData>& audioData);
    void SetVolumeLocked(float& storedVolume, float volume);
    uint32 NextChannelIdentifier();

    void OpenAudioDeviceLocked();
    void AudioThreadMain();
    void UpdatePlayersLocked();
    void ShutdownAudioLocked();

    std::unique_ptr<Record> mRecord;
};

// The process-wide manager and the mutex that guards it.
extern std::mutex theAudioMutex;
extern AudioManager theAudioManager;

// "root_path" of an event table: '\' becomes '/', and a non-empty path ends in
// '/'. Empty unless the value is a string.
std::string ReadRootPath(const Core::DynamicStructure& value);

} // namespace Grellwick::Audio
