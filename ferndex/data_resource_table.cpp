/*
 * Keeps one set of resource records for the whole process, reached through State(), while each
 * DataResourceTable holds only the keys it uses. InsertResource builds a record with
 * CreateDataResource and files it with MT_InsertResouce, which indexes it by key and by path. A
 * second key that arrives for a path already indexed becomes an alias, and it resolves to the
 * first key's record. A lookup goes from key to record through the store, or from key to path to
 * first key to record through the alias maps. ClearResources empties the shared maps and the
 * master table's keys but not the key sets of other tables, so lookups through those tables then
 * give the empty record.
 */
#include "ferndex/data_resource_table.h"

#include "ferndex/ferndex.h"
#include "ferndex/resource_path_check.h"
#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_file_checksum.h"
#include "grellwick/core/gw_file_system.h"
#include "grellwick/core/gw_json_file.h"

#include <map>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace Ferndex {
namespace {

using KeySet = std::unordered_set<ResourceKey, ResourceKeyHash>;

// All shared maps live in one object so ClearResources can reset them together; pathIndex only
// ever points at a key that is also present in store, because both are filled in the same branch
// of MT_InsertResouce.
struct ResourceState {
    DataResourceTable masterTable;
    // Owns each record; it is filled only with emplace, so when a key is filed again its first
    // record is kept.
    std::unordered_map<ResourceKey, DataResource, ResourceKeyHash> store;
    // Each path belongs to the first key registered for it.
    std::unordered_map<std::string, ResourceKey> pathIndex;
    // Paths registered under more than one key, with all of those keys.
    std::unordered_map<std::string, KeySet> aliases;
    // The same, by key: a bundle can hold very many aliases, and searching
    // every alias set for each new key would take quadratic time.
    std::unordered_map<ResourceKey, std::string, ResourceKeyHash> aliasPaths;
    // Stored as an int to match GetManagementMode; it starts in Game, so InsertResource writes no
    // files until both the mode and resourceBasePath change.
    int managementMode = static_cast<int>(ManagementMode::Game);
    // Prefix for meta files and the .resources file; the key text and the suffix are appended with
    // no separator, so any directory separator has to be part of this value.
    std::string resourceBasePath;
};

// A function-local static is built on first call, so the maps exist before any table or loader
// touches them, whatever the order of static initialisation.
ResourceState& State()
{
    static ResourceState state;
    return state;
}

// One shared default-constructed record with a nil key and an empty path, returned by reference on
// every miss; callers test key.IsNil() rather than a pointer.
const DataResource& EmptyResource()
{
    static const DataResource empty;
    return empty;
}

// Maps each category to its extensions, leading dot included; matching is exact, so ".PNG" finds
// nothing.
const std::map<int, std::vector<std::string>>& CategoryExtensions()
{
    static const std::map<int, std::vector<std::string>> table = {
        {static_cast<int>(ResourceCategory::Audio), {".wav", ".ogg"}},
        {static_cast<int>(ResourceCategory::Texture), {".png", ".jpg"}},
        {static_cast<int>(ResourceCategory::Mesh), {".msh"}},
        {static_cast<int>(ResourceCategory::Material), {".mat"}},
        {static_cast<int>(ResourceCategory::Prefab), {".pfab"}},
    };
    return table;
}

// Decided by the file's kind before opening it: opening a pipe or a device
// for reading could block or never end.
bool IsReadableRegularFile(const std::string& path)
{
    struct stat status {};
    // Short-circuit evaluation means DoesFileExist runs only after stat has shown a regular file.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && Grellwick::Core::DoesFileExist(path);
}

// Each field is compared on its own, so a record that differs in two fields produces two separate
// reports.
void CheckAgainstRegistered(const DataResource& registered, const std::string& relativeFilepath, int category,
                            const ResourceKey& key)
{
    using Grellwick::Core::Error::TriggerError;
    if (registered.key != key) {
        TriggerError(__FILE__, __LINE__, "FerndexError: Expected to find matching key on resource in MasterTable.");
    }
    if (registered.filepath != relativeFilepath) {
        TriggerError(__FILE__, __LINE__, "FerndexError: Expected to find matching filepath on resource in MasterTable.");
    }
    if (registered.category != category) {
        TriggerError(__FILE__, __LINE__, "FerndexError: Expected to find matching category on resource in MasterTable.");
    }
}

} // namespace

// Feeds the key's text form through the loop below one byte at a time; equal keys give equal text
// and so equal hashes, which is all that the containers keyed by ResourceKey need.
size_t ResourceKeyHash::operator()(const ResourceKey& key) const
{
    uint64 hash = 0xcbf29ce484222325ull;
    for (const char character : Grellwick::Core::UuidToString(key)) {
        hash ^= static_cast<uint8>(character);
        hash *= 0x100000001b3ull;
    }
    return static_cast<size_t>(hash);
}

// The master table is the one inside State(), so ClearResources clears its key set along with the
// records.
DataResourceTable& GetMasterTable() { return State().masterTable; }

int DataResourceTable::GetManagementMode() { return State().managementMode; }

// Meant for game mode, as the check reports. Key sets of tables other than the master table are
// left untouched, so their GetResource calls return the empty record afterwards.
void DataResourceTable::ClearResources()
{
    ResourceState& state = State();
    if (state.managementMode != static_cast<int>(ManagementMode::Game)) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
                                             "Expected management to be in game mode to clear resources.");
    }
    state.masterTable.mKeys.clear();
    state.store.clear();
    state.pathIndex.clear();
    state.aliases.clear();
    state.aliasPaths.clear();
}

// There are three outcomes: a refused path returns early; a key already known through the master
// table or an alias is only checked and added to this table; a new key gets a record that is
// built, filed in the shared store and added here.
void DataResourceTable::InsertResource(const std::string& relativeFilepath, int category, const ResourceKey& key,
                                       uint32 dataHash)
{
    using Grellwick::Core::Error::TriggerError;
    if (key.IsNil()) {
        TriggerError(__FILE__, __LINE__, "FerndexError: Expected to insert a valid resourceKey.");
    }
    if (relativeFilepath.empty()) {
        TriggerError(__FILE__, __LINE__, "FerndexError: Expected to relativeFilepath to be a valid path.");
    }
    else if (const std::string problem = FindResourcePathProblem(relativeFilepath); !problem.empty()) {
        TriggerError(__FILE__, __LINE__, "FerndexError: Resource path \"%s\" is refused: it %s.",
                     relativeFilepath.c_str(), problem.c_str());
        return;
    }

    // Starts at the empty record, so a key unknown both ways falls through to creating a record.
    const DataResource* registered = &EmptyResource();
    if (GetMasterTable().HasKey(key)) {
        registered = &LookupResource(key);
    }
    else if (const std::string aliasPath = FindAliasedFilepath(key); !aliasPath.empty()) {
        registered = &FindResourceByFilepath(aliasPath);
    }

    if (!registered->key.IsNil()) {
        CheckAgainstRegistered(*registered, relativeFilepath, category, key);
        mKeys.insert(key);
        return;
    }

    // CreateDataResource fills in the category and the checksum when they are 0, and marks a file
    // it cannot stat as missing.
    const DataResource resource = CreateDataResource(relativeFilepath, category, key, dataHash);
    MT_InsertResouce(resource);
    // MT_InsertResouce adds only path-owning keys to the master table; this line adds the key,
    // alias or not, to the table being filled.
    mKeys.insert(key);
    const ResourceState& state = State();
    // Files are written only in Managed mode with a base path; in the default game mode nothing
    // here touches the disk.
    if (state.managementMode == static_cast<int>(ManagementMode::Managed) && !state.resourceBasePath.empty()) {
        CreateMetaFile(resource.key, resource.filepath);
        SaveResourceTable();
    }
}

// Example: key B, filed as an alias of A for "a.png", is in this table's set, so LookupResource(B)
// misses the store, finds "a.png" in aliasPaths and returns A's record.
const DataResource& DataResourceTable::GetResource(const ResourceKey& key) const
{
    if (HasKey(key)) {
        return LookupResource(key);
    }
    // Reached for keys this table never inserted, so an aliased key still resolves through a table
    // that does not hold it.
    if (const std::string aliasPath = FindAliasedFilepath(key); !aliasPath.empty()) {
        return FindResourceByFilepath(aliasPath);
    }
    return EmptyResource();
}

void DataResourceTable::ForEachResource(const std::function<void(const DataResource&)>& function) const
{
    // Iterates an unordered set, so the order of visits is unspecified; a key whose record has
    // been cleared yields the empty record.
    for (const ResourceKey& key : mKeys) {
        function(GetResource(key));
    }
}

// The meta file is named by the key's text alone and holds only the relative path.
void DataResourceTable::CreateMetaFile(const ResourceKey& key, const std::string& relativeFilepath)
{
    using Grellwick::Core::Error::TriggerError;
    if (key.IsNil()) {
        TriggerError(__FILE__, __LINE__, "FerndexError: Expected valid resourceKey for CreateMetaFile().");
    }
    if (relativeFilepath.empty()) {
        TriggerError(__FILE__, __LINE__,
                     "FerndexError: Expected to resource filepath to be a valid path in CreateMetaFile().");
    }
    const std::string& basePath = State().resourceBasePath;
    Grellwick::Core::CreateDirectory(basePath);
    Grellwick::Core::DynamicStructure meta;
    meta.AddMember("filepath", Grellwick::Core::DynamicStructure(relativeFilepath));
    Grellwick::Core::SaveJsonFile(basePath + Grellwick::Core::UuidToString(key), meta, true);
}

void DataResourceTable::SaveResourceTable()
{
    // Copies the master table's key set into a bundle with a fixed version, revision and format,
    // then writes it through the path-based SaveTrackBundle; the bundle has no nodes, so only the
    // resource section carries data.
    ImprovedTrackBundle bundle;
    bundle.version = 7;
    bundle.revision = 0;
    bundle.saveFormat = 0;
    bundle.resourceTable = GetMasterTable();
    SaveTrackBundle(State().resourceBasePath + ".resources", bundle);
}

// Unlike GetResource, it asks no table whether it holds the key, so any filed key or alias
// resolves.
const DataResource& LookupResource(const ResourceKey& key)
{
    const ResourceState& state = State();
    if (const auto found = state.store.find(key); found != state.store.end()) {
        return found->second;
    }
    if (const std::string aliasPath = FindAliasedFilepath(key); !aliasPath.empty()) {
        return FindResourceByFilepath(aliasPath);
    }
    return EmptyResource();
}

int CategoryFromExtension(const std::string& extension)
{
    if (extension.empty()) {
        return static_cast<int>(ResourceCategory::Unknown);
    }
    // Example: "png" becomes ".png", which the table lists under Texture, so 2 is returned; "PNG"
    // matches nothing and gives 0.
    const std::string dotted = extension.front() == '.' ? extension : "." + extension;
    for (const auto& [category, extensions] : CategoryExtensions()) {
        for (const std::string& listed : extensions) {
            if (listed == dotted) {
                return category;
            }
        }
    }
    return static_cast<int>(ResourceCategory::Unknown);
}

DataResource CreateDataResource(const std::string& relativeFilepath, int category, const ResourceKey& key,
                                uint32 dataHash)
{
    // An empty path is reported and yields a copy of the empty record, whose key is nil.
    if (relativeFilepath.empty()) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "Error: relativeFilepath must not be an empty string.");
        return EmptyResource();
    }
    const bool fileExists = IsReadableRegularFile(relativeFilepath);
    // A non-zero hash from the caller is kept as given; a 0 is replaced by the file's CRC only
    // when the file can be read, so a missing file keeps 0.
    if (dataHash == 0 && fileExists) {
        dataHash = Grellwick::Core::ComputeFileCrc32(relativeFilepath, 0);
    }
    DataResource resource;
    // A nil key is replaced by a fresh random key.
    resource.key = key.IsNil() ? Grellwick::Core::CreateRandomUuid() : key;
    resource.filepath = relativeFilepath;
    resource.directory = Grellwick::Core::GetDirectory(relativeFilepath);
    resource.filename = Grellwick::Core::GetFilename(relativeFilepath, false);
    resource.extension = Grellwick::Core::GetExtension(relativeFilepath);
    // A non-zero category from the caller wins over the extension, even when the two disagree.
    resource.category = category != 0 ? category : CategoryFromExtension(resource.extension);
    resource.dataHash = dataHash;
    resource.fileMissing = fileExists ? 0 : 1;
    return resource;
}

// Files a record, or turns its key into an alias. Example: A is filed for "a.png"; filing B for
// the same path leaves store and pathIndex alone, puts {A, B} in aliases["a.png"] and maps both A
// and B to "a.png" in aliasPaths.
void MT_InsertResouce(const DataResource& resource)
{
    using Grellwick::Core::Error::TriggerError;
    if (resource.key.IsNil()) {
        TriggerError(__FILE__, __LINE__, "FerndexError: Can't insert an invalid resource into master table.");
    }
    if (resource.filepath.empty()) {
        TriggerError(__FILE__, __LINE__,
                     "FerndexError: Expected to resource filepath to be a valid path in MT_InsertResouce().");
    }
    ResourceState& state = State();
    const auto indexed = state.pathIndex.find(resource.filepath);
    // Filing the same key again for the same path also takes this branch; emplace leaves the
    // existing entries as they were.
    if (indexed == state.pathIndex.end() || indexed->second == resource.key) {
        state.store.emplace(resource.key, resource);
        state.pathIndex.emplace(resource.filepath, resource.key);
        state.masterTable.mKeys.insert(resource.key);
        return;
    }
    // The path already belongs to another key: the new key becomes an alias
    // that resolves to the first key's record.
    KeySet& aliases = state.aliases[resource.filepath];
    aliases.insert(indexed->second);
    aliases.insert(resource.key);
    // emplace keeps the first path recorded for a key, so a key never moves to a second alias
    // path.
    state.aliasPaths.emplace(indexed->second, resource.filepath);
    state.aliasPaths.emplace(resource.key, resource.filepath);
}

std::string FindAliasedFilepath(const ResourceKey& key)
{
    const ResourceState& state = State();
    const auto found = state.aliasPaths.find(key);
    return found == state.aliasPaths.end() ? std::string() : found->second;
}

// Goes from path to owning key to record; a miss at either step returns the empty record.
const DataResource& FindResourceByFilepath(const std::string& relativeFilepath)
{
    const ResourceState& state = State();
    const auto indexed = state.pathIndex.find(relativeFilepath);
    if (indexed == state.pathIndex.end()) {
        return EmptyResource();
    }
    const auto found = state.store.find(indexed->second);
    return found == state.store.end() ? EmptyResource() : found->second;
}

} // namespace Ferndex
