#pragma once
// The player's display, audio, camera and control choices, kept in
// "settings.cfg" between runs. Every value is read through a typed getter that
// takes the caller's default, so a missing or mistyped key never stops the
// program. The parsed command line is a GameSettings value too.
//
// The file belongs to the player and is never lost. One that cannot be read
// at all (another user's, say) is left as it is and not saved over; once the
// player has removed it, the next save writes a new one. One that
// is not settings is kept beside as "<name>.bad" (then "<name>.bad.1", ...,
// the newest ten) and the current values stay. A known setting whose value no
// reader can take gets its default, and the file as the player wrote it is
// kept the same way before the next save. Saving writes a temporary file and
// renames it over the old one, so a crash or a full disk leaves either the
// old or the new file whole.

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
    // folder; not at all when that file could not be read and is still
    // there. A failure is logged and the program goes on.
    void SaveToFile(const std::string& fileName);

    const Grellwick::Core::DynamicStructure& GetValues() const { return mSettings; }

private:
    Grellwick::Core::DynamicStructure mSettings;
    bool mUseFileNameAsGiven = false;
    // The loaded file could not be read, so saving would replace the player's
    // file with defaults.
    bool mLeaveFileAsItIs = false;
    // The loaded file had values set aside; it is kept before it is replaced.
    bool mKeepFileBeforeSaving = false;
};

// The process-wide settings, created on first use.
GameSettings& GetSettings();

} // namespace Vellmara
