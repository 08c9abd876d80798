// A cube with a material drawn through the render queue with the built-in
// High Detail program: the material's colour where the sun falls, dark where
// it does not.
#include "effects_fixture.h"

#include "kel/graphics/kel_graphic.h"
#include "kel/graphics/kel_internal_shaders.h"

#include <numbers>
#include <vector>

using namespace Kelvane::Graphics;
using Grellwick::Math::Vector3;
using Kelvane::Core::MeshData;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::Pixel;
using VellmaraTest::ScopedShaderValue;

namespace {

// A unit cube around the origin, four vertices a face with the face's normal.
MeshHandle MakeCube()
{
    std::vector<MeshData::Vertex> vertices;
    std::vector<uint32> indices;
    // Each axis and side makes one face: that axis is fixed at ±0.5 and the other two take ±0.5 in
    // turn, so axis 0 with side 0.5 gives corners (0.5, -0.5, -0.5), (0.5, 0.5, -0.5), (0.5, -0.5,
    // 0.5) and (0.5, 0.5, 0.5).
    for (int axis = 0; axis < 3; ++axis) {
        for (const float side : {-0.5f, 0.5f}) {
            const uint32 first = static_cast<uint32>(vertices.size());
            for (int corner = 0; corner < 4; ++corner) {
                float position[3];
                position[axis] = side;
                position[(axis + 1) % 3] = corner % 2 == 0 ? -0.5f : 0.5f;
                position[(axis + 2) % 3] = corner < 2 ? -0.5f : 0.5f;
                float normal[3] = {0.0f, 0.0f, 0.0f};
                // side * 2 turns ±0.5 into a unit normal of ±1 along the face's axis.
                normal[axis] = side * 2.0f;
                MeshData::Vertex vertex;
                vertex.position = {position[0], position[1], position[2]};
                vertex.normal = {normal[0], normal[1], normal[2]};
                vertex.color = 0xFFFFFFFF;
                vertices.push_back(vertex);
            }
            // Every face uses the same index order, so opposite faces wind opposite ways; this is
            // why the test turns culling off.
            for (const uint32 corner : {0u, 1u, 2u, 2u, 1u, 3u}) {
                indices.push_back(first + corner);
            }
        }
    }
    // 6 faces of 4 vertices and 6 indices each: 24 vertices and 36 indices.
    return Kelvane::Core::MeshManager::CreateMeshFromData(vertices, indices, MeshData::kDefaultMeshType);
}

using LitMaterialTest = VellmaraTest::EffectsTest;

} // namespace

TEST_F(LitMaterialTest, ALitCubeShowsItsMaterialWhereTheSunFalls)
{
    OpenWithTarget();
    ErrorRecorder errors;
    VellmaraTest::WriteWholeFile("red_matte.mat", R"({"tint_color": "0xFFFF0000", "metalness": 0, "roughness": 1})");
    const MeshHandle mesh = MakeCube();
    Graphic cube;
    cube.SetMesh(mesh);
    Kelvane::Core::MeshManager::DestroyMesh(mesh);
    cube.SetMaterial("red_matte.mat");
    // The sun high on the far left: on the top face, behind the +x and +z faces.
    ScopedShaderValue sun(HighDetailShader, "uSunLightDirection", {-0.48f, 0.8f, -0.36f, 0.0f});
    VellmaraTest::OutsideShadowCascades lit(HighDetailShader);
    Camera camera(std::numbers::pi_v<float> / 2.0f, 0.1f, 100.0f);
    // From (1.5, 2, 2.5) the camera sees the top, +x and +z faces, the three faces the test reads.
    camera.LookAt({0.0f, 0.0f, 0.0f}, {1.5f, 2.0f, 2.5f}, {0.0f, 1.0f, 0.0f});

    BeginFrame();
    glDisable(GL_CULL_FACE);
    SetCamera(camera.GetViewToProjection(), camera.GetWorldToView());
    theShaderManager.PushShader(HighDetailShader);
    TheRenderQueue().Render(camera.GetWorldToView(), nullptr, 0, 1);
    theShaderManager.PopShader();
    const auto pixelOf = [&](const Vector3& point) {
        const std::array<int, 2> pixel = VellmaraTest::ProjectToPixel(camera, point, kSide);
        return ReadGlPixel(pixel[0], pixel[1]);
    };
    const Pixel top = pixelOf({0.0f, 0.5f, 0.0f});
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[1] + top[2], 20);
    for (const Vector3& shaded : {Vector3{0.5f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.5f}}) {
        const Pixel side = pixelOf(shaded);
        EXPECT_EQ(side[3], 255);
        EXPECT_LT(side[0] + side[1] + side[2], 20);
    }
    // A corner pixel that the cube does not cover stays transparent black.
    EXPECT_EQ(ReadGlPixel(4, 4), (Pixel{0, 0, 0, 0}));
    EndFrame();
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}
