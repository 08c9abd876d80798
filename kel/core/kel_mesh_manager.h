#pragma once
// The process-wide owner of every MeshData: a reference-counted cache keyed by
// file path that hands out MeshHandle values. Meshes loaded from files are
// shared by path; meshes built from data never share a slot. Works without a
// graphics context (the headless server loads racetracks through it); the GPU
// copies are the visual meshes' business. Main thread only.
//
// Mesh files are data: a file that cannot be read or is not a mesh is
// reported and gives the invalid handle.

#include "grellwick/core/gw_resource_cache.h"
#include "kel/core/kel_mesh_data.h"

#include <memory>
#include <string>
#include <vector>

namespace Kelvane::kelImplementation {
struct MeshHandleSaver;
}

namespace Kelvane::Core {

// A slot of the mesh cache; 0xFFFFFFFF names no mesh.
using MeshHandle = Grellwick::Core::ResourceHandle<kelImplementation::MeshHandleSaver>;

namespace MeshManager {

// A new mesh of its own (see MeshData::Create for the checks); invalid when
// nothing could be built.
MeshHandle CreateMeshFromData(const std::vector<MeshData::Vertex>& vertices, const std::vector<uint32>& indices,
    uint8 meshType);
// The mesh cached under the path with one more reference, or the file loaded
// into a new slot; invalid (after a report) when the file gives no mesh.
MeshHandle CreateMeshFromFile(const std::string& path);
// One more reference to a live mesh; the same handle back.
MeshHandle CreateMeshReference(MeshHandle handle);
// Drops one reference; the last one frees the mesh, its slot and its name.
void DestroyMesh(MeshHandle handle);

// The mesh of a live handle, or null after a report. Writable: the track
// library appends into meshes it owns.
MeshData* GetMeshData(MeshHandle handle);

// Takes the mesh. A name cached already gets one more reference instead (and
// the given mesh is dropped); otherwise the mesh goes into the lowest free slot
// and a non-empty name is entered and watched for changes.
MeshHandle AddMeshData(std::unique_ptr<MeshData> mesh);

// Reads the watched mesh files that changed since the last call into their
// slots (same handles) and answers those handles. A file that no
// longer loads keeps its old mesh and is not answered.
std::vector<MeshHandle> ReloadChangedMeshes();

// 0 for a free slot or a handle outside the cache.
int32 GetReferenceCount(MeshHandle handle);

} // namespace MeshManager
} // namespace Kelvane::Core
