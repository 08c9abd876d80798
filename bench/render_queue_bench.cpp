// CPU side of recording the render queue for one frame: 1,000 graphics of 20
// meshes and 10 materials sorted by view depth and grouped into instanced
// batches, for the scene pass alone and for every pass of the 3D scene's
// frame. No graphics context: the GPU work is not part of the figure.

#include "grellwick/graphics/gw_screen.h"
#include "kel/graphics/kel_camera.h"
#include "kel/graphics/kel_cascaded_shadow_maps.h"
#include "kel/graphics/kel_render_queue.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Kelvane::Graphics;
using Kelvane::Core::MeshData;
namespace MeshManager = Kelvane::Core::MeshManager;

namespace {

constexpr int kGraphicCount = 1000;
constexpr int kMeshCount = 20;
constexpr int kMaterialCount = 10;

// The meshes, the material files in a folder of their own and the graphics;
// everything goes again when the scene does.
class Scene {
public:
    Scene()
    {
        mFolder = std::filesystem::temp_directory_path() / "vellmara-render-queue-bench";
        std::filesystem::create_directories(mFolder);
        std::vector<MeshData::Vertex> triangle(3);
        triangle[1].position = {1, 0, 0};
        triangle[2].position = {0, 1, 0};
        for (int mesh = 0; mesh < kMeshCount; ++mesh) {
            mMeshes.push_back(MeshManager::CreateMeshFromData(triangle, {0, 1, 2}, MeshData::kDefaultMeshType));
        }
        std::vector<std::string> materials;
        for (int material = 0; material < kMaterialCount; ++material) {
            const std::string path = (mFolder / ("material" + std::to_string(material) + ".mat")).string();
            std::FILE* file = std::fopen(path.c_str(), "w");
            std::fprintf(file, "{\"roughness\": 0.%d}", material);
            std::fclose(file);
            materials.push_back(path);
        }
        for (int index = 0; index < kGraphicCount; ++index) {
            auto graphic = std::make_unique<Graphic>();
            graphic->SetMesh(mMeshes[index % kMeshCount]);
            graphic->SetMaterial(materials[(index / kMeshCount) % kMaterialCount]);
            // Spread over a field in front of the camera, in no particular depth order.
            Grellwick::Math::Matrix4 world;
            world[12] = static_cast<float>(index % 37);
            world[14] = -static_cast<float>((index * 7919) % 1000) * 0.1f;
            graphic->SetObjectToWorld(world);
            mGraphics.push_back(std::move(graphic));
        }
    }

    ~Scene()
    {
        mGraphics.clear();
        for (const MeshHandle mesh : mMeshes) {
            MeshManager::DestroyMesh(mesh);
        }
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

private:
    std::filesystem::path mFolder;
    std::vector<MeshHandle> mMeshes;
    std::vector<std::unique_ptr<Graphic>> mGraphics;
};

void BM_RecordRenderQueueFrame(benchmark::State& state)
{
    const Scene scene;
    std::vector<DepthEntry> opaque;
    std::vector<DepthEntry> transparent;
    std::vector<Graphic*> drawnAlone;
    std::vector<ClusterEntry> clusters;
    const Grellwick::Math::Matrix4 worldToView;
    for (auto _ : state) {
        SortByDepth(TheRenderQueue().GetGraphics(), worldToView, 0, opaque, transparent);
        GroupIntoClusters(opaque, true, drawnAlone, clusters);
        benchmark::DoNotOptimize(clusters.data());
    }
    state.SetItemsProcessed(state.iterations() * kGraphicCount);
}
BENCHMARK(BM_RecordRenderQueueFrame)->Unit(benchmark::kMicrosecond);

// The sort and grouping of one pass with its view and flags.
void RecordPass(const Grellwick::Math::Matrix4& worldToView, uint32 requiredFlags, bool useGraphicShaders)
{
    static std::vector<DepthEntry> opaque;
    static std::vector<DepthEntry> transparent;
    static std::vector<Graphic*> drawnAlone;
    static std::vector<ClusterEntry> clusters;
    SortByDepth(TheRenderQueue().GetGraphics(), worldToView, requiredFlags, opaque, transparent);
    GroupIntoClusters(opaque, useGraphicShaders, drawnAlone, clusters);
    benchmark::DoNotOptimize(clusters.data());
}

// Every pass the 3D scene records in one frame: the cascades' light matrices
// and the shadow pass (once with the one-pass path, four times without), the
// six faces of an environment map when it updates, and the lit scene pass.
// Arguments: shadow passes (1 or 4), environment faces (0 or 6).
void BM_RecordSceneFramePasses(benchmark::State& state)
{
    const Scene scene;
    Grellwick::gwImplementation::SetScreenSize(1280, 720);
    Camera camera(1.5708f, 1.0f, 5000.0f);
    camera.LookAt({18.0f, 0.0f, -50.0f}, {18.0f, 10.0f, 10.0f}, {0.0f, 1.0f, 0.0f});
    Camera faceCamera(1.5708f, 0.1f, 15000.0f);
    faceCamera.LookAt({1.0f, 3.0f, 0.0f}, {0.0f, 3.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
    const ShadowSettings settings;
    const int64_t shadowPasses = state.range(0);
    const int64_t environmentFaces = state.range(1);
    Grellwick::Math::Matrix4 lightView;
    Grellwick::Math::Matrix4 cascades[CascadedShadowMaps::kCascadeCount];
    for (auto _ : state) {
        CascadedShadowMaps::ComputeCascades(settings, camera.GetViewToProjection(), camera.GetWorldToView(),
            {0.0f, 0.55f, 0.45f}, lightView, cascades);
        for (int64_t pass = 0; pass < shadowPasses; ++pass) {
            RecordPass(lightView, kRenderCastsShadows, false);
        }
        for (int64_t face = 0; face < environmentFaces; ++face) {
            RecordPass(faceCamera.GetWorldToView(), kRenderInEnvironment, false);
        }
        RecordPass(camera.GetWorldToView(), 0, true);
        benchmark::DoNotOptimize(cascades);
    }
    state.SetItemsProcessed(state.iterations() * kGraphicCount);
}
BENCHMARK(BM_RecordSceneFramePasses)
    ->ArgNames({"shadow_passes", "environment_faces"})
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({4, 6})
    ->Unit(benchmark::kMicrosecond);

} // namespace
