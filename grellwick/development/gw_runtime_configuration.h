#pragma once
// The runtime configuration: named scalar values read from JSON structure
// files, re-read when a file changes on disk, and handed to bound holders. All
// loaded files share one value table, so a later load overwrites a name that
// an earlier file set. The tables live for the whole process and are used
// from the main thread only.

#include "grellwick/core/gw_defines.h"
#include "grellwick/core/gw_dynamic_structure.h"

#include <string>

namespace Grellwick::Development {

// Watches the file, then loads it.
void LoadConfigFile(const std::string& path);
// Loads or reloads one file: its Integer, Float, Boolean and String members
// enter the value table (other kinds are skipped with a warning) and every
// holder bound to a name that has a value receives it. A file that is not a
// JSON structure is reported and adds no values.
void ReloadConfigFile(const std::string& path);
// Reloads every configuration file whose modification time changed.
void ReloadChangedConfigFiles();

// The value loaded under the name, or Nil.
const Core::DynamicStructure& GetConfigValue(const std::string& name);

// Holds the value of one configuration name and follows its reloads while it
// lives. A holder made after its name was loaded starts with that value.
class ConfigObject : public Core::Noncopyable {
public:
    explicit ConfigObject(const std::string& name);
    ~ConfigObject();

    const std::string& GetName() const { return mName; }
    const Core::DynamicStructure& GetValue() const { return mValue; }
    void ReceiveValue(const Core::DynamicStructure& value) { mValue = value; }

private:
    std::string mName;
    Core::DynamicStructure mValue;
};

} // namespace Grellwick::Development
