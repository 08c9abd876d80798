// The game's data folder as the build makes it: every file loads through the
// system's own loaders with no report and no warning, nothing in the folder
// goes unused, and the sprite sheets hold every frame the client asks for.
#include "tests/grellwick/gl/graphics_2d_fixture.h"

#include "grellwick/audio/gw_audio_manager.h"
#include "grellwick/core/gw_json_file.h"
#include "grellwick/development/gw_runtime_configuration.h"
#include "grellwick/graphics/gw_sprite_manager.h"
#include "grellwick/graphics/gw_texture_manager.h"
#include "kel/core/kel_mesh_data.h"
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

enum class Loader { SpriteSheet, AudioEventTable, Material, Mesh, CreatureMesh, Texture, RuntimeConfiguration };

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
};

// The events the race plays from the table "audio_events".
const std::vector<std::string> kAudioEvents = {"engine_1", "engine_2", "engine_3", "start_countdown", "music", "start",
                                               "crash"};

// The nine-slice prefixes the widget kit builds its boxes from.
const std::vector<std::string> kHudNineSlices = {"nine_slice_round", "nine_slice_round_outline", "nine_slice_square",
                                                 "nine_slice_square_outline", "nine_slice_flat"};

const std::set<std::string> kMaterialKeys = {"tint_color", "albedo_map", "metalness", "metalness_map", "roughness",
    "roughness_map", "normal_map", "transparent", "double_sided", "vertex_shader", "fragment_shader"};

class DataSetTest : public VellmaraTest::Gl2dTest {
protected:
    void SetUp() override
    {
        Gl2dTest::SetUp();
        // The game reads "data/..." from its working folder.
        std::filesystem::create_directory_symlink(VELLMARA_DATA_FOLDER, "data");
    }

    void TearDown() override
    {
        std::filesystem::remove("data");
        Gl2dTest::TearDown();
    }

    void Load(const DataFile& file)
    {
        switch (file.loader) {
        case Loader::SpriteSheet:
            EXPECT_TRUE(Grellwick::Graphics::SpriteManager::LoadSpriteSheetFromFile(file.path, file.path));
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
        }
        mUsed.insert(file.path);
    }

    // Loads the table as the game does and plays each event the race uses.
    void LoadAudioEvents(const std::string& path)
    {
        using Grellwick::Audio::theAudioManager;
        ASSERT_TRUE(theAudioManager.LoadEventTable("audio_events", path));
        for (const std::string& event : kAudioEvents) {
            Grellwick::Audio::AudioHandle sound = theAudioManager.PlayEvent("audio_events", event);
            EXPECT_NE(sound.GetChannel(), 0u) << event;
            sound.Stop();
        }
        theAudioManager.UnloadEventTable("audio_events");
        const DynamicStructure table = Grellwick::Core::LoadJsonFile(path);
        const std::string root = table.GetMember("root_path").AsString();
        for (const DynamicStructure& event : table.GetMember("audio_events").AsArray()) {
            const DynamicStructure& source = event.GetMember("source");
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
        const std::pair<const char*, Grellwick::Graphics::TextureHandle> maps[] = {
            {"albedo_map", material.albedoTexture}, {"metalness_map", material.metalnessTexture},
            {"roughness_map", material.roughnessTexture}, {"normal_map", material.normalTexture}};
        const DynamicStructure file = Grellwick::Core::LoadJsonFile(path);
        for (const auto& [key, texture] : maps) {
            const std::string image = file.GetMember(key).AsStringWithDefault("");
            if (!image.empty()) {
                EXPECT_TRUE(texture.IsValid()) << path << " " << key;
                mUsed.insert(image);
            }
        }
        for (auto member = file.StructureBegin(); member != file.StructureEnd(); ++member) {
            EXPECT_TRUE(kMaterialKeys.count(member->first)) << path << " has the unknown key " << member->first;
        }
    }

    // A mesh stands on y = 0 with its triangles wound as its normals say;
    // a creature's mesh is creature-sized.
    static void CheckMesh(const std::string& path, bool creature)
    {
        const std::unique_ptr<Kelvane::Core::MeshData> mesh = Kelvane::Core::MeshData::LoadFromFile(path);
        ASSERT_NE(mesh, nullptr) << path;
        const auto& vertices = mesh->GetVertices();
        const auto& indices = mesh->GetIndices();
        ASSERT_FALSE(indices.empty());
        ASSERT_EQ(indices.size() % 3, 0u);
        for (size_t first = 0; first < indices.size(); first += 3) {
            for (size_t corner = 0; corner < 3; ++corner) {
                ASSERT_LT(indices[first + corner], vertices.size()) << path;
            }
            const auto& a = vertices[indices[first]].position;
            const auto& b = vertices[indices[first + 1]].position;
            const auto& c = vertices[indices[first + 2]].position;
            const Grellwick::Math::Vector3 winding = Grellwick::Math::CrossProductCopy(c - a, b - a);
            EXPECT_GT(Grellwick::Math::DotProduct(winding, vertices[indices[first]].normal), 0.0f)
                << path << " triangle " << first / 3;
        }
        float low[3] = {1e9f, 1e9f, 1e9f};
        float high[3] = {-1e9f, -1e9f, -1e9f};
        for (const auto& vertex : vertices) {
            const float position[3] = {vertex.position.x, vertex.position.y, vertex.position.z};
            for (int axis = 0; axis < 3; ++axis) {
                low[axis] = std::min(low[axis], position[axis]);
                high[axis] = std::max(high[axis], position[axis]);
            }
        }
        EXPECT_NEAR(low[1], 0.0f, 0.001f) << path;
        const float length = high[2] - low[2];
        if (creature) {
            EXPECT_GT(length, 0.25f) << path;
            EXPECT_LT(length, 0.6f) << path;
            EXPECT_LT(high[0] - low[0], length) << path << " is longer across than along -Z";
        }
        else {
            EXPECT_GT(high[1], 1.2f) << path << " is too small for a spectator";
            EXPECT_LT(high[1], 2.2f) << path;
        }
    }

    // Every file of the folder, as "data/..." paths.
    static std::set<std::string> FilesInDataFolder()
    {
        std::set<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(VELLMARA_DATA_FOLDER)) {
            if (entry.is_regular_file()) {
                files.insert("data/" + std::filesystem::relative(entry.path(), VELLMARA_DATA_FOLDER).generic_string());
            }
        }
        return files;
    }

    std::set<std::string> mUsed;
};

TEST_F(DataSetTest, EveryFileLoadsCleanAndIsUsed)
{
    OpenWithTarget();
    Grellwick::Audio::theAudioManager.StartAudioThread();
    LogCapture log("data_log.txt", "gwInternal");
    {
        ErrorRecorder errors;
        for (const DataFile& file : kDataFiles) {
            SCOPED_TRACE(file.path);
            Load(file);
            EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
            errors.Clear();
        }
    }
    Grellwick::Audio::theAudioManager.StopAudioThread();
    const std::string logged = log.Contents();
    EXPECT_EQ(logged.find("Warning"), std::string::npos) << logged;

    std::vector<std::string> unused;
    std::ranges::set_difference(FilesInDataFolder(), mUsed, std::back_inserter(unused));
    EXPECT_TRUE(unused.empty()) << "not named by the game or its data: " << unused.front();
    std::vector<std::string> missing;
    std::ranges::set_difference(mUsed, FilesInDataFolder(), std::back_inserter(missing));
    EXPECT_TRUE(missing.empty()) << "missing: " << missing.front();
}

TEST_F(DataSetTest, SpriteSheetsHoldEveryFrameTheClientAsksFor)
{
    OpenWithTarget();
    ASSERT_TRUE(Grellwick::Graphics::SpriteManager::LoadSpriteSheetFromFile("hud_sheet", "data/interface/heads_up_display.json"));
    const Grellwick::Graphics::SpriteSheet* sheet = Grellwick::Graphics::SpriteManager::GetSpriteSheet("hud_sheet");
    ASSERT_NE(sheet, nullptr);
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
    EXPECT_EQ(theTextureManager.GetTextureWidth(needle), 29);
    EXPECT_GT(theTextureManager.GetTextureHeight(needle), 226);
}

} // namespace
