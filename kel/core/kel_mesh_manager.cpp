/*
 * Keeps every mesh in one shared cache of reference-counted slots, with a file watcher beside it,
 * and reaches both only through TheMeshCache. Meshes built from data pass through MeshData::Create
 * and then AddMeshData. File meshes are first looked up by path, and are loaded and named after
 * that path only on a miss. Both paths end in InsertMesh. DestroyMesh frees a mesh only when its
 * count reaches zero, and ReloadChangedMeshes swaps new data into existing slots so that the
 * handles stay the same.
 */
#include "kel/core/kel_mesh_manager.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/development/gw_file_watcher.h"

namespace Kelvane::Core::MeshManager {

using Grellwick::Core::Error::TriggerError;

namespace {

// The cache copies what it stores, so a slot holds a shared pointer; the slot
// is still the only owner.
using MeshPointer = std::shared_ptr<MeshData>;

// The watcher only learns of the non-empty names that InsertMesh passes it.
struct MeshCache {
    Grellwick::Core::ResourceCache<MeshPointer, kelImplementation::MeshHandleSaver> meshes;
    Grellwick::Development::FileWatcher watcher;
};

MeshCache& TheMeshCache()
{
    // This function-local static is built on the first call and lives until the program ends.
    static MeshCache cache;
    return cache;
}

bool IsLive(MeshHandle handle) { return TheMeshCache().meshes.IsLive(handle); }

void ReportMissingMesh()
{
    TriggerError(__FILE__, __LINE__, "kelError: Attempting to get a mesh that does not exist! Invalid Handle.");
}

void ReportEmptySlot()
{
    TriggerError(__FILE__, __LINE__, "kelError: Should never have a nullptr mesh, was a mesh deleted more than once?");
}

// A fresh slot (count 1) for the mesh under its name; a non-empty name is
// watched so that an edited file can be read again.
MeshHandle InsertMesh(std::unique_ptr<MeshData> mesh)
{
    MeshCache& cache = TheMeshCache();
    // The name is copied out first because the mesh is moved into the slot on the last line, which
    // leaves the unique pointer null.
    const std::string name = mesh->GetName();
    if (!name.empty()) {
        cache.watcher.WatchFile(name);
    }
    return cache.meshes.CreateResource(MeshPointer(std::move(mesh)), name);
}

} // namespace

MeshHandle CreateMeshFromData(const std::vector<MeshData::Vertex>& vertices, const std::vector<uint32>& indices,
    uint8 meshType)
{
    std::unique_ptr<MeshData> mesh = MeshData::Create(vertices, indices, meshType);
    if (mesh == nullptr) {
        TriggerError(__FILE__, __LINE__, "kelError: Could not create mesh from data.");
        return MeshHandle();
    }
    // Going through AddMeshData applies its null check and name lookup here too.
    return AddMeshData(std::move(mesh));
}

MeshHandle CreateMeshFromFile(const std::string& path)
{
    MeshCache& cache = TheMeshCache();
    // A hit skips reading the file entirely and only adds a reference.
    const MeshHandle cached = cache.meshes.GetResourceHandle(path);
    if (cached.IsValid()) {
        cache.meshes.IncrementReference(cached);
        return cached;
    }
    std::unique_ptr<MeshData> mesh = MeshData::LoadFromFile(path);
    if (mesh == nullptr) {
        TriggerError(__FILE__, __LINE__, "kelError: Could not create mesh from file \"%s\".", path.c_str());
        return MeshHandle();
    }
    // Naming the mesh after its path lets later loads and ReloadChangedMeshes find it by that
    // path, and makes InsertMesh watch the file.
    mesh->SetName(path);
    return InsertMesh(std::move(mesh));
}

MeshHandle CreateMeshReference(MeshHandle handle)
{
    if (!IsLive(handle)) {
        TriggerError(__FILE__, __LINE__,
            "kelExternalError: CreateMeshReference() expects the meshHandle must be a valid mesh handle.");
        // The given handle comes back either way, so only the report marks the failure.
        return handle;
    }
    TheMeshCache().meshes.IncrementReference(handle);
    return handle;
}

void DestroyMesh(MeshHandle handle)
{
    MeshCache& cache = TheMeshCache();
    if (!IsLive(handle)) {
        ReportMissingMesh();
        return;
    }
    cache.meshes.DecrementReference(handle);
    // The count is dropped first, so only the call that removes the last reference goes on to free
    // anything.
    if (cache.meshes.GetReferenceCount(handle) > 0) {
        return;
    }
    MeshPointer& mesh = cache.meshes.GetResource(handle);
    if (mesh == nullptr) {
        ReportEmptySlot();
    }
    // The mesh is released before the slot goes back to the cache.
    mesh.reset();
    cache.meshes.DestroyResource(handle);
}

MeshData* GetMeshData(MeshHandle handle)
{
    if (!IsLive(handle)) {
        ReportMissingMesh();
        return nullptr;
    }
    // The pointer follows the slot's current MeshData: ReloadChangedMeshes assigns a new one into
    // the slot, and DestroyMesh resets it.
    MeshData* mesh = TheMeshCache().meshes.GetResource(handle).get();
    if (mesh == nullptr) {
        ReportEmptySlot();
    }
    return mesh;
}

MeshHandle AddMeshData(std::unique_ptr<MeshData> mesh)
{
    if (mesh == nullptr) {
        TriggerError(__FILE__, __LINE__, "kelInternalError: Expected mesh data to add.");
        return MeshHandle();
    }
    MeshCache& cache = TheMeshCache();
    // An empty name skips the lookup, so an unnamed mesh is never shared.
    const MeshHandle cached = mesh->GetName().empty() ? MeshHandle() : cache.meshes.GetResourceHandle(mesh->GetName());
    // On a hit, the mesh passed in is destroyed when the function returns.
    if (IsLive(cached)) {
        cache.meshes.IncrementReference(cached);
        return cached;
    }
    return InsertMesh(std::move(mesh));
}

std::vector<MeshHandle> ReloadChangedMeshes()
{
    MeshCache& cache = TheMeshCache();
    std::vector<MeshHandle> reloaded;
    for (const std::string& path : cache.watcher.GetChangedFiles()) {
        const MeshHandle handle = cache.meshes.GetResourceHandle(path);
        // A path can be reported after its slot was freed, and this check skips it.
        if (!IsLive(handle)) {
            continue;
        }
        std::unique_ptr<MeshData> mesh = MeshData::LoadFromFile(path);
        if (mesh == nullptr) {
            // A malformed mesh was reported by the reader; an unreadable one is
            // most likely still being written.
            Grellwick::Core::LogInternal(2, "gwDataWarning: Mesh file \"%s\" changed but gives no mesh; the loaded mesh stays.",
                path.c_str());
            continue;
        }
        MeshPointer& slot = cache.meshes.GetResource(handle);
        // The slot's old name is kept, so the cache key stays the same; the path is used only when
        // the slot is empty.
        mesh->SetName(slot != nullptr ? slot->GetName() : path);
        // The old mesh is replaced under the same handle.
        slot = std::move(mesh);
        reloaded.push_back(handle);
    }
    return reloaded;
}

// There is no live check and no report here, unlike GetMeshData.
int32 GetReferenceCount(MeshHandle handle) { return TheMeshCache().meshes.GetReferenceCount(handle); }

} // namespace Kelvane::Core::MeshManager
