#pragma once
// Racetrack files for the race simulation's tests and benchmarks, made the
// way the game loads them: a legacy track file of version 7 (header and
// chunks written byte by byte, as nothing in the system writes that form)
// that ends with a node/component bundle written by the track library's own
// writer.
//
// The test loop is a closed circle of radius R around the origin, driven
// counter-clockwise seen from above: it starts at (R, 0, 0) heading along -z.
// Its "racetrack" node carries the spline path, a track-surface spline mesh,
// the collider spline mesh and the track information; a "grid" node holds
// grid spot 0 a little before the start, facing the way round; a "finish"
// node holds the finish zone across the start. Files go under "data/" in the
// working folder. Header only, so that the benchmarks use it too.

#include "ferndex/ferndex.h"
#include "ferndex/loading_utilities.h"
#include "grellwick/core/gw_dynamic_structure.h"
#include "grellwick/core/gw_uuid.h"
#include "grellwick/math/gw_matrix.h"
#include "grellwick/math/gw_vector.h"
#include "kel/core/kel_mesh_data.h"
#include "tests/ferndex/bundle_bytes.h"
#include "tests/kel/processed_mesh_file.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace TestRacetrack {

using Grellwick::Core::DynamicStructure;
using Grellwick::Core::Uuid;
using Grellwick::Core::UuidFromString;
using Grellwick::Math::Matrix4;
using Grellwick::Math::Vector3;

// Definition keys of the game's components, from their text form.
inline const Uuid kGridSpotKind = UuidFromString("4c6545ff-8fd4-4887-9bd6-2e37c6dfaa25");
inline const Uuid kTrackInformationKind = UuidFromString("da58ed53-0181-4537-ae54-9bfc30689e22");
inline const Uuid kFinishZoneKind = UuidFromString("de1db5b6-e001-479c-80e2-8f35b5f635b2");

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::filesystem::create_directories(parent);
    }
    // A link into the build's data set (a test's mirror of it) is replaced,
    // never written through.
    if (std::filesystem::is_symlink(path)) {
        std::filesystem::remove(path);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline Matrix4 Translation(float x, float y, float z)
{
    Matrix4 matrix;
    matrix[12] = x;
    matrix[13] = y;
    matrix[14] = z;
    return matrix;
}

// Rows: the three axes (scaled), then the position.
inline Matrix4 Frame(const Vector3& xAxis, const Vector3& yAxis, const Vector3& zAxis, const Vector3& position)
{
    return Matrix4{{xAxis.x, xAxis.y, xAxis.z, 0, yAxis.x, yAxis.y, yAxis.z, 0, zAxis.x, zAxis.y, zAxis.z, 0,
                    position.x, position.y, position.z, 1}};
}

// The catalogues a racetrack reset reads. Legacy track objects and splines
// are looked up in them by their place: objects 0 "zone spawn point", 1
// "start trigger box 2", 2 "rock"; splines 0 "Simple Road", 1 "Simple Road ".
inline void WriteCatalogues()
{
    WriteFile("data/track_segments_list.json", R"({"track_segments": []})");
    WriteFile("data/track_objects_list.json", R"({"track_objects": [
        {"name": "zone spawn point"}, {"name": "start trigger box 2"}, {"name": "rock"}]})");
    WriteFile("data/track_splines_list.json", R"({"spline_objects": [
        {"name": "Simple Road"}, {"name": "Simple Road "}]})");
}

struct LegacyObject {
    uint16 definitionIndex = 0;
    Matrix4 objectToWorld;
    std::vector<std::pair<std::string, DynamicStructure>> properties;
};

struct LegacySpline {
    uint16 definitionIndex = 0;
    std::vector<Vector3> points;
    bool closed = false;
};

struct LegacyTrack {
    std::vector<LegacyObject> objects;
    std::vector<LegacySpline> splines;
    std::string trackName = "Test Track";
    Ferndex::ImprovedTrackBundle bundle;
};

// The bytes of a version 7 track file: no segments, vegetation or decals.
inline std::string LegacyTrackBytes(const LegacyTrack& track)
{
    using FerndexTest::Bytes;
    Bytes bytes;
    bytes.Varint(7).Varint(0);
    bytes.Text("STRK").U16(0);
    bytes.Text("TOBJ").U16(static_cast<uint16>(track.objects.size()));
    for (const LegacyObject& object : track.objects) {
        bytes.U16(object.definitionIndex).Matrix(object.objectToWorld);
    }
    for (const LegacyObject& object : track.objects) {
        bytes.U16(static_cast<uint16>(object.properties.size()));
        for (const auto& [name, value] : object.properties) {
            bytes.String(name).Value(value);
        }
        bytes.U16(0); // no extra properties
    }
    bytes.Text("TVEG").U16(0);
    bytes.Text("SPLN").U16(static_cast<uint16>(track.splines.size()));
    for (const LegacySpline& spline : track.splines) {
        bytes.U16(spline.definitionIndex).Matrix(Matrix4()).U8(spline.closed ? 1 : 0);
        bytes.U16(static_cast<uint16>(spline.points.size()));
        for (const Vector3& point : spline.points) {
            bytes.Matrix(Translation(point.x, point.y, point.z));
        }
    }
    bytes.Text("DCAL").U16(0);
    bytes.String(track.trackName);
    std::ostringstream bundle;
    Ferndex::SaveTrackBundle(bundle, track.bundle);
    bytes.Append(bundle.str());
    return bytes.Get();
}

inline void SaveLegacyTrack(const std::string& path, const LegacyTrack& track) { WriteFile(path, LegacyTrackBytes(track)); }

// Node and component keys count up from a fixed start, so that two bundles
// built alike are byte for byte the same.
class KeyMaker {
public:
    Uuid Next() { return Uuid(0x7e57000000004000ull, 0x8000000000000000ull + ++mCount); }

private:
    uint64 mCount = 0;
};

// A mesh file of the bundle's resource table, under a new key. The keys of
// the bundles tests make repeat, so the process's records of resources are
// forgotten first, as loading a bundle does; give a bundle its resources
// before anything else.
inline Uuid AddMeshResource(Ferndex::ImprovedTrackBundle& bundle, KeyMaker& keys, const std::string& path)
{
    if (bundle.resourceTable.GetSize() == 0) {
        Ferndex::DataResourceTable::ClearResources();
    }
    const Uuid key = keys.Next();
    bundle.resourceTable.InsertResource(path, static_cast<int>(Ferndex::ResourceCategory::Mesh), key, 0);
    return key;
}

// Appends a node with its NodeComponent; its further components follow with AddComponent.
inline Ferndex::BundleNode& AddNode(Ferndex::ImprovedTrackBundle& bundle, KeyMaker& keys, const std::string& name,
                                   const Matrix4& nodeToWorld, const Uuid& parentKey = Uuid())
{
    Ferndex::BundleNode node;
    node.nodeKey = keys.Next();
    node.parentNodeKey = parentKey;
    Ferndex::SetNodeName(node, name);
    node.nodeToWorld = nodeToWorld;
    uint16 siblings = 0;
    for (const Ferndex::BundleNode& other : bundle.nodeHierarchy) {
        siblings += other.parentNodeKey == parentKey ? 1 : 0;
    }
    node.childIndex = siblings;
    bundle.nodeHierarchy.push_back(node);
    Ferndex::BundleComponent nodeComponent;
    nodeComponent.componentKey = keys.Next();
    nodeComponent.definitionKey = Ferndex::ComponentDefinitionKeys::NodeComponent;
    bundle.nodeComponents.push_back({nodeComponent});
    return bundle.nodeHierarchy.back();
}

inline Ferndex::BundleComponent& AddComponent(Ferndex::ImprovedTrackBundle& bundle, KeyMaker& keys,
                                              const Uuid& definitionKey, const DynamicStructure& properties)
{
    Ferndex::BundleComponent component;
    component.componentKey = keys.Next();
    component.definitionKey = definitionKey;
    component.properties = properties;
    bundle.nodeComponents.back().push_back(component);
    return bundle.nodeComponents.back().back();
}

// "spline_path_data" with one path through the points.
inline DynamicStructure SplinePath(const std::vector<Vector3>& points, bool closed)
{
    DynamicStructure pointList = DynamicStructure::CreateArray();
    for (const Vector3& point : points) {
        pointList.PushValue(
            DynamicStructure{{"point_to_spline", Ferndex::MatrixToDynamicStructure(Translation(point.x, point.y, point.z))}});
    }
    DynamicStructure paths = DynamicStructure::CreateArray();
    paths.PushValue(DynamicStructure{{"is_closed", closed}, {"points", pointList}});
    return DynamicStructure{{"spline_path_data", paths}};
}

struct LoopOptions {
    float radius = 20.0f;
    int controlPoints = 16;
    // Half the width of the centre line timing follows.
    float halfWidth = 8.0f;
    // The collider's road: pieces modelled along -z, each split into columns
    // across and rows along, two triangles a cell.
    float roadHalfWidth = 9.0f;
    float pieceLength = 2.0f;
    int pieceColumns = 1;
    int pieceRows = 1;
    // The grid spot lies this far (m) before the start, along the circle.
    float gridDistance = 6.0f;
    bool finishActive = true;
    std::string fileName = "test_loop";
    std::string trackName = "Test Loop";
    std::string nextTrack = "after_test_loop";
    std::string finishNextTrack = "loop_two";
};

// A point of the circle at the angle, and the frame heading the way round.
inline Vector3 LoopPoint(const LoopOptions& options, float angle)
{
    return {options.radius * std::cos(angle), 0.0f, -options.radius * std::sin(angle)};
}

inline Matrix4 LoopFrame(const LoopOptions& options, float angle)
{
    return Frame({std::cos(angle), 0, -std::sin(angle)}, {0, 1, 0}, {std::sin(angle), 0, std::cos(angle)},
                 LoopPoint(options, angle));
}

inline std::vector<Vector3> LoopControlPoints(const LoopOptions& options)
{
    std::vector<Vector3> points;
    for (int point = 0; point < options.controlPoints; ++point) {
        points.push_back(LoopPoint(options, 2.0f * std::numbers::pi_v<float> * point / options.controlPoints));
    }
    return points;
}

// The collider's road piece, modelled along -z from z = 0: columns x rows
// cells across x in [-halfWidth, halfWidth], two triangles a cell, each with
// its own three vertices and facing up, as collision meshes are laid out.
inline std::vector<Kelvane::Core::MeshData::Vertex> RoadPieceVertices(const LoopOptions& options)
{
    std::vector<Kelvane::Core::MeshData::Vertex> vertices;
    const float cellWidth = 2.0f * options.roadHalfWidth / options.pieceColumns;
    const float cellLength = options.pieceLength / options.pieceRows;
    for (int row = 0; row < options.pieceRows; ++row) {
        const float nearZ = -cellLength * row;
        const float farZ = nearZ - cellLength;
        for (int column = 0; column < options.pieceColumns; ++column) {
            const float left = -options.roadHalfWidth + cellWidth * column;
            const float right = left + cellWidth;
            const std::pair<float, float> corners[] = {{left, nearZ}, {right, nearZ}, {right, farZ},
                                                       {left, nearZ}, {right, farZ}, {left, farZ}};
            for (const auto& [x, z] : corners) {
                vertices.push_back(VellmaraTest::FlatVertex(x, 0.0f, z));
            }
        }
    }
    return vertices;
}

inline void WriteRoadPiece(const std::string& path, const LoopOptions& options)
{
    const std::vector<Kelvane::Core::MeshData::Vertex> vertices = RoadPieceVertices(options);
    std::vector<uint32> indices(vertices.size());
    for (uint32 index = 0; index < indices.size(); ++index) {
        indices[index] = index;
    }
    WriteFile(path, VellmaraTest::ProcessedMesh(vertices, indices));
}

// Writes the road meshes and "data/racetracks/<fileName>.trk"; returns the
// track file's path.
inline std::string WriteLoopRacetrack(const LoopOptions& options)
{
    const std::string roadMesh = "data/meshes/" + options.fileName + "_road.msh";
    const std::string colliderMesh = "data/meshes/" + options.fileName + "_road_collider.msh";
    WriteRoadPiece(roadMesh, options);
    WriteRoadPiece(colliderMesh, options);

    LegacyTrack track;
    track.trackName = options.trackName;
    Ferndex::ImprovedTrackBundle& bundle = track.bundle;
    KeyMaker keys;
    const Uuid roadKey = AddMeshResource(bundle, keys, roadMesh);
    const Uuid colliderKey = AddMeshResource(bundle, keys, colliderMesh);

    AddNode(bundle, keys, "racetrack", Matrix4());
    AddComponent(bundle, keys, Ferndex::ComponentDefinitionKeys::SplinePathComponent,
                 SplinePath(LoopControlPoints(options), true));
    AddComponent(bundle, keys, Ferndex::ComponentDefinitionKeys::SplineMeshComponent,
                 DynamicStructure{{"mesh", Grellwick::Core::UuidToString(roadKey)}});
    AddComponent(bundle, keys, Ferndex::ComponentDefinitionKeys::SplineMeshComponent,
                 DynamicStructure{{"mesh", Grellwick::Core::UuidToString(colliderKey)}});
    AddComponent(bundle, keys, kTrackInformationKind,
                 DynamicStructure{{"track_name", options.trackName},
                                  {"next_track", options.nextTrack},
                                  {"width", options.halfWidth}});

    AddNode(bundle, keys, "grid", LoopFrame(options, -options.gridDistance / options.radius));
    AddComponent(bundle, keys, kGridSpotKind, DynamicStructure{{"index", 0}});

    // Across the start: the zone's third axis points back the way round, so
    // driving on crosses it; its box spans the road.
    const float across = 2.0f * (options.halfWidth + 2.0f);
    AddNode(bundle, keys, "finish",
            Frame({across, 0, 0}, {0, 10.0f, 0}, {0, 0, 2.0f}, LoopPoint(options, 0.0f))).isActive =
        options.finishActive ? 1 : 0;
    AddComponent(bundle, keys, kFinishZoneKind, DynamicStructure{{"next_track", options.finishNextTrack}});

    const std::string path = "data/racetracks/" + options.fileName + ".trk";
    SaveLegacyTrack(path, track);
    return path;
}

} // namespace TestRacetrack
