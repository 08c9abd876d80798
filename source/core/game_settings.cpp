#include "source/core/game_settings.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_file_system.h"
#include "grellwick/core/gw_json_file.h"
#include "source/core/log_line.h"
#include "source/core/user_data_directory.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace Vellmara {

using Grellwick::Core::DynamicStructure;

namespace {

// A settings file is a few kilobytes; anything far larger is not one, and is
// not read into memory whole.
constexpr std::streamsize kMaximumFileSize = 1024 * 1024;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The settings read from the file, or Nil with what was wrong with it.
DynamicStructure ReadSettingsFile(const std::string& path, std::string& problem)
{
    std::ifstream file(path, std::ios::binary);
    std::string text(static_cast<size_t>(kMaximumFileSize) + 1, '\0');
    file.read(text.data(), kMaximumFileSize + 1);
    text.resize(static_cast<size_t>(file.gcount()));
    if (!file.is_open() || file.bad()) {
        problem = "it could not be read";
        return {};
    }
    if (text.size() > static_cast<size_t>(kMaximumFileSize)) {
        problem = "it is larger than a settings file can be";
        return {};
    }
    DynamicStructure settings = Grellwick::Core::ParseJsonText(text);
    if (!settings.IsStructure()) {
        problem = "it is not a JSON object of settings";
        return {};
    }
    return settings;
}

// Moves the damaged file out of the way of the next save, so the player can
// still recover it.
void KeepDamagedFile(const std::string& path, const std::string& problem)
{
    const std::string keptPath = path + ".bad";
    std::string text = "Warning: Failed to load the " + Quoted(path) + " file: " + problem + ".";
    if (std::rename(path.c_str(), keptPath.c_str()) == 0) {
        text += " It was kept as " + Quoted(keptPath) + "; the defaults are used.";
    }
    else {
        text += " It could not be kept as " + Quoted(keptPath) + ": " + Grellwick::Core::ErrnoToString(errno);
    }
    LogLine("Gameplay", 2, text);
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
    SetBoolean("fullscreen", false);
    SetBoolean("vertical_sync", false);
    SetBoolean("show_shadows", true);
    SetBoolean("show_reflections", false);
    SetBoolean("single_pass_shadows", true);
    SetBoolean("show_particles", true);
    SetBoolean("show_bloom", true);
    SetBoolean("show_ao", true);
    SetInteger("window_position_x", 100);
    SetInteger("window_position_y", 100);
    SetInteger("window_width", 1280);
    SetInteger("window_height", 720);
    SetInteger("super_sampling", 2);
    SetFloat("field_of_view", 90.0f);
    SetFloat("music_volume", 0.7f);
    SetFloat("sound_volume", 0.75f);
    SetFloat("shake_intensity", 1.0f);
    SetFloat("interface_aspect_ratio", 1.7777778f);
    SetString("control_steering", "LeftArrow");
    SetBoolean("control_steering_inverted", false);
    SetFloat("control_steering_deadzone", 0.15f);
    SetString("control_throttle", "UpArrow");
    SetBoolean("control_throttle_inverted", false);
    SetString("control_brake", "DownArrow");
    SetBoolean("control_brake_inverted", false);
    SetString("control_reset", "R");
    SetString("control_shift_up", "A");
    SetString("control_shift_down", "Z");
    SetString("control_handbrake", "X");
}

void GameSettings::LoadFromFile(const std::string& fileName)
{
    std::string path = fileName;
    if (Grellwick::Core::DoesFileExist(fileName)) {
        mUseFileNameAsGiven = true;
    }
    else {
        path = GetUserDataDirectory() + fileName;
        if (!Grellwick::Core::DoesFileExist(path)) {
            return;
        }
    }
    // Anything but a structure of members would be replaced by the next save.
    std::string problem;
    const DynamicStructure loaded = ReadSettingsFile(path, problem);
    if (!problem.empty()) {
        KeepDamagedFile(path, problem);
        return;
    }
    for (auto member = loaded.StructureBegin(); member != loaded.StructureEnd(); ++member) {
        mSettings[member->first] = member->second;
    }
}

void GameSettings::SaveToFile(const std::string& fileName) const
{
    const std::string path = mUseFileNameAsGiven ? fileName : GetUserDataDirectory() + fileName;
    Grellwick::gwImplementation::SetPrettyTextForm(true);
    std::ostringstream text;
    text << mSettings << "\n";
    if (!WriteFileAtomically(path, text.str())) {
        LogLine("Gameplay", 1, "Failed to save the settings at: " + Quoted(path));
    }
}

GameSettings& GetSettings()
{
    static GameSettings settings;
    return settings;
}

} // namespace Vellmara
