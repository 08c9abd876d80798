// A window with a small lit 3D scene of the engine's render pipeline: a
// ground, blocks of several heights and a row of pillars under the sky and
// the sun, with cascaded shadows, ambient occlusion and bloom. A flying
// camera looks around: hold the middle mouse button or Space and fly with
// W, A, S, D, turn with I, J, K, L or the mouse; the wheel flies forward and
// back. It runs until the window is closed or Escape is pressed.
//
// With "--screenshot FILE.png" it shows the scene for a few frames, writes the
// window's pixels to FILE.png and ends: exit status 0 when the file was
// written, 1 otherwise.
#include "grellwick/core/gw_logger.h"
#include "grellwick/game/gw_game_application.h"
#include "grellwick/system/gw_input.h"
#include "kel/core/kel_mesh_manager.h"
#include "kel/express/kel_flying_camera.h"
#include "kel/express/kel_gamepad_controller.h"
#include "kel/game/kel_game_application.h"
#include "kel/game/kel_game_scene.h"
#include "kel/graphics/kel_graphic.h"

#include "window_screenshot.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Grellwick::Math::Matrix4;
using Grellwick::Math::Vector3;
using Kelvane::Core::MeshData;
using Kelvane::Core::MeshHandle;
namespace MeshManager = Kelvane::Core::MeshManager;

constexpr Grellwick::Application::WindowProperties kWindow{960, 540, -1, -1,
    Grellwick::Application::WindowMode::Windowed, true};

// Frames drawn before the screenshot: the first ones build the render
// targets and the environment map.
constexpr int kFramesBeforeScreenshot = 4;

// The camera's first view: from the south-east, above the blocks.
constexpr Vector3 kCameraStart{14.0f, 9.0f, 18.0f};
constexpr Vector3 kCameraTarget{0.0f, 1.0f, 0.0f};

// One vertex of a face: a corner of the face's rectangle, lit by its normal.
MeshData::Vertex FaceVertex(const Vector3& corner, const Vector3& normal)
{
    MeshData::Vertex vertex;
    vertex.position = corner;
    vertex.normal = normal;
    vertex.color = 0xFFFFFFFF;
    return vertex;
}

// A block from (-0.5, 0, -0.5) to (0.5, 1, 0.5): six faces of four corners,
// wound clockwise seen from outside as the engine's meshes are.
MeshHandle MakeUnitBlock()
{
    // Per face: the normal and the two edge directions that span it, with
    // across x up = normal, so that the corners below run clockwise.
    const Vector3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    std::vector<MeshData::Vertex> vertices;
    std::vector<uint32> indices;
    for (const auto& [normal, across, up] : faces) {
        const auto first = static_cast<uint32>(vertices.size());
        const Vector3 centre{normal.x * 0.5f, normal.y * 0.5f + 0.5f, normal.z * 0.5f};
        for (const float side : {-0.5f, 0.5f}) {
            for (const float height : {-0.5f, 0.5f}) {
                vertices.push_back(FaceVertex({centre.x + side * across.x + height * up.x,
                                                  centre.y + side * across.y + height * up.y,
                                                  centre.z + side * across.z + height * up.z},
                    normal));
            }
        }
        indices.insert(indices.end(), {first, first + 1, first + 3, first, first + 3, first + 2});
    }
    return MeshManager::CreateMeshFromData(vertices, indices, MeshData::kDefaultMeshType);
}

Matrix4 Placement(float x, float z, float width, float height, float depth)
{
    Matrix4 placement;
    placement[0] = width;
    placement[5] = height;
    placement[10] = depth;
    placement[12] = x;
    placement[14] = z;
    return placement;
}

class ShowcaseScene : public Kelvane::Game::GameScene {
public:
    // An empty path shows the scene until the window is closed.
    explicit ShowcaseScene(std::string screenshotPath)
        : GameScene(std::numbers::pi_v<float> / 2.0f, 0.5f, 500.0f, false), mScreenshotPath(std::move(screenshotPath))
    {
        mMaterialFolder = std::filesystem::temp_directory_path() / "kelvane-showcase-materials";
        std::filesystem::create_directories(mMaterialFolder);
        // The sun stands in the south-west, a little above the blocks.
        GetLightSettings().direction = {-0.6f, 0.8f, 0.45f};
        Kelvane::Graphics::ShadowSettings shadows;
        shadows.mapSize = 1024;
        shadows.shadowDistance = 120.0f;
        EnableShadows(shadows);
        SetEnvironmentMap(0, {64, false, 0});
    }

    ~ShowcaseScene() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(mMaterialFolder, ignored);
    }

    void OnOpen() override
    {
        GameScene::OnOpen();
        mBlock = MakeUnitBlock();
        AddBlock("ground", 0xFF8C9A7C, Placement(0.0f, 0.0f, 80.0f, 0.2f, 80.0f));
        AddBlock("stone", 0xFFC8B8A0, Placement(0.0f, 0.0f, 3.0f, 4.0f, 3.0f));
        AddBlock("brick", 0xFFB0553C, Placement(-5.0f, -3.0f, 2.0f, 2.0f, 5.0f));
        AddBlock("slate", 0xFF55667A, Placement(5.0f, 3.0f, 4.0f, 1.2f, 2.0f));
        for (int pillar = 0; pillar < 6; ++pillar) {
            AddBlock("pillar", 0xFFE8E0D0, Placement(-7.5f + 3.0f * pillar, -9.0f, 0.8f, 3.0f + 0.5f * pillar, 0.8f));
        }
        mFlyingCamera.LookAt(kCameraTarget, kCameraStart, {0.0f, 1.0f, 0.0f});
    }

    void OnClose() override
    {
        // The graphics and their mesh go while the window still exists.
        mGraphics.clear();
        MeshManager::DestroyMesh(mBlock);
        GameScene::OnClose();
    }

    void OnUpdate(float deltaTime) override
    {
        if (Grellwick::Input::IsKeyPressed(Grellwick::Input::Key::Escape)) {
            Grellwick::Game::GameApplication::MarkForClose();
        }
        mGamepad.Update(deltaTime);
        mFlyingCamera.Update(deltaTime, mGamepad);
        Kelvane::Graphics::Camera& camera = GetCamera();
        camera.mPosition = mFlyingCamera.mPosition;
        camera.mForward = mFlyingCamera.mForward;
        camera.mUp = mFlyingCamera.mUp;
        GameScene::OnUpdate(deltaTime);
    }

    void OnRender3D() override { RenderScene(); }

    void OnPresent() override
    {
        GameScene::OnPresent();
        if (mScreenshotPath.empty() || ++mFramesRendered < kFramesBeforeScreenshot) {
            return;
        }
        mScreenshotWritten = ShowcaseSupport::WriteWindowPixels(mScreenshotPath);
        if (!mScreenshotWritten) {
            Grellwick::Core::Logger::Instance().Print("showcase_3d: could not write \"%s\".\n", mScreenshotPath.c_str());
        }
        mScreenshotPath.clear();
        Grellwick::Game::GameApplication::MarkForClose();
    }

    bool IsScreenshotWritten() const { return mScreenshotWritten; }

private:
    // A matte material of one colour (0xAARRGGBB), written once into the material folder.
    std::string Material(const std::string& name, uint32 color)
    {
        const std::filesystem::path path = mMaterialFolder / (name + ".mat");
        char text[128];
        std::snprintf(text, sizeof(text), R"({"metalness": 0.0, "roughness": 0.8, "tint_color": "0x%08X"})", color);
        std::ofstream(path) << text;
        return path.string();
    }

    void AddBlock(const std::string& name, uint32 color, const Matrix4& placement)
    {
        auto graphic = std::make_unique<Kelvane::Graphics::Graphic>();
        graphic->SetMesh(mBlock);
        graphic->SetMaterial(Material(name, color));
        graphic->SetObjectToWorld(placement);
        mGraphics.push_back(std::move(graphic));
    }

    std::string mScreenshotPath;
    std::filesystem::path mMaterialFolder;
    Kelvane::Express::FlyingCamera mFlyingCamera;
    // No pad is bound: the keyboard and the mouse steer.
    Kelvane::Express::GamepadController mGamepad;
    MeshHandle mBlock;
    std::vector<std::unique_ptr<Kelvane::Graphics::Graphic>> mGraphics;
    int mFramesRendered = 0;
    bool mScreenshotWritten = false;
};

} // namespace

int main(int argc, char** argv)
{
    std::string screenshotPath;
    if (!ShowcaseSupport::ReadCommandLine(argc, argv, screenshotPath)) {
        return ShowcaseSupport::kUsageExitCode;
    }
    bool written = false;
    {
        Kelvane::Game::GameApplication application(kWindow, true, nullptr);
        application.SetWindowTitle("Kelvane 3D showcase");
        // The scene needs the context and the built-in programs.
        ShowcaseScene scene(screenshotPath);
        application.RunGame(scene);
        written = scene.IsScreenshotWritten();
    }
    return screenshotPath.empty() || written ? 0 : 1;
}
