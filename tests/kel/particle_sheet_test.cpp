// Particle sheet files, good and bad, read without a graphics context: the
// tables and names a sheet must have, the values a particle reads, hostile
// values clamped and reported, and sheets read again when their files change.
#include "kel/graphics/kel_particle_manager.h"

#include "grellwick/core/gw_json_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

using namespace Kelvane::Graphics;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::WriteWholeFile;

namespace {

// A triangle in the engine's text mesh form.
constexpr const char* kMeshFile = "particle.msh";
// The header declares 3 vertices and 1 triangle, matching the three vertex rows and the single
// index row.
constexpr const char* kMesh = "MSHA 1 3 1\n"
                              "0 0 0  0 0 1  1 1 1 1  0 0\n"
                              "1 0 0  0 0 1  1 1 1 1  1 0\n"
                              "0 1 0  0 0 1  1 1 1 1  0 1\n"
                              "0 1 2\n";

// One particle kind "puff" of the mesh file, with the given keys, and an emitter of it.
std::string SheetWithPuff(const std::string& puffKeys, const std::string& emitterKeys = R"("life_time": 100)")
{
    // The comma is added only when there are particle keys, so an empty puffKeys still gives valid
    // JSON. emitterKeys always follows a comma and must not be empty. For example,
    // SheetWithPuff("") gives an emitter "burst" of ["puff"] with "life_time": 100.
    return R"({"particles": [{"name": "puff", "mesh": "particle.msh")" + std::string(puffKeys.empty() ? "" : ", ") +
        puffKeys + R"(}], "emitters": [{"name": "burst", "particles": ["puff"], )" + emitterKeys + "}]}";
}

// Each test gets a fresh manager, and sheets loaded earlier in the same test stay in it.
class ParticleSheetTest : public testing::Test {
protected:
    // Every sheet names "particle.msh" as its mesh, so the file must exist before any load.
    void SetUp() override { WriteWholeFile(kMeshFile, kMesh); }

    // The sheet as a file read by a manager of the test's own.
    bool Load(const std::string& contents, const std::string& name = "sheet", const std::string& path = "sheet.json")
    {
        // Each call overwrites the same path, so only the latest contents are read.
        WriteWholeFile(path, contents);
        return mManager.LoadParticleSheet(name, path);
    }

    // These dereference GetSheet and use at(), so they are only valid after "sheet" has loaded and
    // holds "puff" and "burst".
    const ParticleDefinition& Puff() const { return mManager.GetSheet("sheet")->definitions.at("puff"); }
    const ParticleEmitterDefinition& Burst() const { return mManager.GetSheet("sheet")->emitters.at("burst"); }

    // Shared by every Load in one test, so a second load under a name already taken is refused.
    ParticleManager mManager;
};

using FloatRange = ParticleRange<float>;
using TimeRange = ParticleRange<uint32>;

} // namespace

TEST_F(ParticleSheetTest, AParticleReadsItsKeysOverTheDefaults)
{
    ErrorRecorder errors;
    // With no particle keys, every value below is a default.
    ASSERT_TRUE(Load(SheetWithPuff("")));
    EXPECT_EQ(Puff().scale, (FloatRange{1.0f, 1.0f}));
    EXPECT_EQ(Puff().drag, (FloatRange{0.0f, 0.0f}));
    EXPECT_EQ(Puff().lifeTime, (TimeRange{500, 500}));
    EXPECT_EQ(Puff().fadeIn, (TimeRange{0, 0}));
    EXPECT_TRUE(Puff().globalAcceleration);
    EXPECT_EQ(Puff().color.GetColorARGB(), 0xFFFFFFFFu);
    EXPECT_TRUE(Puff().mesh.GetMeshHandle().IsValid());
    EXPECT_EQ(Burst().spawnCount, 1);

    // A separate manager is used because mManager already holds a sheet named "sheet".
    ParticleManager other;
    // A plain key sets both ends of a range and a min_ or max_ key sets one end. Here "speed": 3
    // with "min_speed": 1 gives 1 to 3, and "max_drag": 0.5 gives 0 to 0.5. "launch_spread": 45
    // gives -45 to 45. "acceleration_y" sets y on both vectors, and "max_acceleration_x" sets only
    // the maximum's x.
    WriteWholeFile("full.json", SheetWithPuff(R"("scale": 2, "speed": 3, "min_speed": 1, "max_drag": 0.5,
        "launch_spread": 45, "acceleration_y": -9.5, "max_acceleration_x": 2, "life_time": 1000,
        "min_fade_in": 100, "max_fade_in": 200, "fade_out": 300, "global_acceleration": false, "color": "0x80FF0000")",
        R"("life_time": 2000, "spawn_rate": 250, "spawn_count": 4)"));
    ASSERT_TRUE(other.LoadParticleSheet("sheet", "full.json"));
    const ParticleDefinition& full = other.GetSheet("sheet")->definitions.at("puff");
    EXPECT_EQ(full.scale, (FloatRange{2.0f, 2.0f}));
    EXPECT_EQ(full.speed, (FloatRange{1.0f, 3.0f}));
    EXPECT_EQ(full.drag, (FloatRange{0.0f, 0.5f}));
    EXPECT_EQ(full.launchSpread, (FloatRange{-45.0f, 45.0f}));
    EXPECT_EQ(full.accelerationMin, (Grellwick::Math::Vector3{0.0f, -9.5f, 0.0f}));
    EXPECT_EQ(full.accelerationMax, (Grellwick::Math::Vector3{2.0f, -9.5f, 0.0f}));
    EXPECT_EQ(full.lifeTime, (TimeRange{1000, 1000}));
    EXPECT_EQ(full.fadeIn, (TimeRange{100, 200}));
    EXPECT_EQ(full.fadeOut, (TimeRange{300, 300}));
    EXPECT_FALSE(full.globalAcceleration);
    EXPECT_EQ(full.color.GetColorARGB(), 0x80FF0000u);
    const ParticleEmitterDefinition& emitter = other.GetSheet("sheet")->emitters.at("burst");
    EXPECT_EQ(emitter.lifeTime, 2000u);
    EXPECT_EQ(emitter.spawnRate, 250u);
    EXPECT_EQ(emitter.spawnCount, 4);
    ASSERT_EQ(emitter.particles.size(), 1u);
    // The emitter has one particle kind and ends up with that kind's mesh handle.
    EXPECT_EQ(emitter.mesh.GetMeshHandle(), full.mesh.GetMeshHandle());
    // Messages().front() is evaluated only if the expectation fails, which is when there is at
    // least one message.
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(ParticleSheetTest, NamedMeshesAreSharedByTheirParticles)
{
    ErrorRecorder errors;
    // The particle_meshes table names a mesh "tri", and both particles refer to it by that name
    // instead of by a path.
    ASSERT_TRUE(Load(R"({"particle_meshes": [{"name": "tri", "source": "particle.msh"}],
        "particles": [{"name": "a", "mesh": "tri"}, {"name": "b", "mesh": "tri"}],
        "emitters": [{"name": "both", "particles": ["b", "a", "b"]}]})"));
    const ParticleSheet& sheet = *mManager.GetSheet("sheet");
    EXPECT_TRUE(sheet.definitions.at("a").mesh.GetMeshHandle().IsValid());
    EXPECT_EQ(sheet.definitions.at("a").mesh.GetMeshHandle(), sheet.definitions.at("b").mesh.GetMeshHandle());
    // Repeated names in an emitter's list are kept, so its three entries stay three.
    EXPECT_EQ(sheet.emitters.at("both").particles.size(), 3u);
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(ParticleSheetTest, ABrokenSheetIsRefusedWithWhatWasWrong)
{
    struct Case {
        const char* contents;
        const char* report;
    };
    // Each case pairs sheet contents with a fragment of the report it must produce. Truncated JSON
    // gets the same report as a non-object. An empty particles array counts as missing, and so
    // does an emitters object that is not an array.
    const Case cases[] = {
        {"[1, 2]", "Expected particle sheet data to be a structure of information.  Sheet: sheet.json"},
        {"{", "Expected particle sheet data to be a structure of information."},
        {R"({"particle_meshes": 3, "particles": [{"name": "a"}], "emitters": [1]})", "particle_meshes"},
        {R"({"emitters": [{"name": "e"}]})", "Expected particle sheet to have an array named: particles."},
        {R"({"particles": [], "emitters": [{"name": "e"}]})",
            "Expected particle sheet to have an array named: particles."},
        {R"({"particles": [{"name": "a", "mesh": "particle.msh"}], "emitters": {"name": "e"}})",
            "Expected particle sheet to have an array named: emitters."},
        {R"({"particle_meshes": [{"source": "particle.msh"}], "particles": [1], "emitters": [1]})",
            "Expected particle_mesh to have a member: \"name\""},
        {R"({"particle_meshes": [{"name": "m"}], "particles": [1], "emitters": [1]})",
            "Expected particle_mesh to have a member: \"source\""},
        {R"({"particle_meshes": [{"name": "m", "source": "missing.msh"}], "particles": [1], "emitters": [1]})",
            "Expected to load particle_mesh from file \"missing.msh\"."},
        {R"({"particles": [{"mesh": "particle.msh"}], "emitters": [1]})",
            "Expected particle to have a string member: \"name\""},
        {R"({"particles": [{"name": "a", "mesh": "particle.msh"}, {"name": "a", "mesh": "particle.msh"}],
            "emitters": [1]})",
            "Expected not to find a particle with name \"a\" already loaded on the sheet: \"sheet.json\"."},
        {R"({"particles": [{"name": "a", "mesh": {"source": "particle.msh"}}], "emitters": [1]})",
            "Expected particle \"a\" to have a string or structure member: \"mesh\""},
        {R"({"particles": [{"name": "a", "mesh": "nothing"}], "emitters": [1]})",
            "Expected to load particle_mesh from file or find mesh named: \"nothing\"."},
        {R"({"particles": [{"name": "a", "mesh": "particle.msh"}], "emitters": [{"particles": ["a"]}]})",
            "Expected emitter to have a member: \"name\""},
        {R"({"particles": [{"name": "a", "mesh": "particle.msh"}],
            "emitters": [{"name": "e", "particles": ["a"]}, {"name": "e", "particles": ["a"]}]})",
            "Expected not to find a emitter with name \"e\" already loaded on the sheet: \"sheet.json\"."},
        {R"({"particles": [{"name": "a", "mesh": "particle.msh"}], "emitters": [{"name": "e", "particles": []}]})",
            "Expected emitter object \"e\" to have an array named: particles with at least one particle."},
        {R"({"particles": [{"name": "a", "mesh": "particle.msh"}], "emitters": [{"name": "e", "particles": "a"}]})",
            "Expected emitter object \"e\" to have an array named: particles with at least one particle."},
        {R"({"particles": [{"name": "a", "mesh": "particle.msh"}],
            "emitters": [{"name": "e", "particles": ["a", "b"]}]})",
            "Expected to find definition in particles table for particle named: \"b\" in emitter \"e\"."},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.contents);
        ErrorRecorder errors;
        // All cases go through mManager under the same name; this works only because a refused
        // sheet is not stored.
        EXPECT_FALSE(Load(item.contents));
        // On failure, the latest report is printed to show what was said instead.
        EXPECT_TRUE(errors.Contains(item.report)) << (errors.Empty() ? "no report" : errors.Messages().back());
        // A failed load leaves nothing under the name, so the next case can load as "sheet" again.
        EXPECT_EQ(mManager.GetSheet("sheet"), nullptr);
    }
}

TEST_F(ParticleSheetTest, HostileValuesAreReportedAndClampedIntoRange)
{
    struct Case {
        const char* puffKeys;
        const char* emitterKeys;
        const char* report;
    };
    // Each case puts one bad value on the particle or the emitter. The particle cases keep the
    // emitter's life_time at 1, and the fade_in report quotes the 0 to 5000 limit.
    const Case cases[] = {
        {R"("fade_in": 6000)", R"("life_time": 1)",
            "gwDataError: \"fade_in\" is out of range for particle \"puff\" on sheet \"sheet.json\". (Expected: 0 <= "
            "_value(6000)_ <= 5000"},
        {R"("life_time": 100000000000)", R"("life_time": 1)", "\"life_time\" is out of range for particle \"puff\""},
        {R"("max_fade_out": -5)", R"("life_time": 1)", "\"max_fade_out\" is out of range for particle \"puff\""},
        {R"("color": "Chartreuse")", R"("life_time": 1)", "Chartreuse"},
        {"", R"("life_time": 70000, "spawn_rate": 1)", "\"life_time\" is out of range for emitter \"burst\""},
        {"", R"("spawn_rate": -1)", "\"spawn_rate\" is out of range for emitter \"burst\""},
        {"", R"("spawn_count": 0)", "\"spawn_count\" is out of range for emitter \"burst\""},
        {"", R"("spawn_count": 300)", "\"spawn_count\" is out of range for emitter \"burst\""},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.puffKeys + std::string(" / ") + item.emitterKeys);
        ParticleManager manager;
        WriteWholeFile("sheet.json", SheetWithPuff(item.puffKeys, item.emitterKeys));
        ErrorRecorder errors;
        // Out-of-range values are reported, but the load still succeeds with clamped values.
        ASSERT_TRUE(manager.LoadParticleSheet("sheet", "sheet.json"));
        EXPECT_TRUE(errors.Contains(item.report)) << (errors.Empty() ? "no report" : errors.Messages().front());
        const ParticleDefinition& puff = manager.GetSheet("sheet")->definitions.at("puff");
        const ParticleEmitterDefinition& burst = manager.GetSheet("sheet")->emitters.at("burst");
        // These bounds are checked for every case, including the ones whose bad key is elsewhere.
        EXPECT_LE(puff.fadeIn.maximum, kMaximumParticleFadeTime);
        EXPECT_LE(puff.fadeOut.maximum, kMaximumParticleFadeTime);
        EXPECT_LE(puff.lifeTime.maximum, kMaximumParticleLifeTime);
        EXPECT_TRUE(std::isfinite(puff.scale.minimum) && std::isfinite(puff.scale.maximum));
        // An unrecognised colour name is reported, and the default white is kept.
        EXPECT_EQ(puff.color.GetColorARGB(), 0xFFFFFFFFu);
        EXPECT_LE(burst.lifeTime, kMaximumEmitterTime);
        EXPECT_LE(burst.spawnRate, kMaximumEmitterTime);
        EXPECT_GE(burst.spawnCount, 1);
    }
    {
        // A number beyond the float range reads as the largest float: the scale stays finite.
        ParticleManager manager;
        WriteWholeFile("sheet.json", SheetWithPuff(R"("scale": 1e39)", R"("life_time": 1)"));
        ASSERT_TRUE(manager.LoadParticleSheet("sheet", "sheet.json"));
        const ParticleDefinition& puff = manager.GetSheet("sheet")->definitions.at("puff");
        EXPECT_TRUE(std::isfinite(puff.scale.minimum) && std::isfinite(puff.scale.maximum));
    }
    // The nearest value in range is taken.
    ParticleManager manager;
    // All three particle keys and the spawn count are out of range at once.
    WriteWholeFile("sheet.json", SheetWithPuff(R"("fade_in": 6000, "max_fade_out": -5, "launch_spread": 200)",
        R"("spawn_count": 300)"));
    ErrorRecorder errors;
    ASSERT_TRUE(manager.LoadParticleSheet("sheet", "sheet.json"));
    const ParticleDefinition& puff = manager.GetSheet("sheet")->definitions.at("puff");
    // 6000 is brought down to the 5000 limit, and the negative fade-out maximum is raised to 0,
    // which takes both ends to 0.
    EXPECT_EQ(puff.fadeIn, (TimeRange{5000, 5000}));
    EXPECT_EQ(puff.fadeOut, (TimeRange{0, 0}));
    EXPECT_EQ(puff.launchSpread, (FloatRange{0.0f, 0.0f}));
    // 300 is brought down to 255, the largest spawn count accepted.
    EXPECT_EQ(manager.GetSheet("sheet")->emitters.at("burst").spawnCount, 255);
}

TEST_F(ParticleSheetTest, ANameIsLoadedOnceAndAFileKeepsItsFirstName)
{
    ASSERT_TRUE(Load(SheetWithPuff(R"("scale": 2)"), "first"));
    // The same file may be loaded under a second name, and each name gets its own sheet.
    ASSERT_TRUE(mManager.LoadParticleSheet("second", "sheet.json"));
    {
        ErrorRecorder errors;
        // The name check comes first, so reusing a name is refused even for a file that loads.
        EXPECT_FALSE(mManager.LoadParticleSheet("first", "sheet.json"));
        EXPECT_TRUE(
            errors.Contains("kelError: Expected not to find a particle sheet with name \"first\" already loaded."));
    }

    // A changed file is read again into the sheet it was first loaded as.
    const auto stamp = std::filesystem::last_write_time("sheet.json");
    WriteWholeFile("sheet.json", SheetWithPuff(R"("scale": 3)"));
    // The stamp is pushed a second past the old one, so the reload sees a change however quickly
    // the test runs.
    std::filesystem::last_write_time("sheet.json", stamp + std::chrono::seconds(1));
    ErrorRecorder errors;
    mManager.ReloadModifiedSheets();
    EXPECT_EQ(mManager.GetSheet("first")->definitions.at("puff").scale, (FloatRange{3.0f, 3.0f}));
    // The second sheet still holds scale 2, so the reload went only to the name the file was first
    // loaded under.
    EXPECT_EQ(mManager.GetSheet("second")->definitions.at("puff").scale, (FloatRange{2.0f, 2.0f}));

    // A file broken while it is edited leaves the sheet as it was, quietly.
    int edit = 2;
    // One edit is truncated JSON, and the other is a complete sheet whose particle lacks a mesh.
    for (const char* broken : {"{\"particles\": [", R"({"particles": [{"name": "puff"}], "emitters": [1]})"}) {
        WriteWholeFile("sheet.json", broken);
        // Each edit gets a later stamp than the one before, so every one is seen as a change.
        std::filesystem::last_write_time("sheet.json", stamp + std::chrono::seconds(edit++));
        mManager.ReloadModifiedSheets();
        EXPECT_EQ(mManager.GetSheet("first")->definitions.at("puff").scale, (FloatRange{3.0f, 3.0f}));
    }
    // The recorder has been live since before the first reload, so neither the good reload nor the
    // broken ones reported anything.
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
    // Reporting is back on after the reload.
    EXPECT_FALSE(Load("[1]", "third", "third.json"));
    // Exactly one report is counted, so a fresh load of bad data is heard once and nothing held
    // back during the reloads turns up late.
    EXPECT_EQ(errors.Count(), 1u);
}
