#pragma once
// Mesh files, splines and checks shared by the tests of generated track
// meshes. Mesh files go under "data/meshes/" in the test's working folder.

#include "ferndex/ferndex_to_kel_graphics.h"
#include "ferndex/loading_utilities.h"
#include "kel/physics/kel_intersection.h"
#include "kel/processed_mesh_file.h"
#include "support/test_support.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace FerndexTest {

using VellmaraTest::FlatVertex;

inline void WriteMeshFile(const std::string& path, const std::vector<Ferndex::MeshVertex>& vertices,
    const std::vector<uint32>& indices)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    VellmaraTest::WriteWholeFile(path, VellmaraTest::ProcessedMesh(vertices, indices));
}

// A flat road 4 wide (x from -2 to 2) from z = 0 to z = -length: two
// triangles facing up ((b - a) x (c - a) points to +y), each with its own
// three vertices, as collision meshes are laid out.
inline void WriteRoadPiece(const std::string& path, float length)
{
    const Ferndex::MeshVertex nearLeft = FlatVertex(-2, 0, 0);
    const Ferndex::MeshVertex farRight = FlatVertex(2, 0, -length);
    WriteMeshFile(path,
        {nearLeft, FlatVertex(2, 0, 0), farRight, nearLeft, farRight, FlatVertex(-2, 0, -length)},
        {0, 1, 2, 3, 4, 5});
}

// One triangle facing up, from z = zStart to zStart - 1: caps and joints.
inline void WriteMarker(const std::string& path, float zStart = 0.0f)
{
    WriteMeshFile(path, {FlatVertex(-1, 0, zStart), FlatVertex(1, 0, zStart), FlatVertex(0, 0, zStart - 1)},
        {0, 1, 2});
}

inline Ferndex::Legacy::TrackSpline MakeSpline(const std::vector<Grellwick::Math::Vector3>& points, bool closed)
{
    Ferndex::Legacy::TrackSpline spline;
    for (const Grellwick::Math::Vector3& point : points) {
        spline.controlPoints.push_back(VellmaraTest::Translation(point.x, point.y, point.z));
    }
    spline.isClosed = closed ? 1 : 0;
    return spline;
}

struct PathPoints {
    bool closed = false;
    std::vector<Grellwick::Math::Vector3> points;
};

// A spline path component with one entry of "spline_path_data" per path.
inline Ferndex::BundleComponent MakeSplinePathComponent(const std::vector<PathPoints>& paths)
{
    using Grellwick::Core::DynamicStructure;
    DynamicStructure pathList = DynamicStructure::CreateArray();
    for (const PathPoints& path : paths) {
        DynamicStructure points = DynamicStructure::CreateArray();
        for (const Grellwick::Math::Vector3& point : path.points) {
            points.PushValue(DynamicStructure{{"point_to_spline",
                Ferndex::MatrixToDynamicStructure(VellmaraTest::Translation(point.x, point.y, point.z))}});
        }
        pathList.PushValue(DynamicStructure{{"is_closed", DynamicStructure(path.closed)}, {"points", points}});
    }
    Ferndex::BundleComponent component;
    component.definitionKey = Ferndex::ComponentDefinitionKeys::SplinePathComponent;
    component.properties = DynamicStructure{{"spline_path_data", pathList}};
    return component;
}

// Owns one reference to a generated mesh for the length of a test.
class GeneratedMesh {
public:
    explicit GeneratedMesh(Kelvane::Core::MeshHandle handle) : mHandle(handle) {}
    ~GeneratedMesh()
    {
        if (mHandle.IsValid()) {
            Kelvane::Core::MeshManager::DestroyMesh(mHandle);
        }
    }
    GeneratedMesh(const GeneratedMesh&) = delete;
    GeneratedMesh& operator=(const GeneratedMesh&) = delete;

    Kelvane::Core::MeshHandle Handle() const { return mHandle; }
    const Kelvane::Core::MeshData& Data() const
    {
        static const Kelvane::Core::MeshData sEmpty;
        const Kelvane::Core::MeshData* data =
            mHandle.IsValid() ? Kelvane::Core::MeshManager::GetMeshData(mHandle) : nullptr;
        return data != nullptr ? *data : sEmpty;
    }
    const std::vector<Ferndex::MeshVertex>& Vertices() const { return Data().GetVertices(); }
    const std::vector<uint32>& Indices() const { return Data().GetIndices(); }

private:
    Kelvane::Core::MeshHandle mHandle;
};

// Every triangle has (b - a) x (c - a) pointing up: the side a falling ray hits.
inline bool FacingUp(const Kelvane::Core::MeshData& mesh)
{
    const std::vector<Ferndex::MeshVertex>& vertices = mesh.GetVertices();
    const std::vector<uint32>& indices = mesh.GetIndices();
    for (size_t first = 0; first + 2 < indices.size(); first += 3) {
        const Grellwick::Math::Vector3& a = vertices[indices[first]].position;
        const Grellwick::Math::Vector3& b = vertices[indices[first + 1]].position;
        const Grellwick::Math::Vector3& c = vertices[indices[first + 2]].position;
        if (!(Grellwick::Math::CrossProductCopy(b - a, c - a).y > 0.0f)) {
            return false;
        }
    }
    return !indices.empty();
}

// The height where a vertical ray through (x, z) hits the collision mesh,
// cast down from above or up from below; NaN when it misses.
inline double RayHitHeight(const Kelvane::Physics::BoundingVolume& mesh, double x, double z, bool fromAbove)
{
    using Kelvane::Physics::Vector3d;
    const Kelvane::Physics::RayShape ray{Vector3d{x, fromAbove ? 100.0 : -100.0, z},
        Vector3d{0, fromAbove ? -1.0 : 1.0, 0}};
    const Kelvane::Physics::BoundingVolume rayVolume(ray);
    const Kelvane::Physics::Matrix4d identity;
    Kelvane::Physics::CollisionReport report;
    if (!Kelvane::Physics::TestIntersection(identity, rayVolume, identity, mesh, report)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return report.pointOnB.y;
}

} // namespace FerndexTest
