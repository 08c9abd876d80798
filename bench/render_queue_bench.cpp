// CPU side of recording the render queue for one frame: 1,000 graphics of 20
// meshes and 10 materials sorted by view depth and grouped into instanced
// batches. No graphics context: the GPU work is not part of the figure.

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

} // namespace
