#pragma once
// The process-wide table of the files that track bundles refer to by key.
// Each key has one record (where the file is, its kind, a checksum); each
// bundle keeps only the set of keys it uses. Loading a node/component bundle
// replaces every record the process knows (game mode, the only mode this
// system runs in).

#include "grellwick/core/gw_defines.h"
#include "grellwick/core/gw_uuid.h"

#include <functional>
#include <string>
#include <unordered_set>

namespace Ferndex {

// Names resources, nodes, components and component definitions; zero is no key.
using ResourceKey = Grellwick::Core::Uuid;

enum class ResourceCategory : int {
    Unknown = 0,
    Audio = 1,
    Texture = 2,
    Mesh = 3,
    Material = 4,
    Prefab = 5,
    Other = 6,
};

enum class ManagementMode : int {
    Game = 0,
    // Keeps meta files and a ".resources" file under a base path; never entered here.
    Managed = 1,
};

struct DataResource {
    ResourceKey key;
    // Relative to the working folder, as registered.
    std::string filepath;
    // Up to and including the last separator; empty when there is none.
    std::string directory;
    // Without directory and extension.
    std::string filename;
    // Dot included; empty when there is none.
    std::string extension;
    int category = 0;
    // CRC-32 of the file's bytes; 0 when the file was missing.
    uint32 dataHash = 0;
    uint8 fileMissing = 0;
};

// 64-bit FNV-1a over the 36-character text form of the key.
struct ResourceKeyHash {
    size_t operator()(const ResourceKey& key) const;
};

class DataResourceTable {
public:
    static int GetManagementMode();
    // Forgets every record, path and alias the process knows.
    static void ClearResources();

    // Registers the resource, or checks it against the registered one, and
    // adds the key to this table. Category 0 asks for the extension's category,
    // hash 0 for the file's checksum. A path that may not be opened (see
    // resource_path_check.h) is refused with a report and nothing changes.
    void InsertResource(const std::string& relativeFilepath, int category, const ResourceKey& key, uint32 dataHash);

    // The record of a key of this table (or of an alias of one); the empty
    // record otherwise.
    const DataResource& GetResource(const ResourceKey& key) const;
    void ForEachResource(const std::function<void(const DataResource&)>& function) const;

    bool HasKey(const ResourceKey& key) const { return mKeys.contains(key); }
    size_t GetSize() const { return mKeys.size(); }

    // Managed mode only.
    static void CreateMetaFile(const ResourceKey& key, const std::string& relativeFilepath);
    static void SaveResourceTable();

private:
    friend void MT_InsertResouce(const DataResource& resource);

    std::unordered_set<ResourceKey, ResourceKeyHash> mKeys;
};

DataResourceTable& GetMasterTable();

// The record of a key from the store, else through the alias table, else the
// empty record; consults no table.
const DataResource& LookupResource(const ResourceKey& key);

// A missing leading '.' is added; an unlisted or empty extension gives 0.
int CategoryFromExtension(const std::string& extension);

// Internal steps of InsertResource.
DataResource CreateDataResource(const std::string& relativeFilepath, int category, const ResourceKey& key,
                                uint32 dataHash);
void MT_InsertResouce(const DataResource& resource);
// The path shared by the key's alias set, or empty.
std::string FindAliasedFilepath(const ResourceKey& key);
const DataResource& FindResourceByFilepath(const std::string& relativeFilepath);

} // namespace Ferndex
