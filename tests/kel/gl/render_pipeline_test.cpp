// One whole frame of the 3D pipeline at 320 x 180 on the software renderer:
// ground, boxes, a bright emitter, sky, sun, shadows, bloom, ambient
// occlusion, particles and a billboard. Each effect is checked by what it
// does to the picture: turned off for a frame, its part of the picture
// changes and the rest stays. The full frame is left as a PNG to look at, in
// $VELLMARA_TEST_ARTEFACTS or else the test's working folder.
#include "game_scene_fixture.h"
#include "scene_fixture.h"

#include "grellwick/graphics/gw_texture_manager.h"
#include "kel/graphics/kel_billboards.h"
#include "kel/graphics/kel_internal_shaders.h"
#include "kel/graphics/kel_particle_manager.h"
#include "kel/graphics/kel_sky.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

using Grellwick::Math::Vector3;
using VellmaraTest::Pixel;

// A program that draws its graphic far brighter than white: a light source
// for the bloom to spread. Like every program of the scene pass it writes
// the ambient output too, here none.
constexpr const char* kEmitterFragment = R"(#version 150
in vec2 uv;
out vec4 finalFragColor;
out vec4 finalAmbientColor;
void main()
{
    finalFragColor = vec4(12.0, 10.0, 8.0, 1.0);
    finalAmbientColor = vec4(0.0);
}
)";

// A particle square across z and y (the particle program turns a mesh's z axis into x).
constexpr const char* kParticleMesh = "MSHA 1 4 2\n"
                                      "0 -1 -1  1 0 0  1 1 1 1  0 0\n"
                                      "0 -1 1  1 0 0  1 1 1 1  1 0\n"
                                      "0 1 -1  1 0 0  1 1 1 1  0 1\n"
                                      "0 1 1  1 0 0  1 1 1 1  1 1\n"
                                      "0 2 1 2 3 1\n";
constexpr const char* kParticleSheet =
    R"({"particles": [{"name": "puff", "mesh": "puff.msh", "scale": 0.6, "life_time": 1000}],
        "emitters": [{"name": "puffs", "particles": ["puff", "puff", "puff", "puff"], "life_time": 1000}]})";

class RenderPipelineTest : public VellmaraTest::GameSceneTest {
protected:
    void TearDown() override
    {
        if (mBillboardTexture.IsValid()) {
            Kelvane::Graphics::RemoveBillboard(mBillboardTexture, kBillboardIdentifier);
            Grellwick::Graphics::theTextureManager.DestroyTexture(mBillboardTexture);
        }
        // The particles die, so that no later test meets them.
        Kelvane::Graphics::TheParticleManager().Update(5.0f);
        Kelvane::Graphics::TheParticleManager().Update(5.0f);
        mEmitterProgram.reset();
        GameSceneTest::TearDown();
    }

    // The scene of the test, seen from low in front so that the horizon shows.
    void BuildScene()
    {
        BuildGroundAndBox();
        mMeshes.push_back(VellmaraTest::MakeBoxMesh(0.3f, 0.6f, 0.3f));
        mEmitterProgram = std::make_unique<VellmaraTest::TestProgram>(VellmaraTest::kSceneVertex, kEmitterFragment);
        AddGraphic(*mMeshes.back(), kEmitter.x, kEmitter.z).SetShader(mEmitterProgram->Handle());
        MakeScene();
        mScene->GetCamera().LookAt({0.0f, 1.0f, 0.0f}, {0.0f, 4.0f, 12.0f}, {0.0f, 1.0f, 0.0f});
        AddBillboard();
        StartParticles();
    }

    void AddBillboard()
    {
        const uint32 red = 0xFFE02020;
        std::vector<uint32> pixels(16, red);
        mBillboardTexture = Grellwick::Graphics::theTextureManager.CreateTextureFromPixels(4, 4,
            Grellwick::Graphics::TextureFormat::ARGB8, pixels.data(), false);
        Kelvane::Graphics::Billboard billboard;
        billboard.identifier = kBillboardIdentifier;
        billboard.position = kBillboard;
        billboard.size = {1.2f, 1.2f};
        billboard.reference = this;
        Kelvane::Graphics::AddBillboard(mBillboardTexture, billboard);
    }

    void StartParticles()
    {
        VellmaraTest::WriteWholeFile("puff.msh", kParticleMesh);
        VellmaraTest::WriteWholeFile("puffs.json", kParticleSheet);
        Kelvane::Graphics::ParticleManager& particles = Kelvane::Graphics::TheParticleManager();
        ASSERT_TRUE(particles.LoadParticleSheet("puffs", "puffs.json"));
        ASSERT_TRUE(particles.StartEmitter("puffs", "puffs", kParticles));
    }

    // Pixels within 6 of the point's pixel whose red stands well above their blue.
    int CountRedPixelsAround(const Vector3& world) const
    {
        const std::vector<uint8> pixels = ReadPresentedPixels();
        const auto [centreX, centreY] = PixelOf(world);
        int red = 0;
        for (int y = std::max(centreY - 6, 0); y <= std::min(centreY + 6, kHeight - 1); ++y) {
            for (int x = std::max(centreX - 6, 0); x <= std::min(centreX + 6, kWidth - 1); ++x) {
                const size_t index = static_cast<size_t>(y * kWidth + x) * 4;
                red += pixels[index] > pixels[index + 2] + 50 ? 1 : 0;
            }
        }
        return red;
    }

    // The colour channels of the pixels within 3 of the point's pixel.
    std::vector<int> ChannelsAround(const Vector3& world) const
    {
        const std::vector<uint8> pixels = ReadPresentedPixels();
        const auto [centreX, centreY] = PixelOf(world);
        std::vector<int> channels;
        for (int y = centreY - 3; y <= centreY + 3; ++y) {
            for (int x = centreX - 3; x <= centreX + 3; ++x) {
                const size_t index = static_cast<size_t>(y * kWidth + x) * 4;
                channels.insert(channels.end(), pixels.begin() + index, pixels.begin() + index + 3);
            }
        }
        return channels;
    }

    static int LargestDifference(const std::vector<int>& first, const std::vector<int>& second)
    {
        int largest = 0;
        for (size_t index = 0; index < first.size(); ++index) {
            largest = std::max(largest, std::abs(first[index] - second[index]));
        }
        return largest;
    }

    void SaveFrame(const std::string& name)
    {
        const char* folder = std::getenv("VELLMARA_TEST_ARTEFACTS");
        const std::filesystem::path path = std::filesystem::path(folder != nullptr ? folder : ".") / name;
        const std::vector<uint8> pixels = ReadPresentedPixels();
        EXPECT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, pixels.data(), kWidth * 4), 0) << path;
    }

    static constexpr int32 kBillboardIdentifier = 7;
    // Where things stand: the shadow of the 3-high box falls towards +x.
    static constexpr Vector3 kShadowedGround{2.5f, 0.0f, 0.0f};
    static constexpr Vector3 kLitGround{2.5f, 0.0f, 3.0f};
    static constexpr Vector3 kEmitter{-4.0f, 0.0f, 1.0f};
    // Ground a little left of the emitter, and the corner where the box meets
    // the ground, against ground out in the open.
    static constexpr Vector3 kBesideEmitter{-5.0f, 0.0f, 1.3f};
    static constexpr Vector3 kOccludedCorner{-0.6f, 0.0f, 1.08f};
    static constexpr Vector3 kOpenGround{-2.5f, 0.0f, 5.0f};
    static constexpr Vector3 kBillboard{4.0f, 2.5f, -3.0f};
    static constexpr Vector3 kParticles{-2.0f, 2.5f, -2.0f};

    std::unique_ptr<VellmaraTest::TestProgram> mEmitterProgram;
    Grellwick::Graphics::TextureHandle mBillboardTexture;
};

TEST_F(RenderPipelineTest, EveryPassLeavesItsMarkOnTheFrame)
{
    BuildScene();
    RunFrame();
    SaveFrame("render_pipeline_frame.png");
    const Pixel sky = ReadPresented(kWidth / 2, 3);
    const Pixel besideEmitter = PixelAt(kBesideEmitter);
    const Pixel corner = PixelAt(kOccludedCorner);
    const Pixel open = PixelAt(kOpenGround);
    const Pixel particles = PixelAt(kParticles);

    // The box's shadow.
    EXPECT_LT(Brightness(PixelAt(kShadowedGround)) + 30, Brightness(PixelAt(kLitGround)));
    // The billboard shows its red texture where the grey ground and the blue
    // sky have no red pixels.
    EXPECT_GE(CountRedPixelsAround(kBillboard), 20);

    // Above the horizon the sky, not the colour the scene is cleared to.
    mScene->GetSky().SetVisible(false);
    RunFrame();
    const Pixel cleared = ReadPresented(kWidth / 2, 3);
    EXPECT_GT(std::abs(sky[0] - cleared[0]) + std::abs(sky[1] - cleared[1]) + std::abs(sky[2] - cleared[2]), 30);
    EXPECT_GT(sky[2], sky[0]) << "the sky is blue";
    mScene->GetSky().SetVisible(true);

    // The emitter's glow spreads onto the ground beside it.
    mScene->DisableBloom();
    RunFrame();
    EXPECT_GT(Brightness(besideEmitter), Brightness(PixelAt(kBesideEmitter)) + 9);
    mScene->EnableBloom();

    // Ambient occlusion darkens the corner at the box's foot and leaves open ground as it is.
    RunFrame();
    const std::vector<int> billboardArea = ChannelsAround(kBillboard);
    const std::vector<int> particleArea = ChannelsAround(kParticles);
    mScene->DisableAmbientOcclusion();
    RunFrame();
    EXPECT_GT(Brightness(PixelAt(kOccludedCorner)), Brightness(corner) + 6);
    EXPECT_NEAR(Brightness(PixelAt(kOpenGround)), Brightness(open), 4);
    // Nor does it add anything onto the billboard or the particles, which
    // hold no ambient light of their own.
    EXPECT_LE(LargestDifference(ChannelsAround(kBillboard), billboardArea), 4);
    EXPECT_LE(LargestDifference(ChannelsAround(kParticles), particleArea), 4);
    mScene->EnableAmbientOcclusion();

    // The particles are part of the picture.
    mScene->DisableParticles();
    RunFrame();
    const Pixel withoutParticles = PixelAt(kParticles);
    EXPECT_GT(std::abs(Brightness(particles) - Brightness(withoutParticles)), 20);
}

} // namespace
