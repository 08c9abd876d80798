#pragma once
// A 3D game scene in a 320 x 180 window: the framework's context hooks with
// every 3D module's after them, in the 3D application's order, and frames run
// by hand (update, then render) so that a test can look at the targets in
// between. The scene's world is a grey ground at y = 0 under the sun, with
// boxes standing on it, seen from above and in front.

#include "grellwick/gl/graphics_2d_fixture.h"
#include "particle_texture.h"

#include "grellwick/graphics/gw_renderer.h"
#include "kel/core/kel_mesh_manager.h"
#include "kel/game/implementation/kely_game_application_handler.h"
#include "kel/game/kel_game_scene.h"
#include "kel/graphics/kel_graphic.h"
#include "kel/graphics/kel_internal_shaders.h"
#include "support/test_support.h"

#include <GL/glew.h>

#include <algorithm>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace VellmaraTest {

// Small enough for the software renderer: a 128-texel cascade and a 16-texel
// environment cube.
inline Kelvane::Graphics::ShadowSettings SmallShadows()
{
    Kelvane::Graphics::ShadowSettings settings;
    settings.mapSize = 128;
    settings.shadowDistance = 60.0f;
    // Coarse texels need a larger bias and normal offset to keep lit ground
    // off itself.
    const float bias[4] = {0.002f, 0.004f, 0.008f, 0.016f};
    const float normalOffset[4] = {0.1f, 0.2f, 0.4f, 0.8f};
    std::copy(std::begin(bias), std::end(bias), settings.bias);
    std::copy(std::begin(normalOffset), std::end(normalOffset), settings.normalOffset);
    return settings;
}

// A mesh of its own, given back when the test ends.
class TestMesh {
public:
    TestMesh(const std::vector<Kelvane::Core::MeshData::Vertex>& vertices, const std::vector<uint32>& indices)
        : mHandle(Kelvane::Core::MeshManager::CreateMeshFromData(vertices, indices,
              Kelvane::Core::MeshData::kDefaultMeshType))
    {
    }
    ~TestMesh() { Kelvane::Core::MeshManager::DestroyMesh(mHandle); }
    TestMesh(const TestMesh&) = delete;
    TestMesh& operator=(const TestMesh&) = delete;

    Kelvane::Core::MeshHandle Handle() const { return mHandle; }

private:
    Kelvane::Core::MeshHandle mHandle;
};

// A box from (-halfX, 0, -halfZ) to (halfX, height, halfZ), its faces turned
// outwards, white. Like the engine's own meshes, fronts wind clockwise.
inline std::unique_ptr<TestMesh> MakeBoxMesh(float halfX, float height, float halfZ)
{
    using Grellwick::Math::Vector3;
    struct Face {
        Vector3 normal, u, v;
    };
    const Face faces[] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    const Vector3 half{halfX, height * 0.5f, halfZ};
    std::vector<Kelvane::Core::MeshData::Vertex> vertices;
    std::vector<uint32> indices;
    for (const Face& face : faces) {
        const auto base = static_cast<uint32>(vertices.size());
        for (const float a : {-1.0f, 1.0f}) {
            for (const float b : {-1.0f, 1.0f}) {
                Kelvane::Core::MeshData::Vertex vertex;
                vertex.position = {(face.normal.x + a * face.u.x + b * face.v.x) * half.x,
                    (face.normal.y + a * face.u.y + b * face.v.y) * half.y + half.y,
                    (face.normal.z + a * face.u.z + b * face.v.z) * half.z};
                vertex.normal = face.normal;
                vertex.color = 0xFFFFFFFF;
                vertex.u = (a + 1.0f) * 0.5f;
                vertex.v = (b + 1.0f) * 0.5f;
                vertices.push_back(vertex);
            }
        }
        // Corners (-,-), (-,+), (+,-), (+,+): two clockwise triangles seen from outside.
        indices.insert(indices.end(), {base, base + 3, base + 2, base, base + 1, base + 3});
    }
    return std::make_unique<TestMesh>(vertices, indices);
}

// A flat square of side 2 x half at y = 0, facing up.
inline std::unique_ptr<TestMesh> MakeGroundMesh(float half)
{
    std::vector<Kelvane::Core::MeshData::Vertex> vertices(4);
    const float corners[4][2] = {{-half, half}, {half, half}, {-half, -half}, {half, -half}};
    for (int index = 0; index < 4; ++index) {
        vertices[index].position = {corners[index][0], 0.0f, corners[index][1]};
        vertices[index].normal = {0.0f, 1.0f, 0.0f};
        vertices[index].color = 0xFFFFFFFF;
    }
    return std::make_unique<TestMesh>(vertices, std::vector<uint32>{0, 2, 1, 2, 3, 1});
}

// A grey, rough, non-metallic material written into the test's folder.
inline std::string WriteMatteMaterial()
{
    const std::string path = "matte.mat";
    WriteWholeFile(path, R"({"metalness": 0.0, "roughness": 0.9, "tint_color": "0xFFB0B0B0"})");
    return path;
}

// Draws the lit scene, as a game scene normally does.
class LitScene : public Kelvane::Game::GameScene {
public:
    LitScene() : GameScene(std::numbers::pi_v<float> / 3.0f, 0.5f, 200.0f, false) {}

    void OnRender3D() override
    {
        ++framesRendered;
        RenderScene();
    }

    int framesRendered = 0;
};

class GameSceneTest : public Gl2dTest {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 180;

    void SetUp() override
    {
        Gl2dTest::SetUp();
        mHandler.properties.width = kWidth;
        mHandler.properties.height = kHeight;
        onCreateGraphics = [] { Kelvane::kelImplementation::CreateEngineGraphicsContext(); };
        onDestroyGraphics = [] { Kelvane::kelImplementation::DestroyEngineGraphicsContext(); };
        WriteParticleTexture();
        OpenWindow();
    }

    // A scene sets the sun, shadow and occlusion values on every program;
    // later tests find the defaults again.
    void TearDown() override
    {
        Kelvane::Graphics::ResetInternalShaderDefaults();
        mScene.reset();
        mGraphics.clear();
        mMeshes.clear();
        Gl2dTest::TearDown();
    }

    // The scene with small shadows and a small environment cube, opened and
    // looking at the origin from above and in front.
    LitScene& MakeScene()
    {
        mScene = std::make_unique<LitScene>();
        mScene->EnableShadows(SmallShadows());
        mScene->SetEnvironmentMap(0, {16, true, 0});
        mScene->OnOpen();
        mScene->GetCamera().LookAt({0.0f, 0.0f, 0.0f}, {0.0f, 9.0f, 12.0f}, {0.0f, 1.0f, 0.0f});
        // The sun stands high in the west, a little to the front: the box's
        // shadow falls towards +x, beside it as the camera sees it.
        mScene->GetLightSettings().direction = {-1.0f, 1.0f, 0.3f};
        return *mScene;
    }

    // A graphic of the mesh with the matte material at (x, 0, z); kept until the test ends.
    Kelvane::Graphics::Graphic& AddGraphic(const TestMesh& mesh, float x, float z)
    {
        auto graphic = std::make_unique<Kelvane::Graphics::Graphic>();
        graphic->SetMesh(mesh.Handle());
        graphic->SetMaterial(mMaterial);
        graphic->SetObjectToWorld(Translation(x, 0.0f, z));
        mGraphics.push_back(std::move(graphic));
        return *mGraphics.back();
    }

    // The ground and a box 3 high in its middle, whose shadow covers the
    // ground from x = -1 to 4 and z = -1.9 to 1.
    void BuildGroundAndBox()
    {
        mMeshes.push_back(MakeGroundMesh(20.0f));
        AddGraphic(*mMeshes.back(), 0.0f, 0.0f);
        mMeshes.push_back(MakeBoxMesh(1.0f, 3.0f, 1.0f));
        AddGraphic(*mMeshes.back(), 0.0f, 0.0f);
    }

    // One frame as the framework runs it: the update, then the render.
    void RunFrame(float deltaTime = 1.0f / 60.0f)
    {
        mScene->Update(deltaTime);
        Grellwick::gwImplementation::Renderer::BeginRendering();
        mScene->Render();
        Grellwick::gwImplementation::Renderer::EndRendering();
    }

    // A pixel of the presentation target, y pointing down.
    Pixel ReadPresented(int x, int y) const
    {
        Grellwick::Graphics::RenderTarget& target = *mScene->GetPresentationTarget();
        Grellwick::Graphics::BindRenderTarget(target, 0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        uint8 rgba[4] = {};
        glReadPixels(x, Grellwick::Graphics::RenderTarget::GetHeight(target) - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        Grellwick::Graphics::UnbindRenderTarget(target);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    // The pixel (x right, y down) of the presentation target that shows the world point.
    std::pair<int, int> PixelOf(const Grellwick::Math::Vector3& world) const
    {
        Kelvane::Graphics::Camera& camera = mScene->GetCamera();
        const Grellwick::Math::Vector3 view = Grellwick::Math::TransformPoint(camera.GetWorldToView(), world);
        const float* m = camera.GetViewToProjection().elements;
        const float w = m[3] * view.x + m[7] * view.y + m[11] * view.z + m[15];
        const float x = (m[0] * view.x + m[4] * view.y + m[8] * view.z + m[12]) / w;
        const float y = (m[1] * view.x + m[5] * view.y + m[9] * view.z + m[13]) / w;
        return {static_cast<int>((x * 0.5f + 0.5f) * kWidth), static_cast<int>((0.5f - y * 0.5f) * kHeight)};
    }

    Pixel PixelAt(const Grellwick::Math::Vector3& world) const
    {
        const auto [x, y] = PixelOf(world);
        return ReadPresented(x, y);
    }

    // Closes the context and opens a new one, as a change of window mode does.
    void RecreateContext() { mApplication->SetWindowProperties(mApplication->GetWindowProperties()); }

    // Every pixel of the presentation target as RGBA bytes, top row first.
    std::vector<uint8> ReadPresentedPixels() const
    {
        Grellwick::Graphics::RenderTarget& target = *mScene->GetPresentationTarget();
        const int width = Grellwick::Graphics::RenderTarget::GetWidth(target);
        const int height = Grellwick::Graphics::RenderTarget::GetHeight(target);
        std::vector<uint8> pixels(static_cast<size_t>(width * height * 4));
        Grellwick::Graphics::BindRenderTarget(target, 0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        Grellwick::Graphics::UnbindRenderTarget(target);
        const size_t stride = static_cast<size_t>(width) * 4;
        for (int row = 0; row < height / 2; ++row) {
            std::swap_ranges(pixels.begin() + row * stride, pixels.begin() + (row + 1) * stride,
                pixels.begin() + (height - 1 - row) * stride);
        }
        return pixels;
    }

    static int Brightness(const Pixel& pixel) { return pixel[0] + pixel[1] + pixel[2]; }

    const std::string mMaterial = WriteMatteMaterial();
    std::vector<std::unique_ptr<TestMesh>> mMeshes;
    std::vector<std::unique_ptr<Kelvane::Graphics::Graphic>> mGraphics;
    std::unique_ptr<LitScene> mScene;
};

} // namespace VellmaraTest
