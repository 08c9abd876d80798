// The racecar and racetrack graphics drawn by the 3D engine's render queue
// on the software renderer, seen from straight above: the swarm in the
// colours of the data set's racecar meshes where its creatures are, the body
// once the racecar has a model id, and the test loop's road, gone when the
// racetrack graphic is hidden; the swarm in one instanced draw per racecar
// mesh in every kind of pass.
#include "source/game_client/entities_3d/racecar_graphic.h"
#include "source/game_client/entities_3d/racetrack_graphic.h"

#include "tests/kel/gl/draw_recorder.h"
#include "tests/kel/gl/scene_fixture.h"
#include "tests/source/game_client/gl/data_folder.h"
#include "tests/source/game_state/test_racetrack.h"

#include "source/game_state/race_session_state.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>

namespace {

using Grellwick::Math::Matrix4;
using Grellwick::Math::Vector3;
using Vellmara::GameClient::RacecarGraphic;
using Vellmara::GameClient::RacetrackGraphic;
using VellmaraTest::Pixel;
namespace GameState = Vellmara::GameState;

constexpr GameState::RacecarIndex kRacecar{0};

// The colour families of the racecar meshes' bodies, by their hue on the
// palette (0 to 1), in the order of the racecar model ids.
constexpr std::array<float, 4> kRacecarHues = {0.62f, 0.99f, 0.14f, 0.93f};
constexpr int kYellow = 2;

// The racecar family whose hue the pixel has; none for the background, greys
// and other hues.
std::optional<int> RacecarFamilyOf(const Pixel& pixel)
{
    const float red = pixel[0] / 255.0f;
    const float green = pixel[1] / 255.0f;
    const float blue = pixel[2] / 255.0f;
    const float largest = std::max({red, green, blue});
    const float chroma = largest - std::min({red, green, blue});
    if (pixel[3] == 0 || chroma < 0.1f) {
        return std::nullopt;
    }
    float hue = largest == red ? (green - blue) / chroma : largest == green ? 2.0f + (blue - red) / chroma
                                                                           : 4.0f + (red - green) / chroma;
    hue = std::fmod(hue / 6.0f + 1.0f, 1.0f);
    for (int family = 0; family < static_cast<int>(kRacecarHues.size()); ++family) {
        const float distance = std::abs(hue - kRacecarHues[family]);
        if (std::min(distance, 1.0f - distance) < 0.025f) {
            return family;
        }
    }
    return std::nullopt;
}

class RaceGraphicsDrawingTest : public VellmaraTest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        VellmaraTest::MirrorDataFolder();
        TestRacetrack::WriteCatalogues();
        OpenScene();
        mRacetrackGraphic = std::make_unique<RacetrackGraphic>();
        mRacecarGraphic = std::make_unique<RacecarGraphic>();
        mRacecarGraphic->SetRacecar(kRacecar);
        GameState::RaceSessionState::Create(true, TestRacetrack::WriteLoopRacetrack({}));
        const GameState::DriverIndex driver = GameState::RaceSessionState::EnterCompetition({"license-blue", "Blue", 0});
        GameState::RaceSessionState::EnterRacecar(driver, kRacecar);
    }

    void TearDown() override
    {
        GameState::RaceSessionState::LeaveCompetitionAll();
        GameState::GetRacecar(kRacecar).SetPhysicsModel(0);
        GameState::RaceSessionState::SetPhase(GameState::RaceSessionPhase::Waiting);
        mRacecarGraphic.reset();
        mRacetrackGraphic.reset();
        SceneTest::TearDown();
        VellmaraTest::RemoveDataFolder();
    }

    // Simulates the race a while, moves the graphics and draws the scene
    // seen from straight above (x to the right, -z up the picture), halfSize
    // metres from the middle of the target to its edges.
    void DrawFromAbove(float centreX, float centreZ, float halfSize)
    {
        for (int step = 0; step < 30; ++step) {
            GameState::RaceSessionState::Simulate();
        }
        mRacecarGraphic->Update();
        mCentreX = centreX;
        mCentreZ = centreZ;
        mHalfSize = halfSize;
        const float scale = 1.0f / halfSize;
        // Height 1 lies at depth 0.45, 10 at 0: higher is nearer.
        const Matrix4 worldToView{
            {scale, 0, 0, 0, 0, 0, 0.1f, 0, 0, -scale, 0, 0, -centreX * scale, centreZ * scale, 0, 1}};
        BeginScene();
        Kelvane::Graphics::TheRenderQueue().Render(worldToView, nullptr, 0, 1);
        EndScene();
        Grellwick::Graphics::BindRenderTarget(*mTarget, 0);
    }

    // The pixel (OpenGL's window coordinates) that shows the world point.
    std::array<int, 2> PixelOf(float x, float z) const
    {
        return {static_cast<int>(((x - mCentreX) / mHalfSize + 1.0f) * 128.0f),
                static_cast<int>((-(z - mCentreZ) / mHalfSize + 1.0f) * 128.0f)};
    }

    Pixel PixelAt(float x, float z) const
    {
        const auto [column, row] = PixelOf(x, z);
        return ReadGlPixel(column, row);
    }

    // The racecar families drawn within `reach` pixels of the world point.
    std::set<int> FamiliesAround(float x, float z, int reach) const
    {
        const auto [column, row] = PixelOf(x, z);
        std::set<int> families;
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                if (const std::optional<int> family = RacecarFamilyOf(ReadGlPixel(column + dx, row + dy))) {
                    families.insert(*family);
                }
            }
        }
        return families;
    }

    static Vector3 RacecarPosition()
    {
        const GameState::Matrix4d vehicleToWorld = GameState::GetRacecar(kRacecar).GetVehicleToWorld();
        return {static_cast<float>(vehicleToWorld[12]), static_cast<float>(vehicleToWorld[13]),
                static_cast<float>(vehicleToWorld[14])};
    }

    std::unique_ptr<RacetrackGraphic> mRacetrackGraphic;
    std::unique_ptr<RacecarGraphic> mRacecarGraphic;
    float mCentreX = 0.0f;
    float mCentreZ = 0.0f;
    float mHalfSize = 1.0f;
};

} // namespace

TEST_F(RaceGraphicsDrawingTest, TheSwarmIsDrawnInTheRacecarsColoursWhereItsCreaturesAre)
{
    const Vector3 racecar = RacecarPosition();
    DrawFromAbove(racecar.x, racecar.z, 4.0f);

    const GameState::RacecarState& state = GameState::GetRacecar(kRacecar);
    std::set<int> drawnFamilies;
    for (size_t creature = 0; creature < GameState::kSwarmSize; ++creature) {
        SCOPED_TRACE(testing::Message() << "creature " << creature);
        ASSERT_TRUE(state.GetCreature(creature).mAlive);
        const GameState::Vector3d position = state.GetCreature(creature).GetPosition();
        const std::set<int> families =
            FamiliesAround(static_cast<float>(position.x), static_cast<float>(position.z), 2);
        EXPECT_FALSE(families.empty());
        drawnFamilies.insert(families.begin(), families.end());
    }
    EXPECT_EQ(drawnFamilies.size(), kRacecarHues.size()) << "every racecar mesh turns up in the swarm";
    // Model id 0 loads no body: with the creatures hidden, the road shows
    // where the racecar is.
    for (size_t creature = 0; creature < GameState::kSwarmSize; ++creature) {
        mRacecarGraphic->GetCreature(creature).SetVisible(false);
    }
    DrawFromAbove(racecar.x, racecar.z, 4.0f);
    EXPECT_EQ(PixelAt(racecar.x, racecar.z), (Pixel{255, 255, 255, 255}));
}

TEST_F(RaceGraphicsDrawingTest, TheBodyIsDrawnOnceTheRacecarHasAModelId)
{
    for (size_t creature = 0; creature < GameState::kSwarmSize; ++creature) {
        mRacecarGraphic->GetCreature(creature).SetVisible(false);
    }
    GameState::GetRacecar(kRacecar).SetPhysicsModel(kYellow);
    const Vector3 racecar = RacecarPosition();
    DrawFromAbove(racecar.x, racecar.z, 4.0f);
    EXPECT_EQ(FamiliesAround(racecar.x, racecar.z, 3), std::set<int>{kYellow});
}

TEST_F(RaceGraphicsDrawingTest, TheRoadIsDrawnUntilTheRacetrackGraphicIsHidden)
{
    const TestRacetrack::LoopOptions loop;
    DrawFromAbove(0.0f, 0.0f, loop.radius + 12.0f);
    EXPECT_EQ(PixelAt(-loop.radius, 0.0f), (Pixel{255, 255, 255, 255})) << "the road across the loop";
    EXPECT_EQ(PixelAt(0.0f, 0.0f)[3], 0) << "the middle of the loop";

    mRacetrackGraphic->SetVisible(false);
    DrawFromAbove(0.0f, 0.0f, loop.radius + 12.0f);
    EXPECT_EQ(PixelAt(-loop.radius, 0.0f)[3], 0);
}

// The creatures share the four racecar meshes and one material, so every pass
// draws the whole swarm in at most one instanced call per mesh: the lit pass,
// the single-pass shadows (four cascades for each transform) and the faces of
// the environment map, both of which draw with the pass's own program.
TEST_F(RaceGraphicsDrawingTest, TheSwarmIsDrawnInOneInstancedCallPerRacecarMesh)
{
    struct Pass {
        const char* name;
        uint32 requiredFlags;
        bool useGraphicShaders;
        int32 instancesPerDraw;
    };
    const Pass passes[] = {
        {"lit", 0, true, 1},
        {"shadows", Kelvane::Graphics::kRenderCastsShadows, false, 4},
        {"environment", Kelvane::Graphics::kRenderInEnvironment, false, 1},
    };
    mRacetrackGraphic->SetVisible(false);
    mRacecarGraphic->Update();
    Kelvane::Graphics::RenderQueue& queue = Kelvane::Graphics::TheRenderQueue();
    for (const Pass& pass : passes) {
        SCOPED_TRACE(pass.name);
        VellmaraTest::DrawRecorder recorder;
        queue.useGraphicShaders = pass.useGraphicShaders;
        BeginScene();
        RenderQueue(pass.requiredFlags, pass.instancesPerDraw);
        EndScene();
        queue.useGraphicShaders = true;
        size_t instances = 0;
        for (const VellmaraTest::DrawCall& call : recorder.Calls()) {
            instances += static_cast<size_t>(call.instanceCount);
        }
        EXPECT_LE(recorder.Calls().size(), kRacecarHues.size());
        EXPECT_EQ(instances, GameState::kSwarmSize * static_cast<size_t>(pass.instancesPerDraw));
    }
}
