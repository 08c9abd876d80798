/*
 * Manages OpenAL sound: it caches audio data by file path with reference counts, loads JSON event
 * tables that map event names to sources with volume and pitch ranges, and runs a background
 * thread that updates the active players on each tick. Public calls take theAudioMutex, and
 * methods whose names end in Locked expect it to be held already. AudioHandle methods take the
 * same mutex and find their player through the one global manager. StartAudioThread opens the
 * device and context, and no player is created without a context. When StopAudioThread clears the
 * running flag, the thread itself tears the audio down before it exits.
 */
#include "grellwick/audio/gw_audio_manager.h"

#include "grellwick/audio/implementation/gwi_audio_data.h"
#include "grellwick/audio/implementation/gwi_audio_player.h"
#include "grellwick/audio/implementation/gwi_jingle.h"
#include "grellwick/audio/implementation/gwi_openal.h"
#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_json_file.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/math/gw_random.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

namespace Grellwick::Audio {

using Core::DynamicStructure;
using Core::Error::TriggerError;
using gwImplementation::AudioData;
using gwImplementation::AudioPlayer;

namespace {

// The audio thread's tick.
constexpr std::chrono::milliseconds sTickInterval(100);

// A cached resource: the data shared with players, kept with the path it was loaded under.
struct AudioDataEntry {
    std::string filePath;
    std::shared_ptr<AudioData> data;
};

// Ties each live player to the cache handle it plays. FindPlayer checks this handle against the
// caller's, and ReleaseAudioDataLocked uses it to stop every player on a buffer that is about to
// be destroyed.
struct PlayerEntry {
    std::shared_ptr<AudioPlayer> player;
    AudioDataHandle data;
};

// Set by the constructor and cleared by the destructor, so a second manager is reported.
AudioManager* sInstance = nullptr;

// Wakes the audio thread when it is asked to stop, so stopping does not wait
// out a whole tick. Waits on theAudioMutex.
std::condition_variable sAudioThreadWakeUp;

// Returned on every failed start. Its data handle is invalid, so Play on it does nothing and
// IsComplete reports true.
const AudioHandle sNoSound{AudioDataHandle()};

// A random factor in [0, 1).
float RandomFactor()
{
    return static_cast<float>(Math::RandomInteger()) / 32768.0f;
}

// The value itself, or one drawn from [minimum, maximum) when the range is
// wider than 0.01.
float ChooseInRange(float value, float minimum, float maximum)
{
    // Ranges of 0.01 or less keep the fixed value. For example, min 0.995 and max 1.0 differ by
    // 0.005, so value is returned, and the defaults of 1.0 and 1.0 also give value.
    if (maximum - minimum > 0.01f) {
        return minimum + RandomFactor() * (maximum - minimum);
    }
    return value;
}

} // namespace

// All mutable audio state, read and written only under theAudioMutex, by both the caller threads
// and the audio thread.
struct AudioManager::Record {
    Core::ResourceCache<AudioDataEntry, AudioDataTag> cache;
    std::vector<PlayerEntry> players;
    std::map<std::string, std::unique_ptr<EventTable>> tables;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // Source of channel identifiers. It counts up from 0, and the first channel handed out is 1.
    uint32 channelCounter = 0;
    float musicVolume = 1.0f;
    float soundVolume = 1.0f;
    std::thread thread;
    // Read by the audio thread's wait predicate, so it must only change under the mutex, followed
    // by a notify.
    bool running = false;
    // The built-in sound, created with the device and dropped at shutdown.
    AudioDataHandle jingle;

    // Looks players up by channel. An invalid data handle matches any player on that channel,
    // while a valid one must equal the entry's data, or the result is null.
    std::shared_ptr<AudioPlayer> FindPlayer(uint32 channel, const AudioDataHandle& data) const
    {
        for (const PlayerEntry& entry : players) {
            if (entry.player->GetChannel() == channel) {
                return data.IsValid() && data != entry.data ? nullptr : entry.player;
            }
        }
        return nullptr;
    }
};

std::mutex theAudioMutex;
AudioManager theAudioManager;

// ---------------------------------------------------------------------------
// EventTable

EventTable::~EventTable()
{
    // Only the manager can give back the references held by the sources, through
    // ReleaseTableSourcesLocked, so a table must reach here with its event map cleared.
    if (!mEvents.empty()) {
        TriggerError(__FILE__, __LINE__, "gwInternalError: This should have already been cleaned up by AudioManager.");
    }
}

void EventTable::AddEventSource(const std::string& eventName, const AudioEventSource& source)
{
    // The first source creates the event's list. A name that appears again in the file adds more
    // sources to the same list.
    mEvents[eventName].push_back(source);
}

const AudioEventSource* EventTable::GetRandomSource(const std::string& eventName) const
{
    const auto found = mEvents.find(eventName);
    if (found == mEvents.end()) {
        TriggerError(__FILE__, __LINE__, "gwExternalError: AudioEvent with name \"%s\" does not exist in table.", eventName.c_str());
        return nullptr;
    }
    const std::vector<AudioEventSource>& sources = found->second;
    if (sources.empty()) {
        TriggerError(__FILE__, __LINE__, "gwInternalError: AudioEvent with name \"%s\" does not contain any audio handles.",
                     eventName.c_str());
        return nullptr;
    }
    if (sources.size() == 1) {
        return &sources.front();
    }
    // Picks uniformly by index modulo the count. For example, with 3 sources and a draw of 7, the
    // result is index 1.
    return &sources[size_t(Math::RandomInteger()) % sources.size()];
}

// ---------------------------------------------------------------------------
// AudioHandle

AudioHandle::AudioHandle(const AudioDataHandle& data) : mAudioData(data) {}

// A handle whose player was pruned after finishing, or one that never started, finds no player and
// so counts as complete.
bool AudioHandle::IsComplete() const
{
    std::lock_guard<std::mutex> lock(theAudioMutex);
    const std::shared_ptr<AudioPlayer> player = theAudioManager.mRecord->FindPlayer(mChannel, mAudioData);
    return player == nullptr || player->IsComplete();
}

// An existing player that still has data is restarted in place. Otherwise a new player is started
// with music off, and the handle takes on its channel.
void AudioHandle::Play(bool looping)
{
    std::lock_guard<std::mutex> lock(theAudioMutex);
    const std::shared_ptr<AudioPlayer> player = theAudioManager.mRecord->FindPlayer(mChannel, mAudioData);
    if (player != nullptr && player->HasData()) {
        player->Play(looping);
        return;
    }
    if (!mAudioData.IsValid()) {
        return;
    }
    // A refused start keeps the data, so a later Play can try again.
    const AudioHandle started = theAudioManager.PlaySoundLocked(*this, looping, false);
    mChannel = started.mChannel;
}

void AudioHandle::SetPitch(float pitch)
{
    std::lock_guard<std::mutex> lock(theAudioMutex);
    if (const std::shared_ptr<AudioPlayer> player = theAudioManager.mRecord->FindPlayer(mChannel, mAudioData)) {
        player->SetPitch(pitch);
    }
}

void AudioHandle::SetVolume(float volume)
{
    std::lock_guard<std::mutex> lock(theAudioMutex);
    if (const std::shared_ptr<AudioPlayer> player = theAudioManager.mRecord->FindPlayer(mChannel, mAudioData)) {
        player->SetVolume(volume);
    }
}

void AudioHandle::Stop()
{
    std::lock_guard<std::mutex> lock(theAudioMutex);
    if (const std::shared_ptr<AudioPlayer> player = theAudioManager.mRecord->FindPlayer(mChannel, mAudioData)) {
        player->Stop();
    }
}

// ---------------------------------------------------------------------------
// AudioManager: construction, volumes

AudioManager::AudioManager() : mRecord(std::make_unique<Record>())
{
    // The logger must outlive the manager: stopping a forgotten thread at exit
    // still logs.
    Core::Logger::Instance();
    // Only reported; the newer object still becomes the instance.
    if (sInstance != nullptr) {
        TriggerError(__FILE__, __LINE__, "gwError: There are more than one AudioManager objects in existence. There can only be one.");
    }
    sInstance = this;
}

AudioManager::~AudioManager()
{
    // A thread still running at exit would end the process.
    StopAudioThread();
    if (sInstance == this) {
        sInstance = nullptr;
    }
}

void AudioManager::SetSoundVolume(float volume)
{
    std::lock_guard<std::mutex> lock(theAudioMutex);
    SetVolumeLocked(mRecord->soundVolume, volume);
}

void AudioManager::SetMusicVolume(float volume)
{
    std::lock_guard<std::mutex> lock(theAudioMutex);
    SetVolumeLocked(mRecord->musicVolume, volume);
}

// Clamps the stored factor to [0, 1], for example 1.4 becomes 1. Each player is then given its own
// volume again so that it combines that volume with the new factor.
void AudioManager::SetVolumeLocked(float& storedVolume, float volume)
{
    storedVolume = std::clamp(volume, 0.0f, 1.0f);
    for (const PlayerEntry& entry : mRecord->players) {
        entry.player->SetVolume(entry.player->GetVolume());
    }
}

float AudioManager::GetSoundVolume() const
{
    std::lock_guard<std::mutex> lock(theAudioMutex);
    return mRecord->soundVolume;
}

float AudioManager::GetMusicVolume() const
{
    std::lock_guard<std::mutex> lock(theAudioMutex);
    return mRecord->musicVolume;
}

bool AudioManager::IsAudioAvailable() const
{
    std::lock_guard<std::mutex> lock(theAudioMutex);
    return mRecord->context != nullptr;
}

AudioDataHandle AudioManager::GetJingleAudio() const
{
    std::lock_guard<std::mutex> lock(theAudioMutex);
    return mRecord->jingle;
}

// ---------------------------------------------------------------------------
// Event tables

std::string ReadRootPath(const DynamicStructure& value)
{
    if (!value.IsString()) {
        return "";
    }
    std::string path = value.AsString();
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

bool AudioManager::LoadEventTable(const std::string& tableName, const std::string& filePath)
{
    std::lock_guard<std::mutex> lock(theAudioMutex);
    return LoadEventTableLocked(tableName, filePath);
}

bool AudioManager::LoadEventTableLocked(const std::string& tableName, const std::string& filePath)
{
    // Checked before the file is read, so a duplicate name costs no parsing and leaves the loaded
    // table untouched.
    if (mRecord->tables.count(tableName) != 0) {
        TriggerError(__FILE__, __LINE__, "EventTable \"%s\" has already been loaded.", tableName.c_str());
        return false;
    }
    const DynamicStructure data = Core::LoadJsonFile(filePath);
    if (!data.IsStructure()) {
        TriggerError(__FILE__, __LINE__, "gwDataError: Expected event table data to be a structure of information. Table: \"%s\"",
                     filePath.c_str());
        return false;
    }
    const std::string rootPath = ReadRootPath(data.GetMember("root_path"));
    // A mismatched or missing version only warns; loading goes on.
    if (data.GetMember("version").AsIntegerWithDefault(0) != sCurrentTableVersion) {
        Core::LogInternal(2, "gwDataWarning: EventTable file: \"%s\" is older or newer than version: %d\n", filePath.c_str(),
                          sCurrentTableVersion);
    }
    const DynamicStructure& events = data.GetMember("audio_events");
    if (!events.IsArray()) {
        TriggerError(__FILE__, __LINE__, "gwDataError: Expected event table to have an array named: audio_events. Table: \"%s\"",
                     filePath.c_str());
        return false;
    }
    // Built apart from the map and moved in only after every event has loaded, so a failed load
    // never leaves a partial table under the name.
    auto table = std::make_unique<EventTable>();
    for (size_t index = 0; index < events.ArraySize(); ++index) {
        if (!LoadEventLocked(*table, tableName, filePath, rootPath, events[index])) {
            // The sources loaded so far give their references back.
            ReleaseTableSourcesLocked(*table);
            return false;
        }
    }
    mRecord->tables[tableName] = std::move(table);
    return true;
}

namespace {

// Reads the event-wide defaults. Volume and pitch default to 1 with equal bounds, and loop points
// default to 0, which means none. Loop points may use the whole uint32 range.
AudioEventSource ReadEventSettings(const DynamicStructure& event, const std::string& tableName, const std::string& eventName)
{
    AudioEventSource source;
    source.looping = event.GetMember("looping").AsBooleanWithDefault(false);
    source.music = event.GetMember("music").AsBooleanWithDefault(false);
    source.streaming = event.GetMember("streaming").AsBooleanWithDefault(false);
    source.volume = event.GetMember("volume").AsFloatWithDefault(1.0f);
    source.minVolume = event.GetMember("min_volume").AsFloatWithDefault(1.0f);
    source.maxVolume = event.GetMember("max_volume").AsFloatWithDefault(1.0f);
    source.pitch = event.GetMember("pitch").AsFloatWithDefault(1.0f);
    source.minPitch = event.GetMember("min_pitch").AsFloatWithDefault(1.0f);
    source.maxPitch = event.GetMember("max_pitch").AsFloatWithDefault(1.0f);
    const std::string where = "\" Out of Range on Table: \"" + tableName + "\" for event: \"" + eventName + "\"";
    source.startLoop =
        event.GetMember("start_loop").AsRangedIntegerWithDefault<uint32>(0, "gwDataError: \"start_loop" + where, 0, 4294967295u);
    source.endLoop = event.GetMember("end_loop").AsRangedIntegerWithDefault<uint32>(0, "gwDataError: \"end_loop" + where, 0, 4294967295u);
    return source;
}

// Volume and pitch of a source object override the event's for that file.
void ReadSourceOverrides(const DynamicStructure& sourceObject, AudioEventSource& source)
{
    source.volume = sourceObject.GetMember("volume").AsFloatWithDefault(source.volume);
    source.minVolume = sourceObject.GetMember("min_volume").AsFloatWithDefault(source.minVolume);
    source.maxVolume = sourceObject.GetMember("max_volume").AsFloatWithDefault(source.maxVolume);
    source.pitch = sourceObject.GetMember("pitch").AsFloatWithDefault(source.pitch);
    source.minPitch = sourceObject.GetMember("min_pitch").AsFloatWithDefault(source.minPitch);
    source.maxPitch = sourceObject.GetMember("max_pitch").AsFloatWithDefault(source.maxPitch);
}

void WarnOnBufferedLoopPoints(const AudioEventSource& source, const std::string& tableName, const std::string& eventName)
{
    // Since both loop points default to 0, the warning only appears when a non-streaming event
    // sets them to different values.
    if (source.startLoop != source.endLoop && !source.streaming) {
        Core::LogInternal(2, "gwDataWarning: Loop points are only available on streaming audio. Table: \"%s\" for event: \"%s\"\n",
                          tableName.c_str(), eventName.c_str());
    }
}

void WarnOnEventLevelSettings(const DynamicStructure& sourceObject, const std::string& tableName, const std::string& eventName)
{
    // These three stay event-wide, because a source object's copy of them is never read; setting
    // them per file only warns.
    for (const char* setting : {"looping", "music", "streaming"}) {
        if (!sourceObject.GetMember(setting).IsNil()) {
            Core::LogInternal(2,
                              "gwDataWarning: EventTable \"%s\" for Event \"%s\" has unsupported usage. \"%s\" is not supported as a "
                              "per file option.\n",
                              tableName.c_str(), eventName.c_str(), setting);
        }
    }
}

} // namespace

// "source" may be a single string, or an array whose elements are strings or objects with a
// "file". Only a missing name or a missing source fails the event and so the table. A file that
// fails to load is reported and skipped, and the event keeps its other sources.
bool AudioManager::LoadEventLocked(EventTable& table, const std::string& tableName, const std::string& filePath,
                                   const std::string& rootPath, const DynamicStructure& event)
{
    const DynamicStructure& name = event.GetMember("name");
    if (name.IsNil()) {
        TriggerError(__FILE__, __LINE__, "gwDataError: Expected each audio_event object to have a \"name\". Table: \"%s\"",
                     filePath.c_str());
        return false;
    }
    const std::string eventName = name.AsString();
    AudioEventSource settings = ReadEventSettings(event, tableName, eventName);
    WarnOnBufferedLoopPoints(settings, tableName, eventName);

    const DynamicStructure& sources = event.GetMember("source");
    if (sources.IsNil()) {
        TriggerError(__FILE__, __LINE__, "gwDataError: Expected each audio_event object to have a \"source\". Table: \"%s\" for event: \"%s\"",
                     filePath.c_str(), eventName.c_str());
        return false;
    }
    if (!sources.IsArray()) {
        // Each path is the root prefix followed by the given name. With root "audio/" and source
        // "hit.wav", the file loaded is "audio/hit.wav".
        LoadEventSourceLocked(table, rootPath + sources.AsString(), settings, tableName, eventName);
        return true;
    }
    for (size_t index = 0; index < sources.ArraySize(); ++index) {
        const DynamicStructure& element = sources[index];
        if (!element.IsStructure()) {
            // A fresh copy for each file, so one file's overrides never carry over to the next.
            AudioEventSource source = settings;
            LoadEventSourceLocked(table, rootPath + element.AsString(), source, tableName, eventName);
            continue;
        }
        const DynamicStructure& file = element.GetMember("file");
        if (!file.IsString()) {
            TriggerError(__FILE__, __LINE__, "gwDataError: EventTable \"%s\" for Event \"%s\" expected source to contain a member \"file\"",
                         tableName.c_str(), eventName.c_str());
        }
        WarnOnEventLevelSettings(element, tableName, eventName);
        AudioEventSource source = settings;
        // Overrides replace the copied event values only where the object sets them, and the
        // loop-point warning is checked again on the result.
        ReadSourceOverrides(element, source);
        WarnOnBufferedLoopPoints(source, tableName, eventName);
        LoadEventSourceLocked(table, rootPath + file.AsString(), source, tableName, eventName);
    }
    return true;
}

// The cache reference taken by the load is owned by the entry added to the table, and
// ReleaseTableSourcesLocked gives it back. On failure nothing is added and no reference is held.
void AudioManager::LoadEventSourceLocked(EventTable& table, const std::string& filePath, AudioEventSource& source,
                                         const std::string& tableName, const std::string& eventName)
{
    const AudioDataHandle data = LoadAudioDataLocked(filePath, source.streaming);
    if (!data.IsValid()) {
        TriggerError(__FILE__, __LINE__, "gwDataError: Expected to load audio file: \"%s\" on Table: \"%s\" for event: \"%s\"",
                     filePath.c_str(), tableName.c_str(), eventName.c_str());
        return;
    }
    source.data = data;
    table.AddEventSource(eventName, source);
}

void AudioManager::UnloadEventTable(const std::string& tableName)
{
    std::lock_guard<std::mutex> lock(theAudioMutex);
    UnloadEventTableLocked(tableName);
}

// Every source's reference is released before the table is erased, so the EventTable destructor
// sees an empty map.
void AudioManager::UnloadEventTableLocked(const std::string& tableName)
{
    const auto found = mRecord->tables.find(tableName);
    if (found == mRecord->tables.end()) {
        TriggerError(__FILE__, __LINE__, "gwExternalError: EventTable \"%s\" is not loaded.", tableName.c_str());
        return;
    }
    ReleaseTableSourcesLocked(*found->second);
    mRecord->tables.erase(found);
}

// Releases from the back of each list while popping. The map is then cleared, which is what lets
// the EventTable destructor pass its check.
void AudioManager::ReleaseTableSourcesLocked(EventTable& table)
{
    for (auto& [eventName, sources] : table.GetEvents()) {
        while (!sources.empty()) {
            ReleaseAudioDataLocked(sources.back().data);
            sources.pop_back();
        }
    }
    table.GetEvents().clear();
}

// ---------------------------------------------------------------------------
// Audio data

AudioDataHandle AudioManager::LoadAudioData(const std::string& filePath, bool streaming)
{
    std::lock_guard<std::mutex> lock(theAudioMutex);
    return LoadAudioDataLocked(filePath, streaming);
}

// Every valid handle returned here carries one reference, which must be balanced by one release.
AudioDataHandle AudioManager::LoadAudioDataLocked(const std::string& filePath, bool streaming)
{
    // The path alone is the key: a file keeps the form (buffered or streamed) it
    // was first loaded in.
    const AudioDataHandle cached = mRecord->cache.GetResourceHandle(filePath);
    if (cached.IsValid()) {
        Core::LogInternal(4, "Audio file: \"%s\" cached.\n", filePath.c_str());
        mRecord->cache.IncrementReference(cached);
        return cached;
    }
    Core::LogInternal(4, "Audio file: \"%s\" was NOT in cache.\n", filePath.c_str());
    // Constructing AudioData decodes or opens the file now; the streaming flag chooses which.
    auto data = std::make_shared<AudioData>(filePath, streaming);
    if (!data->IsLoaded()) {
        // Already reported; a file that cannot be played is not cached.
        return AudioDataHandle();
    }
    return mRecord->cache.CreateResource(AudioDataEntry{filePath, std::move(data)}, filePath);
}

void AudioManager::ReleaseAudioData(const AudioDataHandle& handle)
{
    std::lock_guard<std::mutex> lock(theAudioMutex);
    ReleaseAudioDataLocked(handle);
}

// References count down one release at a time. For example, a file loaded by two tables has a
// count of 2, the first release leaves 1 and returns, and the second reaches 0 and destroys it.
void AudioManager::ReleaseAudioDataLocked(const AudioDataHandle& handle)
{
    Record& record = *mRecord;
    // Checked before the decrement, so releasing a handle that is already dead never reaches the
    // teardown below.
    const bool wasLive = record.cache.IsLive(handle);
    record.cache.DecrementReference(handle);
    if (!wasLive || record.cache.GetReferenceCount(handle) > 0) {
        return;
    }
    // Players using this data are dropped first, so no player is left pointing at the buffer that
    // is destroyed next.
    std::erase_if(record.players, [&handle](const PlayerEntry& entry) { return entry.data == handle; });
    // The sounds are gone, so the buffer can go too.
    record.cache.GetResource(handle).data.reset();
    record.cache.DestroyResource(handle);
}

// ---------------------------------------------------------------------------
// Playing

AudioHandle AudioManager::PlayEvent(const std::string& tableName, const std::string& eventName)
{
    // Volume and pitch are drawn anew for each play, within the source's ranges.
    std::lock_guard<std::mutex> lock(theAudioMutex);
    Record& record = *mRecord;
    const auto table = record.tables.find(tableName);
    if (table == record.tables.end()) {
        TriggerError(__FILE__, __LINE__, "gwExternalError: No audio table with name \"%s\" exists, was it loaded or misspelled?",
                     tableName.c_str());
        return sNoSound;
    }
    const AudioEventSource* source = table->second->GetRandomSource(eventName);
    if (source == nullptr) {
        return sNoSound;
    }
    std::shared_ptr<AudioData> data;
    const std::shared_ptr<AudioPlayer> player = CreatePlayerLocked(source->data, source->music, data);
    if (player == nullptr) {
        return sNoSound;
    }
    // Loop points are given to the player before Play. Volume and pitch are set right after it,
    // while the lock is still held, so the audio thread's update never sees the player without
    // them.
    player->SetLoopPoints(source->startLoop, source->endLoop);
    player->Play(data, source->looping);
    player->SetVolume(ChooseInRange(source->volume, source->minVolume, source->maxVolume));
    player->SetPitch(ChooseInRange(source->pitch, source->minPitch, source->maxPitch));
    return AudioHandle(source->data, player->GetChannel());
}

AudioHandle AudioManager::PlaySound(const AudioHandle& audio, bool looping, bool music)
{
    std::lock_guard<std::mutex> lock(theAudioMutex);
    return PlaySoundLocked(audio, looping, music);
}

// Each call makes a new player, so two calls on one handle play two overlapping sounds. This path
// sets no loop points, volume or pitch of its own.
AudioHandle AudioManager::PlaySoundLocked(const AudioHandle& audio, bool looping, bool music)
{
    std::shared_ptr<AudioData> data;
    const std::shared_ptr<AudioPlayer> player = CreatePlayerLocked(audio.mAudioData, music, data);
    if (player == nullptr) {
        return sNoSound;
    }
    player->Play(data, looping);
    return AudioHandle(audio.mAudioData, player->GetChannel());
}

// Checks run in this order: an invalid handle is an error, destroyed or empty data is an error, a
// missing context silently gives null, and a full player list warns. The player is added to the
// list before it is returned, so the next update tick already sees it.
std::shared_ptr<AudioPlayer> AudioManager::CreatePlayerLocked(const AudioDataHandle& handle, bool music, std::shared_ptr<AudioData>& data)
{
    Record& record = *mRecord;
    if (!handle.IsValid()) {
        TriggerError(__FILE__, __LINE__, "gwExternalError: Attempting to play an invalid audio handle.");
        return nullptr;
    }
    data = record.cache.GetResource(handle).data;
    if (data == nullptr || !record.cache.IsLive(handle)) {
        TriggerError(__FILE__, __LINE__, "gwExternalError: Attempting to play an invalid audio handle.");
        return nullptr;
    }
    if (record.context == nullptr) {
        // No sound device: nothing plays and nothing is wrong.
        return nullptr;
    }
    if (record.players.size() >= sMaximumPlayers) {
        Core::LogInternal(2, "gwExternalWarning: Attempting to play more than maximum of %d sounds simultaneously.\n",
                          int(sMaximumPlayers));
        return nullptr;
    }
    // Channel identifiers come from a single increasing counter, so a channel is not given out
    // again until the counter wraps.
    auto player = std::make_shared<AudioPlayer>(NextChannelIdentifier());
    record.players.push_back(PlayerEntry{player, handle});
    player->SetMusic(music);
    return player;
}

// Pre-increment means 0 is never returned. After 4294967295 the counter wraps to 0, which is
// reported and then skipped to 1.
uint32 AudioManager::NextChannelIdentifier()
{
    uint32& counter = mRecord->channelCounter;
    ++counter;
    if (counter == 0) {
        TriggerError(__FILE__, __LINE__, "gwInternalError: Audio Channel Identifier Rolled Over.");
        ++counter;
    }
    return counter;
}

// ---------------------------------------------------------------------------
// The audio thread

void AudioManager::StartAudioThread()
{
    // The lock stays held through the device opening and the thread creation. The new thread's
    // first lock therefore waits until this call returns.
    std::lock_guard<std::mutex> lock(theAudioMutex);
    Record& record = *mRecord;
    if (record.thread.joinable()) {
        TriggerError(__FILE__, __LINE__, "gwExternalError: The audio thread is already running.");
        return;
    }
    // The device is open before the caller goes on, so sounds loaded right
    // after the start get their buffers.
    OpenAudioDeviceLocked();
    record.running = true;
    record.thread = std::thread(&AudioManager::AudioThreadMain, this);
}

// The thread is moved out under the lock but joined outside it. The thread needs the mutex to
// leave its wait and to run ShutdownAudioLocked, so joining while holding the lock would never
// end.
void AudioManager::StopAudioThread()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(theAudioMutex);
        Record& record = *mRecord;
        if (!record.thread.joinable()) {
            return;
        }
        // A thread cannot join itself, so a stop asked for from the audio thread is refused.
        if (record.thread.get_id() == std::this_thread::get_id()) {
            TriggerError(__FILE__, __LINE__, "gwExternalError: The audio thread cannot stop itself.");
            return;
        }
        record.running = false;
        thread = std::move(record.thread);
    }
    sAudioThreadWakeUp.notify_all();
    thread.join();
    Core::LogInternal(3, "Audio: The audio thread has now joined.\n");
}

// Passing null to alcOpenDevice opens the default device. On any failure, both device and context
// are left null, which IsAudioAvailable and CreatePlayerLocked read as no sound.
void AudioManager::OpenAudioDeviceLocked()
{
    Record& record = *mRecord;
    // Without a device the game goes on in silence; that is not an error.
    record.device = alcOpenDevice(nullptr);
    if (record.device == nullptr) {
        Core::LogInternal(2, "gwWarning: AudioManager could not create the default audio device. Sound is off.\n");
        return;
    }
    record.context = alcCreateContext(record.device, nullptr);
    // A context that was created but could not be made current is destroyed before the device is
    // closed, in that order.
    if (record.context == nullptr || alcMakeContextCurrent(record.context) != ALC_TRUE) {
        Core::LogInternal(2, "gwWarning: AudioManager could not create or set an audio context. Sound is off.\n");
        if (record.context != nullptr) {
            alcDestroyContext(record.context);
            record.context = nullptr;
        }
        alcCloseDevice(record.device);
        record.device = nullptr;
        return;
    }
    const ALCchar* deviceName = alcGetString(record.device, ALC_DEVICE_SPECIFIER);
    Core::LogInternal(3, "%s", ("AudioManager opened: \"" + std::string(deviceName != nullptr ? deviceName : "") + "\"").c_str());

    // The listener is put at the origin, at rest, facing down negative Z with positive Y up. These
    // are the "at" and "up" vectors that AL_ORIENTATION takes.
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    GW_CHECK_OPENAL();
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    GW_CHECK_OPENAL();
    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    GW_CHECK_OPENAL();

    if (record.jingle.IsValid()) {
        TriggerError(__FILE__, __LINE__, "gwInternalError: AudioManager already created Jingle audio!");
        return;
    }
    // The jingle is made from bytes built into the program rather than from a file. It holds one
    // cache reference for as long as the device is open.
    const std::vector<uint8>& jingle = gwImplementation::BuiltInJingleWav();
    auto data = std::make_shared<AudioData>(jingle.data(), jingle.size());
    record.jingle = record.cache.CreateResource(AudioDataEntry{"", std::move(data)}, "");
}

// The loop holds the mutex except while it waits, so the player list and the record never change
// under an update. The predicate ends the wait early when running is cleared, including a stop
// that comes between two waits.
void AudioManager::AudioThreadMain()
{
    std::unique_lock<std::mutex> lock(theAudioMutex);
    Record& record = *mRecord;
    while (record.running) {
        // The wait lets go of the mutex while it sleeps.
        const auto wakeUp = std::chrono::steady_clock::now() + sTickInterval;
        sAudioThreadWakeUp.wait_until(lock, wakeUp, [&record] { return !record.running; });
        if (record.running) {
            UpdatePlayersLocked();
        }
    }
    // Teardown runs on this thread, after the loop ends and still under the lock.
    ShutdownAudioLocked();
}

void AudioManager::UpdatePlayersLocked()
{
    // Each player's Update runs once per tick, and a player is removed when its Update returns
    // true.
    std::erase_if(mRecord->players, [](const PlayerEntry& entry) { return entry.player->Update(); });
}

void AudioManager::ShutdownAudioLocked()
{
    Record& record = *mRecord;
    // Tables still loaded at this point are each reported and then unloaded, which gives back
    // their references.
    for (const auto& [tableName, table] : record.tables) {
        Core::LogInternal(2, "gwWarning: EventTable \"%s\" was not unloaded before shutdown.\n", tableName.c_str());
    }
    while (!record.tables.empty()) {
        UnloadEventTableLocked(record.tables.begin()->first);
    }
    // Sources and buffers go while their context is still current.
    record.players.clear();
    // A fresh cache drops every remaining entry, including the data that was still loaded by hand
    // and the jingle.
    record.cache = Core::ResourceCache<AudioDataEntry, AudioDataTag>();
    record.jingle = AudioDataHandle();
    alcMakeContextCurrent(nullptr);
    if (record.context != nullptr) {
        alcDestroyContext(record.context);
        record.context = nullptr;
    }
    if (record.device != nullptr) {
        alcCloseDevice(record.device);
        record.device = nullptr;
    }
}

} // namespace Grellwick::Audio

namespace Grellwick::gwImplementation {

// Takes no lock of its own, because taking theAudioMutex here while the caller holds it would
// deadlock.
float GetAudioVolumeFactor(bool music)
{
    // Called by players, whose every call comes with theAudioMutex held.
    const Audio::AudioManager& manager = Audio::theAudioManager;
    return music ? manager.mRecord->musicVolume : manager.mRecord->soundVolume;
}

} // namespace Grellwick::gwImplementation
