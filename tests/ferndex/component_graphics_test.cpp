// Track components turned into engine objects: a spline path and a spline
// mesh component become one generated mesh (the racetrack's collider is made
// this way on the headless server), with the components' resource keys
// resolved through the resource table.
#include "ferndex/ferndex_to_kel_graphics.h"
#include "support/log_capture.h"
#include "resource_file_fixture.h"
#include "spline_fixtures.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace Ferndex;
using FerndexTest::GeneratedMesh;
using VellmaraTest::LogCapture;
using FerndexTest::MakeSplinePathComponent;
using FerndexTest::RayHitHeight;
using Grellwick::Core::DynamicStructure;
using VellmaraTest::ErrorRecorder;

namespace {

// Keys registered against mesh files in SetUp; kPaintKey is registered only by the decal test, and
// kUnknownKey is never registered, so it names no file.
constexpr const char* kRoadKey = "0e5c1a9e-0000-4000-8000-000000000001";
constexpr const char* kStartKey = "0e5c1a9e-0000-4000-8000-000000000002";
constexpr const char* kFinalKey = "0e5c1a9e-0000-4000-8000-000000000003";
constexpr const char* kJointKey = "0e5c1a9e-0000-4000-8000-000000000004";
constexpr const char* kProfileKey = "0e5c1a9e-0000-4000-8000-000000000005";
constexpr const char* kPaintKey = "0e5c1a9e-0000-4000-8000-000000000006";
constexpr const char* kUnknownKey = "0e5c1a9e-0000-4000-8000-0000000000ff";

// The component key is fixed and the properties carry the resource keys; the definition key is
// what CreateGraphic checks before it reads anything else.
BundleComponent SplineMeshComponent(const DynamicStructure& properties)
{
    BundleComponent component;
    component.componentKey = Grellwick::Core::UuidFromString("0e5c1a9e-0000-4000-8000-00000000c0de");
    component.definitionKey = ComponentDefinitionKeys::SplineMeshComponent;
    component.properties = properties;
    return component;
}

// Two straight paths along -z, 10 and 6 long, and one of a single point.
BundleComponent ThreePaths()
{
    // The single-point middle path is the one that triggers the "not enough control points"
    // warning, so a collider built from these paths logs it exactly once.
    return MakeSplinePathComponent(
        {{false, {{0, 0, 0}, {0, 0, -10}}}, {false, {{5, 0, 5}}}, {false, {{20, 0, 0}, {20, 0, -6}}}});
}

size_t CountOccurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Searching resumes one character past each match, so overlapping matches are counted too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Leaves the process without a display to open while it lives.
class WithoutDisplay {
public:
    // The old value is kept only if DISPLAY was set, so the destructor restores it only then and
    // leaves an unset variable unset.
    WithoutDisplay()
    {
        if (const char* display = std::getenv("DISPLAY")) {
            mDisplay = display;
        }
        unsetenv("DISPLAY");
    }
    ~WithoutDisplay()
    {
        if (mDisplay) {
            setenv("DISPLAY", mDisplay->c_str(), 1);
        }
    }
    // Copying is refused so the saved value is restored exactly once.
    WithoutDisplay(const WithoutDisplay&) = delete;
    WithoutDisplay& operator=(const WithoutDisplay&) = delete;

private:
    std::optional<std::string> mDisplay;
};

class ComponentGraphics : public FerndexTest::ResourceFileTest {
protected:
    void SetUp() override
    {
        ResourceFileTest::SetUp();
        // Each mesh is written before it is registered, because registering reads the file; a file
        // that is absent at that point is recorded as missing.
        FerndexTest::WriteRoadPiece("data/meshes/road_collider.msh", 2);
        FerndexTest::WriteMarker("data/meshes/start.msh");
        FerndexTest::WriteMarker("data/meshes/final.msh");
        FerndexTest::WriteMarker("data/meshes/joint.msh");
        // A one-segment border profile: its front edge runs from the origin to (1, 0.2).
        FerndexTest::WriteMeshFile("data/meshes/profile.msh",
            {FerndexTest::FlatVertex(0, 0, 0), FerndexTest::FlatVertex(1, 0.2f, 0),
                FerndexTest::FlatVertex(1, 0, -1)},
            {0, 1, 2});
        Register("data/meshes/road_collider.msh", kRoadKey);
        Register("data/meshes/start.msh", kStartKey);
        Register("data/meshes/final.msh", kFinalKey);
        Register("data/meshes/joint.msh", kJointKey);
        Register("data/meshes/profile.msh", kProfileKey);
    }

    static void Register(const std::string& path, const char* key)
    {
        // A zero category and zero hash are filled from the path's extension and from the file, as
        // the resource table tests show.
        GetMasterTable().InsertResource(path, 0, Grellwick::Core::UuidFromString(key), 0);
    }
};

} // namespace

TEST_F(ComponentGraphics, ColliderOfEveryPathIsOneMeshBuiltWithoutADisplay)
{
    LogCapture log("collider_log.txt", "Ferndex");
    ErrorRecorder errors;
    // Declared last, it is destroyed first, so DISPLAY is back before the log and error captures
    // end.
    const WithoutDisplay noDisplay;
    Kelvane::Graphics::Visualization debugDrawing;
    const GeneratedMesh collider(
        CreateGraphic(ThreePaths(), SplineMeshComponent(DynamicStructure{{"mesh", DynamicStructure(kRoadKey)}}),
            debugDrawing, SplineMeshForm::Collider));
    EXPECT_TRUE(errors.Empty());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "no window and no graphics context";

    // Five pieces along the first path and three along the last, six vertices each.
    EXPECT_EQ(collider.Vertices().size(), (5u + 3u) * 6);
    // One reference means the generated mesh object holds the only handle to the mesh.
    EXPECT_EQ(Kelvane::Core::MeshManager::GetReferenceCount(collider.Handle()), 1);
    EXPECT_EQ(CountOccurrences(log.Contents(),
                  "Ferndex: Warning: Skipping CreateGraphic because SplinePathComponent does not have enough control "
                  "points."),
        1u);

    // Rays are cast down over each path; a hit at height zero means the collider covers that spot,
    // and a NaN height means nothing was hit.
    const Kelvane::Physics::BoundingVolume volume(collider.Handle());
    for (const double z : {-0.5, -5.0, -9.5}) {
        EXPECT_NEAR(RayHitHeight(volume, 0.5, z, true), 0.0, 1e-4) << "first path, z " << z;
    }
    for (const double z : {-0.5, -5.5}) {
        EXPECT_NEAR(RayHitHeight(volume, 21, z, true), 0.0, 1e-4) << "last path, z " << z;
    }
    EXPECT_TRUE(std::isnan(RayHitHeight(volume, 10, -5, true))) << "between the paths";
}

TEST_F(ComponentGraphics, CapMeshesComeFromTheComponentsKeysAndAFinalMeshLikeTheStartIsShared)
{
    struct Case {
        const char* name;
        const char* startKey;
        const char* finalKey;
        const char* jointKey;
        // Three vertices per cap or joint: two caps, one cap, or the four joints between the five
        // pieces of the ten-long path.
        size_t capAndJointVertices;
        // The z range of the first cap's vertices, when there is a start cap.
        float startLow;
        float startHigh;
    };
    const std::vector<Case> cases = {
        {"one mesh for both ends", kStartKey, kStartKey, nullptr, 2 * 3, 0, 1},
        {"own start and final meshes", kStartKey, kFinalKey, nullptr, 2 * 3, -1, 0},
        {"final mesh only", nullptr, kFinalKey, nullptr, 3, 0, 0},
        {"joints only", nullptr, nullptr, kJointKey, 4 * 3, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        DynamicStructure properties{{"mesh", DynamicStructure(kRoadKey)}};
        const std::pair<const char*, const char*> capKeys[] = {
            {"start_mesh", test.startKey}, {"final_mesh", test.finalKey}, {"middle_mesh", test.jointKey}};
        // Only keys that are set become properties, so an unused cap is absent from the component
        // rather than present with an empty value.
        for (const auto& [property, key] : capKeys) {
            if (key != nullptr) {
                properties[property] = DynamicStructure(key);
            }
        }
        ErrorRecorder errors;
        Kelvane::Graphics::Visualization debugDrawing;
        const GeneratedMesh mesh(CreateGraphic(MakeSplinePathComponent({{false, {{0, 0, 0}, {0, 0, -10}}}}),
            SplineMeshComponent(properties), debugDrawing, SplineMeshForm::Visual));
        EXPECT_TRUE(errors.Empty());
        // Five road pieces of six vertices each, plus whatever the case adds for caps and joints.
        ASSERT_EQ(mesh.Vertices().size(), 5 * 6 + test.capAndJointVertices);
        if (test.startKey != nullptr) {
            float low = 1e9f;
            float high = -1e9f;
            // The start cap's vertices come first in the buffer, so the first three are the ones
            // checked.
            for (size_t i = 0; i < 3; ++i) {
                low = std::min(low, mesh.Vertices()[i].position.z);
                high = std::max(high, mesh.Vertices()[i].position.z);
            }
            EXPECT_NEAR(low, test.startLow, 1e-4f);
            EXPECT_NEAR(high, test.startHigh, 1e-4f);
        }
    }
}

TEST_F(ComponentGraphics, FilledSplineMeshFillsAPathThatIsNotMarkedClosed)
{
    ErrorRecorder errors;
    Kelvane::Graphics::Visualization debugDrawing;
    // The four points are not marked closed, yet the filled mesh still closes and fills the
    // outline.
    const GeneratedMesh mesh(CreateGraphic(
        MakeSplinePathComponent({{false, {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}}}),
        SplineMeshComponent(
            DynamicStructure{{"mesh", DynamicStructure(kProfileKey)}, {"is_filled", DynamicStructure(true)}}),
        debugDrawing, SplineMeshForm::Visual));
    EXPECT_TRUE(errors.Empty());
    ASSERT_TRUE(mesh.Handle().IsValid());
    // One band of six vertices a point of the 40-point outline, then the fill.
    EXPECT_GT(mesh.Vertices().size(), 6u * 40);
    EXPECT_EQ(debugDrawing.GetPersistentLines().size(), 2u * 40);
}

TEST_F(ComponentGraphics, ComponentProblemsAreLoggedAndGiveNoMesh)
{
    // Registered while inside the data folder, then turned into a link out of it.
    Register("data/meshes/escape.msh", "0e5c1a9e-0000-4000-8000-0000000000e5");
    // The outside copy holds a real road mesh, so only the path check, not a broken file, can stop
    // it from opening.
    VellmaraTest::WriteWholeFile("outside.msh", VellmaraTest::ReadWholeFile("data/meshes/road_collider.msh"));
    // Registration happened while this was a regular file inside the data folder; swapping in the
    // link afterwards shows the folder check repeats when the file is opened.
    std::filesystem::remove("data/meshes/escape.msh");
    std::filesystem::create_symlink("../../outside.msh", "data/meshes/escape.msh");

    const BundleComponent road = SplineMeshComponent(DynamicStructure{{"mesh", DynamicStructure(kRoadKey)}});
    BundleComponent notAPath = ThreePaths();
    notAPath.definitionKey = ComponentDefinitionKeys::MeshComponent;
    BundleComponent noPathData = ThreePaths();
    // The points count stays but spline_path_data is gone, which gives the "does not have
    // spline_path_data" error.
    noPathData.properties = DynamicStructure{{"points", DynamicStructure(1)}};
    struct Case {
        const char* name;
        BundleComponent splinePath;
        BundleComponent splineMesh;
        const char* logged;
    };
    // A missing mesh property and a key absent from the table give the same empty meshFile
    // warning, since both leave no file to open.
    const std::vector<Case> cases = {
        {"path of another kind", notAPath, road,
            "Error: Cannot CreateGraphic from a component that is not a SplinePathComponent."},
        {"mesh of another kind", ThreePaths(), ThreePaths(),
            "Error: Cannot CreateGraphic from a component that is not a SplineMeshComponent."},
        {"no mesh key", ThreePaths(), SplineMeshComponent(DynamicStructure{{"is_filled", DynamicStructure(false)}}),
            "Warning: Skipping CreateGraphic because SplineMeshComponent has empty meshFile."},
        {"key not in the table", ThreePaths(),
            SplineMeshComponent(DynamicStructure{{"mesh", DynamicStructure(kUnknownKey)}}),
            "Warning: Skipping CreateGraphic because SplineMeshComponent has empty meshFile."},
        {"file linked out of the data folder", ThreePaths(),
            SplineMeshComponent(DynamicStructure{{"mesh", DynamicStructure("0e5c1a9e-0000-4000-8000-0000000000e5")}}),
            "Error: Not opening the file \"data/meshes/escape.msh\" of \"mesh\": the path leads out of the data "
            "folder."},
        {"no spline_path_data", noPathData, road,
            "Error: Cannot CreateGraphic because SplinePathComponent does not have spline_path_data."},
        {"only short paths", MakeSplinePathComponent({{true, {{1, 2, 3}}}}), road,
            "Warning: Skipping CreateGraphic because SplinePathComponent does not have enough control points."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh capture for each case, so each check sees only that case's message.
        LogCapture log("problem_log.txt", "Ferndex");
        ErrorRecorder errors;
        Kelvane::Graphics::Visualization debugDrawing;
        EXPECT_FALSE(CreateGraphic(test.splinePath, test.splineMesh, debugDrawing, SplineMeshForm::Visual).IsValid());
        // Component problems go only to the log; the error recorder must stay empty in every case.
        EXPECT_TRUE(errors.Empty()) << "components are logged, not reported";
        EXPECT_TRUE(log.Contains(std::string("Ferndex: ") + test.logged)) << log.Contents();
    }
}

TEST_F(ComponentGraphics, DecalsAndMeshesTakeTheFilesTheirKeysName)
{
    std::filesystem::create_directories("data/materials");
    VellmaraTest::WriteWholeFile("data/materials/paint.mat", R"({"tint_color": "0xFFFF0000"})");
    Register("data/materials/paint.mat", kPaintKey);
    auto component = [](const ResourceKey& kind, const DynamicStructure& properties) {
        BundleComponent made;
        made.definitionKey = kind;
        made.properties = properties;
        return made;
    };
    const ResourceKey decalKind = ComponentDefinitionKeys::DecalComponent;
    const ResourceKey meshKind = ComponentDefinitionKeys::MeshComponent;
    const DynamicStructure paint{{"material", DynamicStructure(kPaintKey)}};
    const DynamicStructure unknownPaint{{"material", DynamicStructure(kUnknownKey)}};
    const DynamicStructure road{{"mesh", DynamicStructure(kRoadKey)}, {"material", DynamicStructure(kPaintKey)}};
    const DynamicStructure unpaintedRoad{
        {"mesh", DynamicStructure(kRoadKey)}, {"material", DynamicStructure(kUnknownKey)}};
    const Grellwick::Math::Matrix4 placement = VellmaraTest::Translation(1, 2, 3);

    LogCapture log("decal_log.txt", "Ferndex");
    ErrorRecorder errors;
    const std::unique_ptr<Kelvane::Graphics::Decal> decal = CreateDecalGraphic(component(decalKind, paint), placement);
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->GetDecalToWorld(), placement);
    // The decal's material is the one loaded from the file its key names, compared with a direct
    // load of that path.
    EXPECT_EQ(decal->GetMaterial(), Kelvane::Graphics::LoadMaterial("data/materials/paint.mat"));
    // A material key naming no file gives no decal, and nothing is logged for it.
    EXPECT_EQ(CreateDecalGraphic(component(decalKind, unknownPaint), placement), nullptr);
    EXPECT_FALSE(log.Contains("Ferndex:")) << "a material key that names no file is not logged";

    const std::unique_ptr<Kelvane::Graphics::Graphic> painted = CreateMeshGraphic(component(meshKind, road), placement);
    ASSERT_NE(painted, nullptr);
    EXPECT_EQ(painted->GetObjectToWorld(), placement);
    EXPECT_EQ(Kelvane::Core::MeshManager::GetMeshData(painted->GetMeshHandle())->GetVertexCount(), 6u);
    // The mesh graphic and the decal end up with the same material for the same key.
    EXPECT_EQ(painted->GetMaterial(), decal->GetMaterial());
    const std::unique_ptr<Kelvane::Graphics::Graphic> unpainted =
        CreateMeshGraphic(component(meshKind, unpaintedRoad), placement);
    ASSERT_NE(unpainted, nullptr);
    // An unknown material key still gives a graphic, only without a material, whereas a missing
    // mesh key gives no graphic at all.
    EXPECT_FALSE(unpainted->GetMaterial().IsValid()) << "a missing material key clears the material";
    EXPECT_EQ(CreateMeshGraphic(component(meshKind, paint), placement), nullptr) << "no mesh";
    EXPECT_FALSE(log.Contains("Ferndex:"));

    // Swapped kinds are refused with an error in the log, one for each creator.
    EXPECT_EQ(CreateDecalGraphic(component(meshKind, paint), placement), nullptr);
    EXPECT_EQ(CreateMeshGraphic(component(decalKind, road), placement), nullptr);
    EXPECT_TRUE(log.Contains("Ferndex: Error: Cannot CreateGraphic from a component that is not a DecalComponent."));
    EXPECT_TRUE(log.Contains("Ferndex: Error: Cannot CreateGraphic from a component that is not a MeshComponent."));
    EXPECT_TRUE(errors.Empty());
}

TEST_F(ComponentGraphics, SplineGraphicHoldsTheOnlyReferenceToItsMesh)
{
    const Grellwick::Math::Matrix4 placement = VellmaraTest::Translation(0, 5, 0);
    GraphicList graphics;
    // Built before the log capture starts, so only the failing second call's message is captured.
    CreateSplineGraphic(graphics, ThreePaths(),
        SplineMeshComponent(DynamicStructure{{"mesh", DynamicStructure(kRoadKey)}}), placement);
    LogCapture log("spline_graphic_log.txt", "Ferndex");
    // The second pair uses a path component in place of the mesh component, so it builds no mesh
    // but still appends a graphic.
    CreateSplineGraphic(graphics, ThreePaths(), ThreePaths(), placement);
    ASSERT_EQ(graphics.size(), 2u);

    const Kelvane::Core::MeshHandle mesh = graphics[0]->GetMeshHandle();
    EXPECT_EQ(Kelvane::Core::MeshManager::GetMeshData(mesh)->GetVertexCount(), (5u + 3u) * 6);
    // The graphic holds the only reference, so clearing the list drops the mesh count to zero.
    EXPECT_EQ(Kelvane::Core::MeshManager::GetReferenceCount(mesh), 1);
    EXPECT_EQ(graphics[0]->GetObjectToWorld(), placement);
    EXPECT_FALSE(graphics[1]->GetMeshHandle().IsValid()) << "a pair that builds nothing still gets its graphic";
    EXPECT_TRUE(log.Contains("not a SplineMeshComponent"));
    graphics.clear();
    EXPECT_EQ(Kelvane::Core::MeshManager::GetReferenceCount(mesh), 0) << "the mesh goes with its graphic";
}

TEST_F(ComponentGraphics, LegacySplinesTakeTheirCatalogueEntry)
{
    std::vector<SplineObjectDefinition> catalogue(2);
    catalogue[0].meshFiles = {"data/meshes/road_collider.msh"};
    // An empty material file leaves the first entry without a material, while its mesh still
    // loads.
    catalogue[0].materialFiles = {""};
    // The second entry has no mesh file, so its graphic has no mesh but keeps its placement.
    catalogue[1].meshFiles = {""};
    TrackBundle bundle;
    // Definition 7 is past the two catalogue entries, so the third spline is skipped with an error
    // in the log and only two graphics come out.
    for (const uint16 definition : {0, 1, 7}) {
        Legacy::TrackSpline& spline = bundle.trackSplines.emplace_back(
            FerndexTest::MakeSpline({{0, 0, 0}, {0, 0, -10}}, false));
        spline.definitionIndex = definition;
        spline.objectToWorld = VellmaraTest::Translation(float(definition), 0, 0);
    }

    LogCapture log("legacy_log.txt", "Ferndex");
    ErrorRecorder errors;
    GraphicList graphics;
    CreateLegacySplineGraphics(graphics, bundle, catalogue);
    EXPECT_TRUE(errors.Empty());
    ASSERT_EQ(graphics.size(), 2u);
    // One ten-long path gives five pieces of six vertices.
    EXPECT_EQ(Kelvane::Core::MeshManager::GetMeshData(graphics[0]->GetMeshHandle())->GetVertexCount(), 5u * 6);
    EXPECT_FALSE(graphics[1]->GetMeshHandle().IsValid()) << "an entry without a mesh file";
    EXPECT_EQ(graphics[1]->GetObjectToWorld(), VellmaraTest::Translation(1, 0, 0));
    // The skipped spline is reported by its position in the bundle, 2, and the catalogue size.
    EXPECT_TRUE(log.Contains("Ferndex: Error: Skipping legacy spline 2 because its spline definition 7 is not among "
                             "the 2 of the catalogue."));
}
