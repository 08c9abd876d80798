// The racetrack graphic: the client components it makes while a node/component
// racetrack loads (and the ones it refuses), the crowds of spectators with
// their bob, the legacy graphics of the racetrack events, and hiding all of
// it at once.
#include "source/game_client/entities_3d/racetrack_graphic.h"

#include "tests/source/game_state/race_fixture.h"

#include "source/game_client/client_constants.h"
#include "source/game_state/game_state_events.h"

#include <cmath>
#include <numbers>

namespace {

using namespace RaceTest;
using Grellwick::Core::DynamicStructure;
using Grellwick::Core::Uuid;
using Grellwick::Core::UuidToString;
using Grellwick::Math::Vector3;
using Vellmara::GameClient::DecalComponent;
using Vellmara::GameClient::GraphicComponent;
using Vellmara::GameClient::MeshComponent;
using Vellmara::GameClient::RacetrackGraphic;
using Vellmara::GameClient::SpectatorGraphic;
namespace Keys = Ferndex::ComponentDefinitionKeys;

// Each test's SetUp writes this file through WriteGraphicsTrack and then loads it, so every test
// starts from the same racetrack.
const char* const kTrackFile = "data/racetracks/graphics.trk";

// The crowd on "stand" faces along -x: its own x axis is the world's +z.
const Vector3 kStandX{0, 0, 1};
// With kStandX, these two vectors give the columns of the stand's frame, and kStandPosition gives
// its origin. The crowd test places each seat by combining these vectors.
const Vector3 kStandUp{0, 1, 0};
const Vector3 kStandZ{-1, 0, 0};
const Vector3 kStandPosition{10, 1, -5};

// Registers the path in the bundle's resource table under the next fresh key and returns that key,
// so a component can name the file by key.
Uuid AddFileResource(Ferndex::ImprovedTrackBundle& bundle, TestRacetrack::KeyMaker& keys, const std::string& path)
{
    const Uuid key = keys.Next();
    bundle.resourceTable.InsertResource(path, 0, key, 0);
    return key;
}

// With withPath false, the node gets a spline mesh component but no spline path. That is the
// "loose fence" case, for which the client makes no component.
void AddSplineMesh(Ferndex::ImprovedTrackBundle& bundle, TestRacetrack::KeyMaker& keys, const Uuid& mesh, bool withPath)
{
    if (withPath) {
        TestRacetrack::AddComponent(bundle, keys, Keys::SplinePathComponent,
                                    TestRacetrack::SplinePath({{0, 0, 0}, {0, 0, -6}}, false));
    }
    TestRacetrack::AddComponent(bundle, keys, Keys::SplineMeshComponent, DynamicStructure{{"mesh", UuidToString(mesh)}});
}

// One object for each case the racetrack graphic tells apart, and two
// spectator stands; the meshes, materials and spectators are stand-ins.
void WriteGraphicsTrack()
{
    // Every mesh file named here is written as a road piece, so a load that asks for one of these
    // paths finds a file.
    for (const char* mesh : {"fence", "wall_collider", "sign", "spectator_purple", "spectator_pink", "spectator_green",
                             "spectator_blue", "spectator_orange"}) {
        TestRacetrack::WriteRoadPiece(std::string("data/meshes/") + mesh + ".msh", {});
    }
    TestRacetrack::WriteFile("data/materials/paint.mat", R"({"roughness": 0.8})");
    TestRacetrack::WriteFile("data/materials/palette64.mat", R"({"roughness": 0.8})");

    TestRacetrack::LegacyTrack track;
    Ferndex::ImprovedTrackBundle& bundle = track.bundle;
    TestRacetrack::KeyMaker keys;
    // Only the fence is registered through AddMeshResource. The wall, sign and paint go through
    // the plain file registration above.
    const Uuid fence = TestRacetrack::AddMeshResource(bundle, keys, "data/meshes/fence.msh");
    // The file name ends in "_collider". The cases expect a spline mesh naming such a file to get
    // no client component.
    const Uuid wall = AddFileResource(bundle, keys, "data/meshes/wall_collider.msh");
    const Uuid sign = AddFileResource(bundle, keys, "data/meshes/sign.msh");
    const Uuid paint = AddFileResource(bundle, keys, "data/materials/paint.mat");

    // This stand gets the rotated frame that the crowd test checks seat positions against. The far
    // stand is only translated.
    TestRacetrack::AddNode(bundle, keys, "stand", TestRacetrack::Frame(kStandX, kStandUp, kStandZ, kStandPosition));
    TestRacetrack::AddComponent(bundle, keys, Vellmara::GameClient::kSpectatorComponentType, {});
    TestRacetrack::AddNode(bundle, keys, "far stand", TestRacetrack::Translation(-40, 0, 0));
    TestRacetrack::AddComponent(bundle, keys, Vellmara::GameClient::kSpectatorComponentType, {});
    TestRacetrack::AddNode(bundle, keys, "fence", TestRacetrack::Translation(3, 0, 0));
    AddSplineMesh(bundle, keys, fence, true);
    // Clearing isActive makes this the inactive object, whose component exists but is hidden until
    // the object is activated.
    TestRacetrack::AddNode(bundle, keys, "closed fence", {}).isActive = 0;
    AddSplineMesh(bundle, keys, fence, true);
    // The node's name, not its mesh file, marks this one as a collider; it uses the same fence
    // mesh as the drawn fence.
    TestRacetrack::AddNode(bundle, keys, "fence_collider", {});
    AddSplineMesh(bundle, keys, fence, true);
    TestRacetrack::AddNode(bundle, keys, "wall", {});
    AddSplineMesh(bundle, keys, wall, true);
    TestRacetrack::AddNode(bundle, keys, "loose fence", {});
    AddSplineMesh(bundle, keys, fence, false);
    TestRacetrack::AddNode(bundle, keys, "sign", TestRacetrack::Translation(0, 2, 0));
    TestRacetrack::AddComponent(bundle, keys, Keys::MeshComponent, DynamicStructure{{"mesh", UuidToString(sign)}});
    TestRacetrack::AddNode(bundle, keys, "paint", {});
    TestRacetrack::AddComponent(bundle, keys, Keys::DecalComponent, DynamicStructure{{"material", UuidToString(paint)}});
    TestRacetrack::AddNode(bundle, keys, "blank paint", {});
    // The fresh key is never inserted into the resource table, so the decal's material names no
    // file and no component is made.
    TestRacetrack::AddComponent(bundle, keys, Keys::DecalComponent,
                                DynamicStructure{{"material", UuidToString(keys.Next())}});
    TestRacetrack::SaveLegacyTrack(kTrackFile, track);
}

// Searches every racetrack object by name, in handle order, so the first match wins. It throws
// instead of returning, so a missing name fails the test rather than yielding a dangling
// reference.
ObjectState& FindObject(const std::string& name)
{
    for (uint32 handle = 0; handle < RacetrackState::GetObjectCount(); ++handle) {
        if (RacetrackState::GetObject(handle)->GetName() == name) {
            return *RacetrackState::GetObject(handle);
        }
    }
    throw std::runtime_error("no racetrack object " + name);
}

// Whether the graphics of the object's one client component show; false
// when it has none.
bool ComponentShows(const std::string& objectName)
{
    // A drawn object has exactly one client component; zero or several counts as not showing.
    const auto& components = FindObject(objectName).GetComponents();
    if (components.size() != 1) {
        return false;
    }
    const Vellmara::GameState::ComponentState* component = components.front().get();
    // The casts are tried in order: mesh, then decal, then any graphic component. The reference
    // cast at the end throws std::bad_cast for a component of none of these types.
    if (const auto* mesh = dynamic_cast<const MeshComponent*>(component)) {
        return mesh->GetGraphic().IsVisible();
    }
    if (const auto* decal = dynamic_cast<const DecalComponent*>(component)) {
        return decal->GetDecal().IsVisible();
    }
    const auto& graphics = dynamic_cast<const GraphicComponent&>(*component).GetGraphics();
    // std::all_of returns true for an empty list, so a graphic component that holds no graphics
    // counts as showing.
    return std::all_of(graphics.begin(), graphics.end(), [](const auto& graphic) { return graphic->IsVisible(); });
}

// Two legacy splines of a catalogue entry without a mesh file, and one
// legacy decal.
struct LegacyBundle {
    // Both splines share the same two control points ten units apart along -z. The decal uses the
    // paint material file written by WriteGraphicsTrack.
    LegacyBundle()
    {
        Ferndex::Legacy::TrackSpline spline;
        spline.controlPoints = {TestRacetrack::Translation(0, 0, 0), TestRacetrack::Translation(0, 0, -10)};
        bundle.trackSplines = {spline, spline};
        bundle.trackDecals = {{"data/materials/paint.mat", TestRacetrack::Translation(1, 0, 0)}};
        // The event is given one default-constructed spline object definition.
        definitions.resize(1);
    }
    Vellmara::GameState::Events::CreateRacetrackEvent Event() const
    {
        // The event holds pointers into this object, so the LegacyBundle must outlive any use of
        // the event it returns.
        return Vellmara::GameState::Events::CreateRacetrackEvent(&bundle, nullptr, nullptr, &definitions);
    }

    Ferndex::TrackBundle bundle;
    std::vector<Ferndex::SplineObjectDefinition> definitions;
};

// Checks that every spectator, every legacy spline and decal, and the components of three
// always-active objects match the expected visibility. "closed fence" is left out because it is
// inactive and stays hidden either way.
bool AllShow(const RacetrackGraphic& graphic, bool shown)
{
    bool all = true;
    for (const auto& spectator : graphic.GetSpectators()) {
        all = all && spectator->GetGraphic().IsVisible() == shown;
    }
    for (const auto& spline : graphic.GetLegacySplineGraphics()) {
        all = all && spline->IsVisible() == shown;
    }
    for (const auto& decal : graphic.GetLegacyDecals()) {
        all = all && decal->IsVisible() == shown;
    }
    for (const char* object : {"fence", "sign", "paint"}) {
        all = all && ComponentShows(object) == shown;
    }
    return all;
}

class RacetrackGraphicTest : public RaceStateTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and only then is the track file written.
        RaceStateTest::SetUp();
        WriteGraphicsTrack();
    }
};

} // namespace

TEST_F(RacetrackGraphicTest, ComponentsAreMadeForWhatTheClientDraws)
{
    const VellmaraTest::ErrorRecorder errors;
    // The graphic is made before the load so it receives the events the load sends.
    const RacetrackGraphic graphic;
    RacetrackState::LoadTrackFile(kTrackFile);
    // Google Test streams the message only on failure, when Messages() has an entry to show.
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();

    struct Case {
        const char* object;
        size_t components;
        bool shows;
    };
    // Each case gives the number of client components the object should get and whether they
    // should show.
    const Case cases[] = {
        {"fence", 1, true},
        {"closed fence", 1, false}, // its object is inactive
        {"fence_collider", 0, false}, // collider meshes are for the physics only
        {"wall", 0, false}, // so are collider mesh files
        {"loose fence", 0, false}, // no spline path beside it
        {"sign", 1, true},
        {"paint", 1, true},
        {"blank paint", 0, false}, // its material names no file
        {"stand", 0, false}, // spectators are no component
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.object);
        EXPECT_EQ(FindObject(entry.object).GetComponents().size(), entry.components);
        EXPECT_EQ(ComponentShows(entry.object), entry.shows);
    }
    // The drawn fence gets one graphic with a valid mesh, placed at its node's translation of (3,
    // 0, 0).
    const auto& fence = dynamic_cast<const GraphicComponent&>(*FindObject("fence").GetComponents().front());
    ASSERT_EQ(fence.GetGraphics().size(), 1u);
    EXPECT_TRUE(fence.GetGraphics().front()->GetMeshHandle().IsValid());
    EXPECT_EQ(fence.GetGraphics().front()->GetObjectToWorld(), TestRacetrack::Translation(3, 0, 0));

    // Activating the object shows its existing component, and deactivating hides it again, without
    // remaking anything.
    FindObject("closed fence").SetActive(true);
    EXPECT_TRUE(ComponentShows("closed fence"));
    FindObject("closed fence").SetActive(false);
    EXPECT_FALSE(ComponentShows("closed fence"));

    ObjectState& sign = FindObject("sign");
    // Setting the world transform alone does not move the graphic. The component follows only once
    // OnTransformChanged is called.
    sign.SetWorldTransform(TestRacetrack::Translation(0, 5, 0));
    sign.GetComponents().front()->OnTransformChanged();
    EXPECT_EQ(dynamic_cast<const MeshComponent&>(*sign.GetComponents().front()).GetGraphic().GetObjectToWorld(),
              TestRacetrack::Translation(0, 5, 0));
}

TEST_F(RacetrackGraphicTest, ACrowdIsThreeRowsOfSevenThatBobOutOfStep)
{
    RacetrackGraphic graphic;
    RacetrackState::LoadTrackFile(kTrackFile);
    // Each stand seats kCrowdRows × kCrowdSeats spectators, 21 here. The first stand's spectators
    // come first in the list.
    ASSERT_EQ(graphic.GetSpectators().size(), 42u) << "two stands of 21";

    std::vector<Vector3> bases;
    for (int row = 0; row < RacetrackGraphic::kCrowdRows; ++row) {
        for (int seat = 0; seat < RacetrackGraphic::kCrowdSeats; ++seat) {
            SCOPED_TRACE(testing::Message() << "row " << row << " seat " << seat);
            // Spectators are stored row by row, so, for example, row 1 seat 3 is index 1 × 7 + 3 =
            // 10.
            const size_t index = static_cast<size_t>(row * RacetrackGraphic::kCrowdSeats + seat);
            const Grellwick::Math::Matrix4& placed = graphic.GetSpectators()[index]->GetGraphic().GetObjectToWorld();
            // Seats step 2 along the stand's x. Rows step 1 up and 2 along its z. Worked example
            // for row 0, seat 0: (10, 1, -5) + (0, 0, -6.02) + (0, 2.76, 0) + (1.7099991, 0, 0) =
            // (11.7099991, 3.76, -11.02).
            const Vector3 expected = kStandPosition + kStandX * (2.0f * seat - 6.02f) + kStandUp * (row + 2.76f) +
                                     kStandZ * (2.0f * row - 1.7099991f);
            // Elements 12 to 14 are the translation of the object-to-world matrix.
            EXPECT_NEAR(placed[12], expected.x, 1e-4f);
            EXPECT_NEAR(placed[13], expected.y, 1e-4f);
            EXPECT_NEAR(placed[14], expected.z, 1e-4f);
            // Element 2 is the z of the matrix's first column. It equals kStandX.z = 1 only if the
            // spectator's x axis turned with the stand.
            EXPECT_EQ(placed[2], kStandX.z) << "turned with the stand";
            bases.push_back({placed[12], placed[13], placed[14]});
        }
    }

    // One full cycle of the sine wave at kBobSpeed, so an update of this length brings every
    // spectator back to the same lift.
    const float period = 2.0f * std::numbers::pi_v<float> / SpectatorGraphic::kBobSpeed;
    const auto lift = [&](size_t index) {
        return graphic.GetSpectators()[index]->GetGraphic().GetObjectToWorld()[13] - bases[index].y;
    };
    // An eighth of a period keeps the sine away from zero, so a lift of zero cannot pass by
    // accident.
    const float elapsed = period / 8.0f;
    graphic.OnUpdate(elapsed);
    std::vector<float> lifts;
    for (size_t index = 0; index < bases.size(); ++index) {
        const Grellwick::Math::Matrix4& placed = graphic.GetSpectators()[index]->GetGraphic().GetObjectToWorld();
        EXPECT_EQ(placed[12], bases[index].x);
        EXPECT_EQ(placed[14], bases[index].z);
        // The phase starts at the product of the base x and z. Spectators at different seats
        // therefore bob out of step, and only y changes.
        const float phase = bases[index].x * bases[index].z + SpectatorGraphic::kBobSpeed * elapsed;
        EXPECT_NEAR(lift(index), SpectatorGraphic::kBobHeight * std::sin(phase), 1e-4f);
        lifts.push_back(lift(index));
    }
    EXPECT_NE(lifts[0], lifts[1]) << "neighbours bob out of step";
    // The looser tolerance allows for the float error of the longer accumulated time.
    graphic.OnUpdate(period);
    for (size_t index = 0; index < bases.size(); ++index) {
        EXPECT_NEAR(lift(index), lifts[index], 1e-3f) << "one period later";
    }
}

TEST_F(RacetrackGraphicTest, LegacyGraphicsLastUntilTheNextRacetrackAndSpectatorsUntilItIsCleared)
{
    RacetrackGraphic graphic;
    RacetrackState::LoadTrackFile(kTrackFile);
    const LegacyBundle legacy;
    // The created event replaces the graphic's legacy splines and decals with the bundle's two
    // splines and one decal.
    graphic.OnHandleEvent(legacy.Event());
    EXPECT_EQ(graphic.GetLegacySplineGraphics().size(), 2u);
    ASSERT_EQ(graphic.GetLegacyDecals().size(), 1u);
    EXPECT_EQ(graphic.GetLegacyDecals().front()->GetDecalToWorld(), TestRacetrack::Translation(1, 0, 0));

    // The cleared event removes the spectators but keeps the legacy graphics.
    graphic.OnHandleEvent(Corvanix::Core::Event(Vellmara::GameState::Events::kRacetrackCleared));
    EXPECT_TRUE(graphic.GetSpectators().empty());
    EXPECT_EQ(graphic.GetLegacySplineGraphics().size(), 2u);
    EXPECT_EQ(graphic.GetLegacyDecals().size(), 1u);

    // Loading again clears the racetrack first and seats the crowds afresh;
    // its created event replaces the legacy graphics with the file's (none).
    RacetrackState::ResetRacetrack();
    // Loading again brings the count back to 42, not 84, because the old crowds were dropped on
    // clearing.
    RacetrackState::LoadTrackFile(kTrackFile);
    EXPECT_EQ(graphic.GetSpectators().size(), 42u);
    EXPECT_TRUE(graphic.GetLegacySplineGraphics().empty());
    EXPECT_TRUE(graphic.GetLegacyDecals().empty());
}

// Hiding the racetrack hides all of it, also what is made while it is hidden:
// the scene that closes leaves nothing of it in the render queue.
TEST_F(RacetrackGraphicTest, HidingTheRacetrackHidesAllOfIt)
{
    RacetrackGraphic graphic;
    // Hiding before the load checks that spectators, components and legacy graphics made while
    // hidden start hidden too.
    graphic.SetVisible(false);
    RacetrackState::LoadTrackFile(kTrackFile);
    const LegacyBundle legacy;
    graphic.OnHandleEvent(legacy.Event());
    EXPECT_TRUE(AllShow(graphic, false));

    // While the racetrack is hidden, activating an object does not show its component.
    FindObject("closed fence").SetActive(true);
    EXPECT_FALSE(ComponentShows("closed fence"));
    FindObject("closed fence").SetActive(false);

    // Showing the racetrack again shows every part except the inactive object's component.
    graphic.SetVisible(true);
    EXPECT_TRUE(AllShow(graphic, true));
    EXPECT_FALSE(ComponentShows("closed fence")) << "shown again, an inactive object stays hidden";

    graphic.SetVisible(false);
    EXPECT_TRUE(AllShow(graphic, false));
}
