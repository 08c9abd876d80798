// Material files read into the material table, good and bad, without a
// graphics context (texture maps are covered by the GL tests).
#include "kel/graphics/kel_material.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace Kelvane::Graphics;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::WriteWholeFile;

namespace {

// The values a material keeps when no key overrides them: opaque white tint, metalness, roughness
// and normal strength at 1, not transparent or double-sided, and no shader or textures.
void ExpectDefaultMaterial(const MaterialData& material)
{
    EXPECT_EQ(material.tintColor.GetColorARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(material.metalness, 1.0f);
    EXPECT_EQ(material.roughness, 1.0f);
    EXPECT_EQ(material.normalStrength, 1.0f);
    EXPECT_FALSE(material.transparent);
    EXPECT_FALSE(material.doubleSided);
    EXPECT_FALSE(material.shader.IsValid());
    EXPECT_FALSE(material.albedoTexture.IsValid());
    EXPECT_FALSE(material.normalTexture.IsValid());
}

} // namespace

TEST(Material, HandlesOutsideTheTableReadAsTheDefaultMaterial)
{
    // Both an empty handle and an index far past the table read back the default material instead
    // of failing.
    ExpectDefaultMaterial(GetMaterialData(MaterialHandle()));
    ExpectDefaultMaterial(GetMaterialData(MaterialHandle(1000000)));
}

TEST(Material, ReadsTheKeysItKnowsAndIgnoresTheRest)
{
    struct Case {
        const char* file;
        const char* contents;
        uint32 tint;
        float metalness;
        float roughness;
        bool transparent;
        bool doubleSided;
    };
    // full.mat carries unknown keys (shininess and a nested albedo object) that must be skipped.
    // named.mat uses a colour name. integers.mat shows an integer roughness and 1 for transparent
    // being accepted. only_vertex_shader.mat names just one of the two shaders.
    const Case cases[] = {
        {"full.mat",
            R"({"tint_color": "0xFF336699", "metalness": 0.25, "roughness": 0.5, "transparent": true,
                "double_sided": true, "shininess": 3, "albedo": {"nested": [1, 2]}})",
            0xFF336699, 0.25f, 0.5f, true, true},
        {"named.mat", R"({"tint_color": "Red", "metalness": 0})", 0xFFFF0000, 0.0f, 1.0f, false, false},
        {"integers.mat", R"({"roughness": 2, "transparent": 1})", 0xFFFFFFFF, 1.0f, 2.0f, true, false},
        {"only_vertex_shader.mat", R"({"vertex_shader": "only.vert"})", 0xFFFFFFFF, 1.0f, 1.0f, false, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.file);
        WriteWholeFile(item.file, item.contents);
        ErrorRecorder errors;
        const MaterialHandle handle = LoadMaterial(item.file);
        ASSERT_TRUE(handle.IsValid());
        EXPECT_TRUE(errors.Empty());
        const MaterialData& material = GetMaterialData(handle);
        EXPECT_EQ(material.tintColor.GetColorARGB(), item.tint);
        EXPECT_EQ(material.metalness, item.metalness);
        EXPECT_EQ(material.roughness, item.roughness);
        EXPECT_EQ(material.IsTransparent(), item.transparent);
        EXPECT_EQ(material.IsDoubleSided(), item.doubleSided);
        // None of the cases names both shaders, so none gets a shader, not even the one with a
        // vertex shader.
        EXPECT_FALSE(material.GetShader().IsValid());
    }
}

TEST(Material, AnEmptyObjectLoadsAsTheDefaultMaterialWithoutAReport)
{
    // Whitespace around an empty object is accepted, and every field keeps its default.
    WriteWholeFile("empty_object.mat", " { } ");
    ErrorRecorder errors;
    const MaterialHandle handle = LoadMaterial("empty_object.mat");
    EXPECT_TRUE(handle.IsValid());
    EXPECT_TRUE(errors.Empty());
    ExpectDefaultMaterial(GetMaterialData(handle));
}

TEST(Material, FilesThatAreNoJsonObjectAreRefusedWithTheirName)
{
    WriteWholeFile("empty_array.mat", "[]");
    WriteWholeFile("null.mat", "null");
    WriteWholeFile("array.mat", "[1, 2]");
    WriteWholeFile("text.mat", "\"glass\"");
    WriteWholeFile("broken.mat", "{\"transparent\": tr");
    // The length 4 is given so that the leading NUL byte stays in the string instead of ending it.
    WriteWholeFile("binary.mat", std::string("\x00\xFF\xFE{", 4));
    // A missing file is refused with the same message, including the file name, as the malformed
    // ones.
    for (const char* file :
        {"empty_array.mat", "null.mat", "array.mat", "text.mat", "broken.mat", "binary.mat", "missing.mat"}) {
        SCOPED_TRACE(file);
        ErrorRecorder errors;
        EXPECT_FALSE(LoadMaterial(file).IsValid());
        EXPECT_TRUE(errors.Contains(std::string("kelDataError: Failed to load material file: \"") + file + "\"."));
    }
}

TEST(Material, AnUnknownTintNameIsReportedAndLeavesWhite)
{
    WriteWholeFile("chartreuse.mat", R"({"tint_color": "Chartreuse", "roughness": 0.5})");
    ErrorRecorder errors;
    const MaterialHandle handle = LoadMaterial("chartreuse.mat");
    // The unknown colour name is reported, the tint stays white, and the roughness key after it is
    // still read.
    EXPECT_FALSE(errors.Empty());
    EXPECT_EQ(GetMaterialData(handle).tintColor.GetColorARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(GetMaterialData(handle).roughness, 0.5f);
}

TEST(Material, ReadingAFileAgainOverwritesItsEntryInPlace)
{
    WriteWholeFile("window.mat", R"({"transparent": true})");
    const MaterialHandle first = LoadMaterial("window.mat");
    WriteWholeFile("window.mat", R"({"roughness": 0.25})");
    // Reading the same name again returns the same handle. The new contents replace the whole
    // entry rather than merging, so transparent from the first read is gone.
    EXPECT_EQ(LoadMaterial("window.mat"), first);
    EXPECT_FALSE(GetMaterialData(first).IsTransparent());
    EXPECT_EQ(GetMaterialData(first).roughness, 0.25f);

    // An edited file is read again by the reload; a file that breaks on the
    // way is reported and its entry stays as it was.
    ReloadChangedMaterials();
    // The write time is set explicitly one second past the current stamp, so the edit counts as a
    // change regardless of how quickly it follows the earlier write.
    const auto stamp = std::filesystem::last_write_time("window.mat");
    WriteWholeFile("window.mat", R"({"metalness": 0.75})");
    std::filesystem::last_write_time("window.mat", stamp + std::chrono::seconds(1));
    ReloadChangedMaterials();
    EXPECT_EQ(GetMaterialData(first).metalness, 0.75f);
    // Roughness falls back to 1 because the reload replaces the entry as a whole, just as a second
    // LoadMaterial does.
    EXPECT_EQ(GetMaterialData(first).roughness, 1.0f);

    WriteWholeFile("window.mat", "{");
    // Two seconds keeps this stamp newer than the one set at 539.
    std::filesystem::last_write_time("window.mat", stamp + std::chrono::seconds(2));
    ErrorRecorder errors;
    ReloadChangedMaterials();
    EXPECT_TRUE(errors.Contains("Failed to load material file: \"window.mat\""));
    // The broken reload is reported and the entry keeps the 0.75 metalness from the last good
    // read.
    EXPECT_EQ(GetMaterialData(first).metalness, 0.75f);
}
