#include "source/core/game_settings.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_file_system.h"
#include "grellwick/core/gw_json_file.h"
#include "source/core/log_line.h"
#include "source/core/user_data_directory.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Vellmara {

using Grellwick::Core::DynamicStructure;

namespace {

// A settings file is a few kilobytes; anything far larger is not one, and is
// not read into memory whole.
constexpr long kMaximumFileSize = 1024 * 1024;
// Damaged or corrected settings files kept for the player, newest first.
constexpr size_t kKeptCopies = 10;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// What a settings file holds: the settings, or why there are none. A file
// that cannot be read at all (another user's, say) is still the player's and
// is left alone; one that was read but holds no settings is damaged.
struct SettingsFileContents {
    DynamicStructure settings;
    std::string unreadable;
    std::string damaged;
};

SettingsFileContents ReadSettingsFile(const std::string& path)
{
    SettingsFileContents contents;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        contents.unreadable = Grellwick::Core::ErrnoToString(errno);
        return contents;
    }
    std::string text(static_cast<size_t>(kMaximumFileSize) + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file.get()));
    if (std::ferror(file.get())) {
        contents.unreadable = Grellwick::Core::ErrnoToString(errno);
    }
    else if (text.size() > static_cast<size_t>(kMaximumFileSize)) {
        contents.damaged = "it is larger than a settings file can be";
    }
    else if (contents.settings = Grellwick::Core::ParseJsonText(text); !contents.settings.IsStructure()) {
        contents.settings.Clear();
        contents.damaged = "it is not a JSON object of settings";
    }
    return contents;
}

// The number of a kept copy's file name: 0 for "<name>.bad", N for
// "<name>.bad.N"; nothing for any other name.
std::optional<uint64> KeptCopyNumber(const std::string& fileName, const std::string& keptName)
{
    if (fileName == keptName) {
        return 0;
    }
    if (!fileName.starts_with(keptName + ".")) {
        return std::nullopt;
    }
    const std::string digits = fileName.substr(keptName.size() + 1);
    // Up to 18 digits, so the next number still fits.
    if (digits.empty() || digits.size() > 18 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoull(digits);
}

std::string KeptCopyPath(const std::filesystem::path& folder, const std::string& keptName, uint64 number)
{
    return (folder / (number == 0 ? keptName : keptName + "." + std::to_string(number))).string();
}

// Moves the player's file aside as "<path>.bad", "<path>.bad.1", ...: each
// copy takes the number after the newest one, so no later copy takes an
// earlier one's name, and the oldest go first beyond kKeptCopies. The kept
// path, or empty with why in problem.
std::string KeepPlayerFile(const std::string& path, std::string& problem)
{
    const std::filesystem::path file(path);
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const std::string keptName = file.filename().string() + ".bad";
    std::vector<uint64> numbers;
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator(folder, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (const std::optional<uint64> number = KeptCopyNumber(entry->path().filename().string(), keptName)) {
            numbers.push_back(*number);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    const uint64 next = numbers.empty() ? 0 : numbers.back() + 1;
    for (size_t oldest = 0; oldest + kKeptCopies <= numbers.size(); ++oldest) {
        std::remove(KeptCopyPath(folder, keptName, numbers[oldest]).c_str());
    }
    const std::string keptPath = KeptCopyPath(folder, keptName, next);
    if (std::rename(path.c_str(), keptPath.c_str()) != 0) {
        problem = "it could not be kept as " + Quoted(keptPath) + ": " + Grellwick::Core::ErrnoToString(errno);
        return {};
    }
    return keptPath;
}

// Moves the damaged file out of the way of the next save, so the player can
// still recover it.
void KeepDamagedFile(const std::string& path, const std::string& problem)
{
    std::string text = "Warning: Failed to load the " + Quoted(path) + " file: " + problem + ".";
    std::string keepProblem;
    const std::string keptPath = KeepPlayerFile(path, keepProblem);
    text += keptPath.empty() ? " " + keepProblem : " It was kept as " + Quoted(keptPath) + "; the defaults are used.";
    LogLine("Gameplay", kLogWarning, text);
}

// Writes the whole text to a temporary file beside the path, flushes it to
// the disk and renames it over the path.
bool WriteFileAtomically(const std::string& path, const std::string& text)
{
    const std::string temporaryPath = path + ".tmp";
    const int file = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) {
        return false;
    }
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t result = ::write(file, text.data() + written, text.size() - written);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            break;
        }
        written += static_cast<size_t>(result);
    }
    const bool complete = written == text.size() && ::fsync(file) == 0;
    const bool closed = ::close(file) == 0;
    if (!complete || !closed || std::rename(temporaryPath.c_str(), path.c_str()) != 0) {
        std::remove(temporaryPath.c_str());
        return false;
    }
    return true;
}

// Whether a file is there at all, readable or not.
bool IsPresent(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Whether the file certainly no longer exists: a folder on its path that
// cannot be searched, say, leaves it in doubt.
bool IsGone(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) != 0 && errno == ENOENT;
}

struct KnownSetting {
    const char* key;
    DynamicStructure defaultValue;
    // For Integer settings: the values their reader takes.
    int64 minimum = std::numeric_limits<int64>::min();
    int64 maximum = std::numeric_limits<int64>::max();
};

// Every setting the game writes by default, in that order, with the value
// and so the kind it has.
const KnownSetting kKnownSettings[] = {
    {"fullscreen", false},
    {"vertical_sync", false},
    {"show_shadows", true},
    {"show_reflections", false},
    {"single_pass_shadows", true},
    {"show_particles", true},
    {"show_bloom", true},
    {"show_ao", true},
    {"window_position_x", int64{100}},
    {"window_position_y", int64{100}},
    {"window_width", int64{1280}},
    {"window_height", int64{720}},
    // The racing scene's render scale, a 16-bit count.
    {"super_sampling", int64{2}, 0, std::numeric_limits<uint16>::max()},
    {"field_of_view", 90.0f},
    {"music_volume", 0.7f},
    {"sound_volume", 0.75f},
    {"shake_intensity", 1.0f},
    {"interface_aspect_ratio", 1.7777778f},
    {"control_steering", "LeftArrow"},
    {"control_steering_inverted", false},
    {"control_steering_deadzone", 0.15f},
    {"control_throttle", "UpArrow"},
    {"control_throttle_inverted", false},
    {"control_brake", "DownArrow"},
    {"control_brake_inverted", false},
    {"control_reset", "R"},
    {"control_shift_up", "A"},
    {"control_shift_down", "Z"},
    {"control_handbrake", "X"},
};

// Why the setting's reader could not read the value, or empty. The readers
// convert between the kinds (1 and "true" read as true, 75 as 75.0); what no
// conversion reads is an array or an object, and an empty text as a number.
std::string UnreadableValueProblem(const KnownSetting& setting, const DynamicStructure& value)
{
    const DynamicStructure& kind = setting.defaultValue;
    const char* const kindName = kind.IsBoolean() ? "true or false" : kind.IsString() ? "a text" : "a number";
    if (value.IsArray() || value.IsStructure()) {
        return std::string(value.IsArray() ? "a list" : "an object") + " is not " + kindName;
    }
    if (value.IsString() && value.AsString().empty() && (kind.IsInteger() || kind.IsFloat())) {
        return std::string("an empty text is not ") + kindName;
    }
    if (kind.IsInteger() && !value.IsNil()) {
        const int64 number = value.AsInteger();
        if (number < setting.minimum || number > setting.maximum) {
            return std::to_string(number) + " is outside " + std::to_string(setting.minimum) + " to " +
                   std::to_string(setting.maximum);
        }
    }
    return {};
}

} // namespace

bool GameSettings::GetBoolean(const std::string& key, bool defaultValue) const
{
    return mSettings.GetMember(key).AsBooleanWithDefault(defaultValue);
}

int64 GameSettings::GetInteger(const std::string& key, int64 defaultValue) const
{
    return mSettings.GetMember(key).AsIntegerWithDefault(defaultValue);
}

float GameSettings::GetFloat(const std::string& key, float defaultValue) const
{
    return mSettings.GetMember(key).AsFloatWithDefault(defaultValue);
}

std::string GameSettings::GetString(const std::string& key, const std::string& defaultValue) const
{
    return mSettings.GetMember(key).AsStringWithDefault(defaultValue);
}

void GameSettings::SetBoolean(const std::string& key, bool value) { mSettings[key] = DynamicStructure(value); }

void GameSettings::SetInteger(const std::string& key, int64 value) { mSettings[key] = DynamicStructure(value); }

void GameSettings::SetFloat(const std::string& key, float value) { mSettings[key] = DynamicStructure(value); }

void GameSettings::SetString(const std::string& key, const std::string& value)
{
    mSettings[key] = DynamicStructure(value);
}

void GameSettings::SetDefaults()
{
    for (const KnownSetting& setting : kKnownSettings) {
        mSettings[setting.key] = setting.defaultValue;
    }
}

void GameSettings::LoadFromFile(const std::string& fileName)
{
    // The working folder's file, else the user data folder's; one that is
    // there but cannot be read is still the one the player meant.
    std::string path = fileName;
    if (IsPresent(fileName)) {
        mUseFileNameAsGiven = true;
    }
    else {
        path = GetUserDataDirectory() + fileName;
        if (!IsPresent(path)) {
            return;
        }
    }
    const SettingsFileContents contents = ReadSettingsFile(path);
    if (!contents.unreadable.empty()) {
        LogLine("Gameplay", kLogWarning,
                "Warning: The settings file " + Quoted(path) + " cannot be read: " + contents.unreadable +
                    ". The defaults are used and the file is left as it is.");
        mLeaveFileAsItIs = true;
        return;
    }
    // Anything but a structure of members would be replaced by the next save.
    if (!contents.damaged.empty()) {
        KeepDamagedFile(path, contents.damaged);
        return;
    }
    for (auto member = contents.settings.StructureBegin(); member != contents.settings.StructureEnd(); ++member) {
        mSettings[member->first] = member->second;
    }
    for (const KnownSetting& setting : kKnownSettings) {
        const std::string problem = UnreadableValueProblem(setting, mSettings.GetMember(setting.key));
        if (!problem.empty()) {
            LogLine("Gameplay", kLogWarning,
                    "Warning: The setting \"" + std::string(setting.key) + "\" in the " + Quoted(path) +
                        " file cannot be read: " + problem + "; its default " + setting.defaultValue.AsString() +
                        " is used.");
            mSettings[setting.key] = setting.defaultValue;
            mKeepFileBeforeSaving = true;
        }
    }
}

void GameSettings::SaveToFile(const std::string& fileName)
{
    const std::string path = mUseFileNameAsGiven ? fileName : GetUserDataDirectory() + fileName;
    // A player's file that has been removed since it was loaded holds nothing
    // to leave alone or keep: the settings are saved as if there had been none.
    if (IsGone(path)) {
        mLeaveFileAsItIs = false;
        mKeepFileBeforeSaving = false;
    }
    if (mLeaveFileAsItIs) {
        LogLine("Gameplay", kLogWarning,
                "Warning: The settings are not saved: the " + Quoted(path) + " file could not be read and is left as it is.");
        return;
    }
    std::string text;
    std::string problem;
    if (!Grellwick::Core::MakeJsonText(mSettings, true, text, problem)) {
        LogLine("Gameplay", kLogError, "Failed to save the settings at: " + Quoted(path) + ": " + problem);
        return;
    }
    // The file as the player wrote it, with the values that were set aside,
    // is kept before it is replaced; one that cannot be kept is not replaced.
    if (mKeepFileBeforeSaving) {
        const std::string keptPath = KeepPlayerFile(path, problem);
        if (keptPath.empty()) {
            LogLine("Gameplay", kLogWarning,
                    "Warning: The settings are not saved: the " + Quoted(path) + " file as written before " + problem + ".");
            return;
        }
        mKeepFileBeforeSaving = false;
        LogLine("Gameplay", kLogWarning,
                "Warning: The " + Quoted(path) + " file as written before was kept as " + Quoted(keptPath) +
                    "; the settings that could not be read are saved with their defaults.");
    }
    if (!WriteFileAtomically(path, text)) {
        LogLine("Gameplay", kLogError, "Failed to save the settings at: " + Quoted(path));
    }
}

GameSettings& GetSettings()
{
    static GameSettings settings;
    return settings;
}

} // namespace Vellmara
