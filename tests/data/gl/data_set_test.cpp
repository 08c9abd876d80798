// The game's data folder as the build makes it: every file loads through the
// system's own loaders with no report and no warning, nothing in the folder
// goes unused, and the sprite sheets hold every frame the client asks for.
// Racetracks load as the client draws them: every component's graphic is
// made, meshes along splines and filled ground included.
#include "tests/grellwick/gl/graphics_2d_fixture.h"

#include "ferndex/data_resource_table.h"
#include "ferndex/ferndex_to_kel_graphics.h"
#include "ferndex/legacy_track_bundle.h"
#include "ferndex/track_catalogues.h"

#include "grellwick/audio/gw_audio_manager.h"
#include "grellwick/core/gw_json_file.h"
#include "grellwick/development/gw_runtime_configuration.h"
#include "grellwick/graphics/gw_sprite_manager.h"
#include "grellwick/graphics/gw_texture_manager.h"
#include "kel/core/kel_mesh_data.h"
#include "kel/core/kel_mesh_manager.h"
#include "kel/graphics/kel_decal.h"
#include "kel/graphics/kel_graphic.h"
#include "kel/graphics/kel_visualization.h"
#include "kel/graphics/kel_material.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Grellwick::Core::DynamicStructure;
using Grellwick::Graphics::theTextureManager;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::LogCapture;

// Picks the branch of Load each listed file takes; Mesh and CreatureMesh both go to CheckMesh and
// differ only in the size checks applied.
enum class Loader {
    SpriteSheet,
    AudioEventTable,
    Material,
    Mesh,
    CreatureMesh,
    Texture,
    RuntimeConfiguration,
    Racetrack,
    TrackObjects,
    TrackSegments,
    TrackSplines
};

// One entry of kDataFiles: a path under the "data" link that SetUp makes, and the loader that must
// accept it.
struct DataFile {
    std::string path;
    Loader loader;
};

// Every file the game names; the files these name in turn (sheet textures,
// sounds, material textures) are loaded through them.
const std::vector<DataFile> kDataFiles = {
    {"data/interface/interface_sheet.json", Loader::SpriteSheet},
    {"data/interface/heads_up_display.json", Loader::SpriteSheet},
    {"data/audio/audio_events.json", Loader::AudioEventTable},
    {"data/runtime_configuration.json", Loader::RuntimeConfiguration},
    {"data/materials/palette256.mat", Loader::Material},
    {"data/materials/palette64.mat", Loader::Material},
    {"data/textures/palette64.png", Loader::Texture},
    {"data/textures/smoke_particle.png", Loader::Texture},
    {"data/interface/logo_game.png", Loader::Texture},
    {"data/interface/logo_Dunmarsh.png", Loader::Texture},
    {"data/interface/logo_ostrel.png", Loader::Texture},
    {"data/interface/logo_corvanix.png", Loader::Texture},
    {"data/interface/basic_tachometer.png", Loader::Texture},
    {"data/interface/basic_tachometer_needle.png", Loader::Texture},
    {"data/meshes/racecars/formula_blue.msh", Loader::CreatureMesh},
    {"data/meshes/racecars/formula_red.msh", Loader::CreatureMesh},
    {"data/meshes/racecars/formula_yellow.msh", Loader::CreatureMesh},
    {"data/meshes/racecars/formula_pink.msh", Loader::CreatureMesh},
    {"data/meshes/spectator_purple.msh", Loader::Mesh},
    {"data/meshes/spectator_pink.msh", Loader::Mesh},
    {"data/meshes/spectator_green.msh", Loader::Mesh},
    {"data/meshes/spectator_blue.msh", Loader::Mesh},
    {"data/meshes/spectator_orange.msh", Loader::Mesh},
    {"data/racetracks/default.trk", Loader::Racetrack},
    {"data/racetracks/quarry.trk", Loader::Racetrack},
    {"data/racetracks/canyon.trk", Loader::Racetrack},
    {"data/track_objects_list.json", Loader::TrackObjects},
    {"data/track_segments_list.json", Loader::TrackSegments},
    {"data/track_splines_list.json", Loader::TrackSplines},
};

// The events the race plays from the table "audio_events".
const std::vector<std::string> kAudioEvents = {"engine_1", "engine_2", "engine_3", "start_countdown", "music", "start",
                                               "crash"};

// The nine-slice prefixes the widget kit builds its boxes from.
const std::vector<std::string> kHudNineSlices = {"nine_slice_round", "nine_slice_round_outline", "nine_slice_square",
                                                 "nine_slice_square_outline", "nine_slice_flat"};

// The only top-level keys LoadMaterial accepts in a material file; the four "_map" keys among them
// are also looked up there to check that their textures loaded.
const std::set<std::string> kMaterialKeys = {"tint_color", "albedo_map", "metalness", "metalness_map", "roughness",
    "roughness_map", "normal_map", "transparent", "double_sided", "vertex_shader", "fragment_shader"};

// Each test gets a fresh fixture, so mUsed starts empty and the "data" link is made and removed
// once per test.
class DataSetTest : public VellmaraTest::Gl2dTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and, in TearDown, torn down last, so the link exists
        // only while the base fixture is live.
        Gl2dTest::SetUp();
        // The game reads "data/..." from its working folder.
        std::filesystem::create_directory_symlink(VELLMARA_DATA_FOLDER, "data");
    }

    void TearDown() override
    {
        // On a symbolic link, std::filesystem::remove deletes the link itself, leaving the data
        // folder it points to untouched.
        std::filesystem::remove("data");
        Gl2dTest::TearDown();
    }

    // Sends the file to its loader, then records in mUsed the file itself and every file that
    // loading it showed to be named, for the unused-file check in EveryFileLoadsCleanAndIsUsed.
    void Load(const DataFile& file)
    {
        switch (file.loader) {
        case Loader::SpriteSheet:
            // The sheet is registered under its own path as the name, so the two sheets in
            // kDataFiles cannot collide.
            EXPECT_TRUE(Grellwick::Graphics::SpriteManager::LoadSpriteSheetFromFile(file.path, file.path));
            // The sheet's image is loaded by the sprite manager, not listed in kDataFiles, so it
            // is marked used here from the sheet's "texture" member.
            mUsed.insert(Grellwick::Core::LoadJsonFile(file.path).GetMember("texture").AsString());
            break;
        case Loader::AudioEventTable:
            LoadAudioEvents(file.path);
            break;
        case Loader::Material:
            LoadMaterial(file.path);
            break;
        case Loader::Mesh:
        case Loader::CreatureMesh:
            CheckMesh(file.path, file.loader == Loader::CreatureMesh);
            break;
        case Loader::Texture:
            EXPECT_TRUE(theTextureManager.CreateTextureFromFile(file.path, false).IsValid());
            break;
        case Loader::RuntimeConfiguration:
            Grellwick::Development::LoadConfigFile(file.path);
            break;
        case Loader::Racetrack:
            LoadRacetrack(file.path);
            break;
        case Loader::TrackObjects:
            for (const Ferndex::TrackObjectDefinition& object : Ferndex::LoadTrackObjectDefinitions(file.path)) {
                UseCatalogueFiles(object.meshFiles, object.materialFiles);
            }
            break;
        case Loader::TrackSegments:
            for (const Ferndex::TrackSegmentDefinition& segment : Ferndex::LoadTrackSegmentDefinitions(file.path)) {
                UseCatalogueFiles({segment.meshFile}, {segment.materialFile});
            }
            break;
        case Loader::TrackSplines:
            for (const Ferndex::SplineObjectDefinition& spline : Ferndex::LoadSplineObjectDefinitions(file.path)) {
                UseCatalogueFiles(spline.meshFiles, spline.materialFiles);
            }
            break;
        }
        // Marked after the switch, so the file counts as used even when a failed ASSERT inside a
        // helper returned early.
        mUsed.insert(file.path);
    }

    // A catalogue entry names files of the data folder (or none).
    void UseCatalogueFiles(const std::vector<std::string>& meshes, const std::vector<std::string>& materials)
    {
        // Walks both lists with one body by iterating over pointers to them.
        for (const std::vector<std::string>* files : {&meshes, &materials}) {
            for (const std::string& file : *files) {
                // An empty name stands for an entry without that file and is neither checked nor
                // recorded.
                if (!file.empty()) {
                    EXPECT_TRUE(file.starts_with("data/")) << file;
                    mUsed.insert(file);
                }
            }
        }
    }

    // Loads the racetrack and makes the graphic of each of its components as
    // the client does; its pieces are checked as meshes, its materials loaded.
    void LoadRacetrack(const std::string& path)
    {
        Ferndex::TrackBundle track;
        // A failed ASSERT here leaves only this helper; Load still marks the path used and the
        // test goes on to the next file.
        ASSERT_TRUE(Ferndex::LoadTrackBundle(path, track, nullptr));
        const Ferndex::ImprovedTrackBundle& bundle = track.improvedBundle;
        ASSERT_FALSE(bundle.nodeHierarchy.empty());
        // insert(...).second is true only the first time a path is seen, so a resource shared by
        // several racetracks, or already recorded by another loader, is checked once.
        Ferndex::GetMasterTable().ForEachResource([this](const Ferndex::DataResource& resource) {
            EXPECT_TRUE(resource.filepath.starts_with("data/")) << resource.filepath;
            if (mUsed.insert(resource.filepath).second) {
                // The table stores the category as an int, hence the cast of the enum before
                // comparing.
                if (resource.category == static_cast<int>(Ferndex::ResourceCategory::Material)) {
                    LoadMaterial(resource.filepath);
                }
                else {
                    CheckTrackPiece(resource.filepath);
                }
            }
        });
        size_t graphics = 0;
        for (size_t node = 0; node < bundle.nodeHierarchy.size(); ++node) {
            graphics += MakeGraphics(bundle.nodeHierarchy[node], bundle.nodeComponents[node]);
        }
        // At least 11 graphics over all nodes of the racetrack.
        EXPECT_GT(graphics, 10u);
    }

    // The graphics of one node's components; returns how many were made.
    static size_t MakeGraphics(const Ferndex::BundleNode& node, const std::vector<Ferndex::BundleComponent>& components)
    {
        namespace Keys = Ferndex::ComponentDefinitionKeys;
        // The node's spline path component, if any; each spline mesh of the node is built along
        // it.
        const auto path = std::ranges::find(components, Keys::SplinePathComponent, &Ferndex::BundleComponent::definitionKey);
        size_t made = 0;
        for (const Ferndex::BundleComponent& component : components) {
            if (component.definitionKey == Keys::DecalComponent) {
                EXPECT_NE(Ferndex::CreateDecalGraphic(component, node.nodeToWorld), nullptr);
                ++made;
            }
            else if (component.definitionKey == Keys::MeshComponent) {
                EXPECT_NE(Ferndex::CreateMeshGraphic(component, node.nodeToWorld), nullptr);
                ++made;
            }
            else if (component.definitionKey == Keys::SplineMeshComponent) {
                EXPECT_NE(path, components.end()) << Ferndex::GetNodeName(node);
                // A throwaway visualization that CreateGraphic requires; it is discarded when the
                // branch ends.
                Kelvane::Graphics::Visualization debugDrawing;
                const Kelvane::Core::MeshHandle mesh = Ferndex::CreateGraphic(*path, component, debugDrawing,
                    Ferndex::SplineMeshForm::Visual);
                EXPECT_TRUE(mesh.IsValid()) << Ferndex::GetNodeName(node);
                // Only the mesh's validity is tested, so it is destroyed at once.
                Kelvane::Core::MeshManager::DestroyMesh(mesh);
                ++made;
            }
        }
        return made;
    }


    // Loads the table as the game does and plays each event the race uses.
    void LoadAudioEvents(const std::string& path)
    {
        using Grellwick::Audio::theAudioManager;
        // The table is registered under the name "audio_events", which PlayEvent and
        // UnloadEventTable then use.
        ASSERT_TRUE(theAudioManager.LoadEventTable("audio_events", path));
        for (const std::string& event : kAudioEvents) {
            Grellwick::Audio::AudioHandle sound = theAudioManager.PlayEvent("audio_events", event);
            // A channel of 0 counts as the event not having played.
            EXPECT_NE(sound.GetChannel(), 0u) << event;
            sound.Stop();
        }
        theAudioManager.UnloadEventTable("audio_events");
        // The JSON is read again to collect the sound files it names, since the audio manager does
        // not report them.
        const DynamicStructure table = Grellwick::Core::LoadJsonFile(path);
        const std::string root = table.GetMember("root_path").AsString();
        for (const DynamicStructure& event : table.GetMember("audio_events").AsArray()) {
            const DynamicStructure& source = event.GetMember("source");
            // "source" is either one file name or an array whose elements are names or structures
            // with a "file" member; each is prefixed by root_path, so root_path "a/" and source
            // "b.wav" record "a/b.wav".
            if (!source.IsArray()) {
                mUsed.insert(root + source.AsString());
                continue;
            }
            for (const DynamicStructure& file : source.AsArray()) {
                mUsed.insert(root + (file.IsStructure() ? file.GetMember("file") : file).AsString());
            }
        }
    }

    // Loads the material as the game does: every map it names loads; and the
    // file holds only keys the loader knows.
    void LoadMaterial(const std::string& path)
    {
        const Kelvane::Graphics::MaterialHandle handle = Kelvane::Graphics::LoadMaterial(path);
        ASSERT_TRUE(handle.IsValid()) << path;
        const Kelvane::Graphics::MaterialData& material = Kelvane::Graphics::GetMaterialData(handle);
        // Pairs each map key of the file with the texture the loader made from it, so a named map
        // that failed to load is caught.
        const std::pair<const char*, Grellwick::Graphics::TextureHandle> maps[] = {
            {"albedo_map", material.albedoTexture}, {"metalness_map", material.metalnessTexture},
            {"roughness_map", material.roughnessTexture}, {"normal_map", material.normalTexture}};
        const DynamicStructure file = Grellwick::Core::LoadJsonFile(path);
        for (const auto& [key, texture] : maps) {
            // A missing key reads as empty, meaning the material has no such map.
            const std::string image = file.GetMember(key).AsStringWithDefault("");
            if (!image.empty()) {
                EXPECT_TRUE(texture.IsValid()) << path << " " << key;
                mUsed.insert(image);
            }
        }
        for (auto member = file.StructureBegin(); member != file.StructureEnd(); ++member) {
            // count is 0 for a key outside kMaterialKeys, so a misspelt key fails here instead of
            // being silently ignored by the loader.
            EXPECT_TRUE(kMaterialKeys.count(member->first)) << path << " has the unknown key " << member->first;
        }
    }

    // A mesh stands on y = 0 with its triangles wound as its normals say;
    // a creature's mesh is creature-sized.
    static void CheckMesh(const std::string& path, bool creature)
    {
        const std::unique_ptr<Kelvane::Core::MeshData> mesh = Kelvane::Core::MeshData::LoadFromFile(path);
        ASSERT_NE(mesh, nullptr) << path;
        const auto [low, high] = CheckTrianglesAndBounds(path, *mesh);
        // Length is measured along z, the axis the creature faces (-Z).
        const float length = high.z - low.z;
        if (creature) {
            EXPECT_GT(length, 0.25f) << path;
            EXPECT_LT(length, 0.6f) << path;
            EXPECT_LT(high.x - low.x, length) << path << " is longer across than along -Z";
        }
        else {
            // Since the lowest vertex sits at y = 0, high.y is the spectator's height, which must
            // lie between 1.2 and 2.2.
            EXPECT_GT(high.y, 1.2f) << path << " is too small for a spectator";
            EXPECT_LT(high.y, 2.2f) << path;
        }
    }

    // A track piece stands on y = 0 with its triangles wound as its normals say.
    static void CheckTrackPiece(const std::string& path)
    {
        const std::unique_ptr<Kelvane::Core::MeshData> mesh = Kelvane::Core::MeshData::LoadFromFile(path);
        ASSERT_NE(mesh, nullptr) << path;
        CheckTrianglesAndBounds(path, *mesh);
    }

    // Every triangle faces the way its first vertex's normal says, and the
    // lowest vertex is at y = 0; returns the lowest and highest corner.
    static std::pair<Grellwick::Math::Vector3, Grellwick::Math::Vector3> CheckTrianglesAndBounds(
        const std::string& path, const Kelvane::Core::MeshData& mesh)
    {
        const auto& vertices = mesh.GetVertices();
        const auto& indices = mesh.GetIndices();
        EXPECT_FALSE(indices.empty()) << path;
        EXPECT_EQ(indices.size() % 3, 0u) << path;
        for (size_t first = 0; first + 2 < indices.size(); first += 3) {
            // A triangle with an index past the vertex list is reported and skipped before any
            // vertex is read.
            if (std::max({indices[first], indices[first + 1], indices[first + 2]}) >= vertices.size()) {
                ADD_FAILURE() << path << " triangle " << first / 3 << " has an index past its vertices";
                continue;
            }
            const auto& a = vertices[indices[first]].position;
            const auto& b = vertices[indices[first + 1]].position;
            const auto& c = vertices[indices[first + 2]].position;
            // With a = (0,0,0), b = (1,0,0), c = (0,0,1), cross(c - a, b - a) is (0,1,0), so a
            // normal pointing up passes; the vertices must run clockwise seen from the normal's
            // side.
            const Grellwick::Math::Vector3 winding = Grellwick::Math::CrossProductCopy(c - a, b - a);
            EXPECT_GT(Grellwick::Math::DotProduct(winding, vertices[indices[first]].normal), 0.0f)
                << path << " triangle " << first / 3;
        }
        // Start values that any real vertex replaces; with no vertices they stay, and low.y = 1e9
        // fails the check at the end.
        Grellwick::Math::Vector3 low{1e9f, 1e9f, 1e9f};
        Grellwick::Math::Vector3 high{-1e9f, -1e9f, -1e9f};
        for (const auto& vertex : vertices) {
            low = {std::min(low.x, vertex.position.x), std::min(low.y, vertex.position.y), std::min(low.z, vertex.position.z)};
            high = {std::max(high.x, vertex.position.x), std::max(high.y, vertex.position.y),
                    std::max(high.z, vertex.position.z)};
        }
        // The lowest point must lie within 1 mm of y = 0.
        EXPECT_NEAR(low.y, 0.0f, 0.001f) << path;
        return {low, high};
    }

    // Every file of the folder, as "data/..." paths.
    static std::set<std::string> FilesInDataFolder()
    {
        std::set<std::string> files;
        // The real folder is walked rather than the link, and each path is rebuilt as "data/" plus
        // its relative path with forward slashes, so it compares equal to the entries in mUsed.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(VELLMARA_DATA_FOLDER)) {
            if (entry.is_regular_file()) {
                files.insert("data/" + std::filesystem::relative(entry.path(), VELLMARA_DATA_FOLDER).generic_string());
            }
        }
        return files;
    }

    // Paths recorded by Load and its helpers; compared with the folder's contents at the end of
    // EveryFileLoadsCleanAndIsUsed.
    std::set<std::string> mUsed;
};

TEST_F(DataSetTest, EveryFileLoadsCleanAndIsUsed)
{
    OpenWithTarget();
    // Events can only play while the audio thread runs; it is stopped before the log is read.
    Grellwick::Audio::theAudioManager.StartAudioThread();
    LogCapture log("data_log.txt", "gwInternal");
    {
        // Cleared after each file, so any report is attributed to the file that caused it; gtest
        // builds the failure message only on failure, so front() is only reached when a message
        // exists.
        ErrorRecorder errors;
        for (const DataFile& file : kDataFiles) {
            // Adds the file's path to every failure raised while it loads.
            SCOPED_TRACE(file.path);
            Load(file);
            EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
            errors.Clear();
        }
    }
    Grellwick::Audio::theAudioManager.StopAudioThread();
    const std::string logged = log.Contents();
    // Any line containing "Warning" written to the captured log during loading fails the test.
    EXPECT_EQ(logged.find("Warning"), std::string::npos) << logged;

    std::vector<std::string> unused;
    // set_difference needs sorted input, which std::set provides; this finds files in the folder
    // that nothing named.
    std::ranges::set_difference(FilesInDataFolder(), mUsed, std::back_inserter(unused));
    EXPECT_TRUE(unused.empty()) << "not named by the game or its data: " << unused.front();
    std::vector<std::string> missing;
    // The reverse: files named by the game or its data that the folder does not hold.
    std::ranges::set_difference(mUsed, FilesInDataFolder(), std::back_inserter(missing));
    EXPECT_TRUE(missing.empty()) << "missing: " << missing.front();
}

TEST_F(DataSetTest, SpriteSheetsHoldEveryFrameTheClientAsksFor)
{
    OpenWithTarget();
    ASSERT_TRUE(Grellwick::Graphics::SpriteManager::LoadSpriteSheetFromFile("hud_sheet", "data/interface/heads_up_display.json"));
    const Grellwick::Graphics::SpriteSheet* sheet = Grellwick::Graphics::SpriteManager::GetSpriteSheet("hud_sheet");
    ASSERT_NE(sheet, nullptr);
    // Five prefixes with nine pieces each, numbered 0 to 8, give 45 frames such as
    // "nine_slice_flat8".
    for (const std::string& prefix : kHudNineSlices) {
        for (int piece = 0; piece < 9; ++piece) {
            EXPECT_TRUE(sheet->HasSpriteFrame(prefix + std::to_string(piece))) << prefix << piece;
        }
    }
}

TEST_F(DataSetTest, TachometerNeedleTurnsAboutItsHub)
{
    // The game places the needle's origin at (14.5, 225.5) in image pixels:
    // the middle of a 29-pixel-wide needle whose hub is there.
    OpenWithTarget();
    const auto needle = theTextureManager.CreateTextureFromFile("data/interface/basic_tachometer_needle.png", false);
    // A width of 29 puts x = 14.5 exactly halfway across.
    EXPECT_EQ(theTextureManager.GetTextureWidth(needle), 29);
    // A height above 226 keeps the hub's pixel row 225 inside the image.
    EXPECT_GT(theTextureManager.GetTextureHeight(needle), 226);
}

} // namespace
