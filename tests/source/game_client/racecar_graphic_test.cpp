// The racecar graphic follows its racecar: the body and wheels where the
// physics puts them and only while a driver sits in the racecar, the body's
// mesh by the racecar's model id (none for model 0 at first), and one
// creature graphic on every swarm record, each drawn with a racecar mesh.
#include "source/game_client/entities_3d/racecar_graphic.h"

#include "tests/source/game_state/race_fixture.h"

#include "kel/graphics/kel_mesh.h"
#include "kel/graphics/kel_render_queue.h"

#include <algorithm>
#include <set>

namespace {

using namespace RaceTest;
using Grellwick::Math::MatrixDoubleToFloat;
using Kelvane::Graphics::Graphic;
using Vellmara::GameClient::RacecarGraphic;

bool IsQueued(const Graphic& graphic)
{
    // Compares addresses, so only this very graphic object counts as queued, not another graphic
    // with the same mesh.
    const std::vector<Graphic*>& queued = Kelvane::Graphics::TheRenderQueue().GetGraphics();
    return std::find(queued.begin(), queued.end(), &graphic) != queued.end();
}

Kelvane::Core::MeshHandle MeshOfModel(uint8 modelId)
{
    // Tests compare handles from separate Mesh objects, so they rely on the same file giving an
    // equal handle.
    return Kelvane::Graphics::Mesh(GetRacecarMeshFile(modelId)).GetMeshHandle();
}

class RacecarGraphicTest : public RacecarOnFloorTest {
protected:
    // Stand-ins for the data set's racecar meshes and material.
    void SetUp() override
    {
        // One mesh file for each racecar mesh id, written before RacecarOnFloorTest::SetUp runs.
        for (const uint8 modelId : GetRacecarMeshIds()) {
            TestRacetrack::WriteRoadPiece(GetRacecarMeshFile(modelId), {});
        }
        // The creature test loads this same path to get the material it expects.
        TestRacetrack::WriteFile("data/materials/palette256.mat", R"({"roughness": 0.8})");
        RacecarOnFloorTest::SetUp();
    }

    // Everything sits where the racecar's state puts it.
    void ExpectPlacedFromRacecar(RacecarGraphic& graphic)
    {
        const RacecarState& racecar = Racecar();
        // The equality is exact, so the graphic must use the same double-to-float conversion of
        // the visual transform.
        EXPECT_EQ(graphic.GetBody().GetObjectToWorld(), MatrixDoubleToFloat(racecar.GetVisualToWorld()));
        for (size_t wheel = 0; wheel < RacecarGraphic::kNumberOfWheels; ++wheel) {
            EXPECT_EQ(graphic.GetWheel(wheel).GetObjectToWorld(), MatrixDoubleToFloat(racecar.GetWheelToWorld(wheel)))
                << "wheel " << wheel;
        }
        // Each of the kSwarmSize creature graphics follows its own creature transform, not the
        // body's.
        for (size_t creature = 0; creature < kSwarmSize; ++creature) {
            EXPECT_EQ(graphic.GetCreature(creature).GetObjectToWorld(),
                      MatrixDoubleToFloat(racecar.GetCreatureToWorld(creature)))
                << "creature " << creature;
        }
    }
};

} // namespace

TEST_F(RacecarGraphicTest, TheBodyShowsWhileADriverSitsInTheRacecarAndTheSwarmAlways)
{
    RacecarGraphic graphic;
    graphic.SetRacecar(kRacecar);
    // Fifty steps at full throttle move the racecar before the graphic reads it.
    mController->mThrottle = RacecarControllerInterface::kFullInput;
    Step(50);
    graphic.Update();
    ExpectPlacedFromRacecar(graphic);
    EXPECT_TRUE(IsQueued(graphic.GetBody()));
    EXPECT_TRUE(IsQueued(graphic.GetWheel(0)));

    RaceSessionState::LeaveRacecar(Racecar().GetDriverIndex(), kRacecar);
    // After the driver leaves, the racecar is reset to a new place, so the placement check shows
    // the graphic still follows a racecar it no longer draws.
    Racecar().Reset(VellmaraTest::Translation<double>(5.0, 0.75, -3.0));
    graphic.Update();
    ExpectPlacedFromRacecar(graphic);
    // Only the body and the wheels leave the render queue; the creatures stay queued.
    EXPECT_FALSE(IsQueued(graphic.GetBody()));
    for (size_t wheel = 0; wheel < RacecarGraphic::kNumberOfWheels; ++wheel) {
        EXPECT_FALSE(IsQueued(graphic.GetWheel(wheel))) << "wheel " << wheel;
    }
    for (size_t creature = 0; creature < kSwarmSize; ++creature) {
        EXPECT_TRUE(IsQueued(graphic.GetCreature(creature))) << "creature " << creature;
    }
}

TEST_F(RacecarGraphicTest, TheBodyMeshFollowsTheModelIdAndTheWheelsHaveNone)
{
    RacecarGraphic graphic;
    graphic.SetRacecar(kRacecar);
    graphic.Update();
    // Model 0 gives no body only before the model is first set; setting it later loads a mesh.
    EXPECT_FALSE(graphic.GetBody().GetMeshHandle().IsValid()) << "model 0 at first loads no body";

    struct Case {
        uint8 modelId;
        const char* file;
    };
    // Setting 0 after 2 shows that a model set explicitly to 0 loads its own mesh.
    const Case cases[] = {{2, "formula_yellow.msh"}, {0, "formula_blue.msh"}, {3, "formula_pink.msh"}};
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.file);
        Racecar().SetPhysicsModel(entry.modelId);
        graphic.Update();
        EXPECT_EQ(graphic.GetBody().GetMeshHandle(),
                  Kelvane::Graphics::Mesh(std::string("data/meshes/racecars/") + entry.file).GetMeshHandle());
        for (size_t wheel = 0; wheel < RacecarGraphic::kNumberOfWheels; ++wheel) {
            // The wheels stay without a mesh for every model.
            EXPECT_FALSE(graphic.GetWheel(wheel).GetMeshHandle().IsValid()) << "wheel " << wheel;
        }
    }
}

TEST_F(RacecarGraphicTest, EveryCreatureIsDrawnWithOneOfTheRacecarMeshes)
{
    // No racecar is set, so the creatures get their meshes and material when the graphic is built.
    RacecarGraphic graphic;
    std::set<uint32> racecarMeshes;
    for (const uint8 modelId : GetRacecarMeshIds()) {
        // Handle values for every racecar mesh; a std::set keeps them sorted, as std::includes
        // below needs.
        racecarMeshes.insert(MeshOfModel(modelId).GetValue());
    }
    const Kelvane::Graphics::MaterialHandle material = Kelvane::Graphics::LoadMaterial("data/materials/palette256.mat");
    std::set<uint32> used;
    for (size_t creature = 0; creature < kSwarmSize; ++creature) {
        const Graphic& creatureGraphic = graphic.GetCreature(creature);
        used.insert(creatureGraphic.GetMeshHandle().GetValue());
        EXPECT_EQ(creatureGraphic.GetMaterial(), material) << "creature " << creature;
    }
    // Every creature mesh must be one of the racecar meshes.
    EXPECT_TRUE(std::includes(racecarMeshes.begin(), racecarMeshes.end(), used.begin(), used.end()));
    // Together with the subset check, equal sizes mean every racecar mesh is used by at least one
    // creature.
    EXPECT_EQ(used.size(), racecarMeshes.size()) << "picked at random, every mesh turns up in a swarm";
}
