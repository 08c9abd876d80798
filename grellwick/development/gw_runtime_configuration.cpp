/*
 * Keeps one process-wide state with the loaded file roots, a shared table of scalar values, the
 * holders bound to each name, and a watcher over the loaded files. A load or reload stores the
 * file's scalar members into the shared table, then hands every value that has bound holders to
 * those holders. Values are only ever added or overwritten, so a name that disappears from a file
 * keeps its last value.
 */
#include "grellwick/development/gw_runtime_configuration.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_json_file.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/development/gw_file_watcher.h"

#include <algorithm>
#include <map>
#include <vector>

namespace Grellwick::Development {

namespace {

using Core::DynamicStructure;

struct ConfigurationState {
    // The last root structure loaded from each file.
    std::map<std::string, DynamicStructure> files;
    // Scalar values only, shared by all files.
    std::map<std::string, DynamicStructure> values;
    // Maps each name to the holders bound to it; a name can be bound before any file sets it.
    std::map<std::string, std::vector<ConfigObject*>> bindings;
    FileWatcher watcher;
};

// Created on first use, so holders made by static initialisers find it.
ConfigurationState& State()
{
    // Built on first use, so a ConfigObject constructed during static initialisation finds the
    // state ready.
    static ConfigurationState state;
    return state;
}

bool IsConfigurationScalar(const DynamicStructure& value)
{
    return value.IsBoolean() || value.IsFloat() || value.IsInteger() || value.IsString();
}

void StoreValues(const DynamicStructure& root, ConfigurationState& state)
{
    for (auto member = root.StructureBegin(); member != root.StructureEnd(); ++member) {
        if (IsConfigurationScalar(member->second)) {
            // Overwriting the entry lets the most recently loaded file win when two files set the
            // same name.
            state.values[member->first] = member->second;
            continue;
        }
        Core::LogInternal(2,
                          "gwDataWarning: Configuration value for \"%s\" is ignored as this was not an integer, "
                          "float, boolean or string value.",
                          member->first.c_str());
    }
}

void HandValuesToHolders(const ConfigurationState& state)
{
    // Every name with a value is handed out, not only the names from the reloaded file.
    for (const auto& [name, holders] : state.bindings) {
        const auto value = state.values.find(name);
        if (value == state.values.end()) {
            continue;
        }
        for (ConfigObject* holder : holders) {
            holder->ReceiveValue(value->second);
        }
    }
}

} // namespace

void LoadConfigFile(const std::string& path)
{
    // The file is watched before it is loaded, so the stamp read before the load serves as the
    // baseline for later changes.
    State().watcher.WatchFile(path);
    ReloadConfigFile(path);
}

void ReloadConfigFile(const std::string& path)
{
    ConfigurationState& state = State();
    const DynamicStructure root = Core::LoadJsonFile(path);
    if (!root.IsStructure()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwDataError: Expected json data to be structure.");
    }
    state.files[path] = root;
    StoreValues(root, state);
    HandValuesToHolders(state);
}

void ReloadChangedConfigFiles()
{
    // GetChangedFiles stores the new stamps, so each change triggers a single reload.
    for (const std::string& path : State().watcher.GetChangedFiles()) {
        ReloadConfigFile(path);
    }
}

const DynamicStructure& GetConfigValue(const std::string& name)
{
    // A static nil gives callers a reference that stays valid for names that have no value.
    static const DynamicStructure nil;
    const ConfigurationState& state = State();
    const auto found = state.values.find(name);
    return found == state.values.end() ? nil : found->second;
}

// The holder starts with a copy of the value already loaded under its name, or nil if there is
// none.
ConfigObject::ConfigObject(const std::string& name) : mName(name), mValue(GetConfigValue(name))
{
    // The holder registers its own address, which is why it must not be copied.
    State().bindings[mName].push_back(this);
}

ConfigObject::~ConfigObject()
{
    // operator[] leaves an empty entry behind if the name had none.
    std::vector<ConfigObject*>& holders = State().bindings[mName];
    holders.erase(std::remove(holders.begin(), holders.end(), this), holders.end());
}

} // namespace Grellwick::Development
