#pragma once
// The player's display, audio, camera and control choices, kept in
// "settings.cfg" between runs. Every value is read through a typed getter that
// takes the caller's default, so a missing or mistyped key never stops the
// program. The parsed command line is a GameSettings value too.
//
// The file belongs to the player: one that cannot be read as settings is never
// overwritten. It is kept beside as "<name>.bad" and the current values stay.
// Saving writes a temporary file and renames it over the old one, so a crash
// or a full disk leaves either the old or the new file whole.

#include "grellwick/core/gw_defines.h"
#include "grellwick/core/gw_dynamic_structure.h"

#include <string>

namespace Vellmara {

class GameSettings {
public:
    // Read the member with implicit conversion; a missing or Nil member, or
    // settings that hold no members, give the default.
    bool GetBoolean(const std::string& key, bool defaultValue) const;
    int64 GetInteger(const std::string& key, int64 defaultValue) const;
    float GetFloat(const std::string& key, float defaultValue) const;
    std::string GetString(const std::string& key, const std::string& defaultValue) const;

    // Create or replace the member.
    void SetBoolean(const std::string& key, bool value);
    void SetInteger(const std::string& key, int64 value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);

    // Writes every known key with its default, replacing current values.
    void SetDefaults();

    // Overlays the members of the file: first the name as given, relative to
    // the working folder (later saves then go back there), else the name in
    // the user data folder. A missing file changes nothing, silently.
    void LoadFromFile(const std::string& fileName);
    // Writes to where LoadFromFile found the file, else to the user data
    // folder. A failure is logged and the program goes on.
    void SaveToFile(const std::string& fileName) const;

    const Grellwick::Core::DynamicStructure& GetValues() const { return mSettings; }

private:
    Grellwick::Core::DynamicStructure mSettings;
    bool mUseFileNameAsGiven = false;
};

// The process-wide settings, created on first use.
GameSettings& GetSettings();

} // namespace Vellmara
