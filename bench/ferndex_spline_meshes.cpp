// Generating the spline meshes of a 2 km closed racetrack from its bundle:
// the track surface, the kerbs on both sides and the filled ground inside,
// each on its own and all together. The bundle and its mesh files are
// written once into a temporary working folder and read back as the game
// reads them.

#include "bench/bench_working_folder.h"
#include "ferndex/ferndex.h"
#include "ferndex/ferndex_to_kel_graphics.h"
#include "tests/kel/processed_mesh_file.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Ferndex::BundleComponent;
using Ferndex::MeshVertex;
using Grellwick::Core::DynamicStructure;
using Grellwick::Math::Vector3;

// The centre line: 100 control points on a wavy ring about 2 km round.
constexpr int kControlPoints = 100;
constexpr float kRadius = 318.0f;

// Texture coordinates follow the piece's x and z.
MeshVertex Corner(float x, float y, float z) { return VellmaraTest::FlatVertex(x, y, z, x, z); }

// Quads across x (at the heights given) from z = 0 to z = -length, two
// triangles a quad with their own vertices, as collision meshes are laid out.
std::string StripPiece(const std::vector<float>& xs, const std::vector<float>& heights, float length)
{
    std::vector<MeshVertex> vertices;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        const MeshVertex nearLeft = Corner(xs[i], heights[i], 0);
        const MeshVertex nearRight = Corner(xs[i + 1], heights[i + 1], 0);
        const MeshVertex farRight = Corner(xs[i + 1], heights[i + 1], -length);
        const MeshVertex farLeft = Corner(xs[i], heights[i], -length);
        vertices.insert(vertices.end(), {nearLeft, nearRight, farRight, nearLeft, farRight, farLeft});
    }
    std::vector<uint32> indices(vertices.size());
    for (size_t i = 0; i < indices.size(); ++i) {
        indices[i] = static_cast<uint32>(i);
    }
    return VellmaraTest::ProcessedMesh(vertices, indices);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

DynamicStructure RacetrackPath()
{
    DynamicStructure points = DynamicStructure::CreateArray();
    for (int i = 0; i < kControlPoints; ++i) {
        const float angle = 6.2831853f * float(i) / float(kControlPoints);
        const float radius = kRadius + 25.0f * std::sin(5.0f * angle);
        Grellwick::Math::Matrix4 pointToSpline;
        pointToSpline[12] = radius * std::cos(angle);
        pointToSpline[13] = 2.0f * std::sin(3.0f * angle);
        pointToSpline[14] = radius * std::sin(angle);
        points.PushValue(DynamicStructure{{"point_to_spline", Ferndex::MatrixToDynamicStructure(pointToSpline)}});
    }
    DynamicStructure path{{"is_closed", DynamicStructure(true)}, {"points", points}};
    DynamicStructure paths = DynamicStructure::CreateArray();
    paths.PushValue(path);
    return paths;
}

// The racetrack read back from its bundle file, in a temporary working folder
// removed at exit.
class Racetrack {
public:
    Racetrack()
    {
        std::filesystem::create_directories("data/meshes");
        std::filesystem::create_directories("data/racetracks");
        // A 12 m road of eight lanes of quads in 4 m pieces, a kerb of four
        // raised quads in 2 m pieces, and a two-step border for the ground.
        WriteFile("data/meshes/track_surface.msh",
            StripPiece({-6, -4.5f, -3, -1.5f, 0, 1.5f, 3, 4.5f, 6}, std::vector<float>(9, 0.0f), 4));
        WriteFile("data/meshes/kerb_right.msh", StripPiece({6, 6.25f, 6.5f, 6.75f, 7}, {0, 0.1f, 0.15f, 0.1f, 0}, 2));
        WriteFile("data/meshes/kerb_left.msh",
            StripPiece({-7, -6.75f, -6.5f, -6.25f, -6}, {0, 0.1f, 0.15f, 0.1f, 0}, 2));
        WriteFile("data/meshes/ground_border.msh", StripPiece({0, 1, 3}, {0, -0.1f, -0.3f}, 1));

        Ferndex::ImprovedTrackBundle bundle;
        Ferndex::BundleNode node;
        Ferndex::SetNodeName(node, "racetrack");
        node.nodeKey = Grellwick::Core::UuidFromString("5b1e0000-0000-4000-8000-000000000001");
        bundle.nodeHierarchy = {node};
        bundle.nodeComponents.resize(1);
        AddComponent(bundle, Ferndex::ComponentDefinitionKeys::SplinePathComponent,
            DynamicStructure{{"spline_path_data", RacetrackPath()}});
        AddSplineMesh(bundle, "data/meshes/track_surface.msh", false);
        AddSplineMesh(bundle, "data/meshes/kerb_right.msh", false);
        AddSplineMesh(bundle, "data/meshes/kerb_left.msh", false);
        AddSplineMesh(bundle, "data/meshes/ground_border.msh", true);
        {
            std::ofstream output("data/racetracks/bench.pfab", std::ios::binary);
            Ferndex::SaveTrackBundle(output, bundle);
        }
        std::ifstream input("data/racetracks/bench.pfab", std::ios::binary);
        if (!Ferndex::LoadImprovedTrackBundle(input, mBundle)) {
            std::abort();
        }
    }
    Racetrack(const Racetrack&) = delete;
    Racetrack& operator=(const Racetrack&) = delete;

    const std::vector<BundleComponent>& Components() const { return mBundle.nodeComponents.front(); }

private:
    void AddComponent(Ferndex::ImprovedTrackBundle& bundle, const Ferndex::ResourceKey& kind,
        const DynamicStructure& properties)
    {
        BundleComponent component;
        component.componentKey = Ferndex::ResourceKey(0x5b1e, ++mNextKey);
        component.definitionKey = kind;
        component.properties = properties;
        bundle.nodeComponents.front().push_back(component);
    }

    void AddSplineMesh(Ferndex::ImprovedTrackBundle& bundle, const std::string& meshFile, bool filled)
    {
        const Ferndex::ResourceKey meshKey(0x5b1e, ++mNextKey);
        bundle.resourceTable.InsertResource(meshFile, 0, meshKey, 0);
        AddComponent(bundle, Ferndex::ComponentDefinitionKeys::SplineMeshComponent,
            DynamicStructure{{"mesh", DynamicStructure(Grellwick::Core::UuidToString(meshKey))},
                {"is_filled", DynamicStructure(filled)}});
    }

    VellmaraBench::WorkingFolder mFolder;
    Ferndex::ImprovedTrackBundle mBundle;
    uint64 mNextKey = 0;
};

const Racetrack& TheRacetrack()
{
    static const Racetrack sRacetrack;
    return sRacetrack;
}

// Builds the meshes of the racetrack's spline mesh components [first, last]
// (component 0 is the spline path) and releases them.
void GenerateMeshes(benchmark::State& state, size_t first, size_t last)
{
    const std::vector<BundleComponent>& components = TheRacetrack().Components();
    size_t vertices = 0;
    for (auto _ : state) {
        vertices = 0;
        for (size_t index = first; index <= last; ++index) {
            Kelvane::Graphics::Visualization debugDrawing;
            const Kelvane::Core::MeshHandle mesh =
                Ferndex::CreateGraphic(components[0], components[index], debugDrawing,
                    Ferndex::SplineMeshForm::Visual);
            if (!mesh.IsValid()) {
                state.SkipWithError("a spline mesh was not generated");
                return;
            }
            vertices += Kelvane::Core::MeshManager::GetMeshData(mesh)->GetVertexCount();
            Kelvane::Core::MeshManager::DestroyMesh(mesh);
        }
    }
    state.counters["vertices"] = double(vertices);
}

void BM_TrackSurface(benchmark::State& state) { GenerateMeshes(state, 1, 1); }
void BM_Kerbs(benchmark::State& state) { GenerateMeshes(state, 2, 3); }
void BM_FilledGround(benchmark::State& state) { GenerateMeshes(state, 4, 4); }
void BM_WholeRacetrack(benchmark::State& state) { GenerateMeshes(state, 1, 4); }

BENCHMARK(BM_TrackSurface)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kerbs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilledGround)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeRacetrack)->Unit(benchmark::kMillisecond);

} // namespace
