// Materials with texture maps: drawing an albedo map, the mipmap rule of
// foliage, the fallback textures, and maps let go when a file is read again.
#include "program_values.h"
#include "scene_fixture.h"

#include "grellwick/graphics/gw_texture_manager.h"
#include "kel/graphics/kel_internal_shaders.h"
#include "kel/graphics/kel_material.h"

#include <filesystem>

using namespace Kelvane::Graphics;
using Grellwick::Graphics::theTextureManager;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::Pixel;
using VellmaraTest::WriteWholeFile;

namespace {

// An uncompressed 32-bit TGA image, one row, stored top row first; colours
// are 0xAARRGGBB.
void WriteTgaRow(const std::string& path, const std::vector<uint32>& colors)
{
    // The 18-byte TGA header, all zero except the fields set below; no id field and no colour map.
    std::string bytes(18, '\0');
    // Image type 2: uncompressed true colour.
    bytes[2] = 2;
    // Only the low byte of the width is set and the high byte stays 0, so a row must have fewer
    // than 256 colours.
    bytes[12] = static_cast<char>(colors.size());
    bytes[14] = 1;
    bytes[16] = 32;
    // Descriptor bits: 8 alpha bits per pixel and the top-left origin flag.
    bytes[17] = 0x28;
    for (const uint32 color : colors) {
        // The lowest byte goes first, so 0xAARRGGBB lands as blue, green, red, alpha, TGA's pixel
        // order.
        for (const int shift : {0, 8, 16, 24}) {
            bytes.push_back(static_cast<char>((color >> shift) & 0xFF));
        }
    }
    WriteWholeFile(path, bytes);
}

GLint MinificationFilter(Grellwick::Graphics::TextureHandle texture)
{
    GLint filter = 0;
    // Binds on the active unit and unbinds afterwards, leaving that unit with no 2D texture.
    glBindTexture(GL_TEXTURE_2D, theTextureManager.GetOpenGLTexture(texture));
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    glBindTexture(GL_TEXTURE_2D, 0);
    return filter;
}

GLuint TextureOnUnit(int unit)
{
    GLint texture = 0;
    // Returns to unit 0 afterwards, whichever unit was active before.
    glActiveTexture(GL_TEXTURE0 + unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glActiveTexture(GL_TEXTURE0);
    return static_cast<GLuint>(texture);
}

using MaterialTextureTest = VellmaraTest::SceneTest;

} // namespace

TEST_F(MaterialTextureTest, AnAlbedoMapIsDrawnTintedByTheMaterial)
{
    OpenScene();
    ErrorRecorder errors;
    // The left texel is red and the right one blue; a nearest lookup gives each half of the quad
    // one texel.
    WriteTgaRow("red_blue.tga", {0xFFFF0000, 0xFF0000FF});
    WriteWholeFile("painted.mat", R"({"albedo_map": "red_blue.tga", "tint_color": "0xFF00FFFF", "metalness": 0})");
    Graphic graphic;
    VellmaraTest::PlaceQuad(graphic, 0.0f, 0.0f, -0.5f, 1.0f);
    graphic.SetMaterial("painted.mat");
    // With the built-in lit program, in full sun.
    VellmaraTest::ScopedShaderValue sun(HighDetailShader, "uSunLightDirection", {0.0f, 0.0f, 1.0f, 0.0f});
    VellmaraTest::OutsideShadowCascades lit(HighDetailShader);
    BeginScene();
    theShaderManager.PushShader(HighDetailShader);
    RenderQueue();
    theShaderManager.PopShader();
    // Red times a cyan tint leaves black; blue stays blue.
    const Pixel left = ReadGlPixel(64, 128);
    const Pixel right = ReadGlPixel(192, 128);
    // A tolerance of 3 across the channels allows for rounding in the lighting and tone mapping.
    EXPECT_LE(left[0] + left[1] + left[2], 3);
    EXPECT_EQ(left[3], 255);
    EXPECT_GE(right[2], 252);
    EXPECT_LE(right[0] + right[1], 3);
    EndScene();
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(MaterialTextureTest, FoliageMapsHaveNoMipmapsAndMissingMapsFallBack)
{
    OpenScene();
    ErrorRecorder errors;
    std::filesystem::create_directories("trees");
    for (const char* image : {"trees/leaves_albedo.tga", "trees/leaves_metal.tga", "trees/leaves_rough.tga",
             "trees/leaves_normal.tga", "leaves.tga"}) {
        WriteTgaRow(image, {0xFF808080});
    }
    WriteWholeFile("foliage.mat", R"({"albedo_map": "trees/leaves_albedo.tga",
        "metalness_map": "trees/leaves_metal.tga", "roughness_map": "trees/leaves_rough.tga",
        "normal_map": "trees/leaves_normal.tga"})");
    WriteWholeFile("leaves.mat", R"({"albedo_map": "leaves.tga"})");
    // All four maps of foliage.mat lie under "trees/" and must be loaded without mipmaps;
    // leaves.mat's image has the same content but lies outside it and gets a mipmapped filter.
    const MaterialData& foliage = GetMaterialData(LoadMaterial("foliage.mat"));
    for (const auto texture :
        {foliage.albedoTexture, foliage.metalnessTexture, foliage.roughnessTexture, foliage.normalTexture}) {
        ASSERT_TRUE(texture.IsValid());
        EXPECT_EQ(MinificationFilter(texture), GL_LINEAR);
    }
    EXPECT_EQ(MinificationFilter(GetMaterialData(LoadMaterial("leaves.mat")).albedoTexture), GL_LINEAR_MIPMAP_LINEAR);

    // A program is pushed first, so that binding a material has a program to set values on.
    theShaderManager.PushShader(mProgram->Handle());
    // The data of a default MaterialHandle has no maps, so the fallback textures are bound
    // instead.
    BindMaterial(GetMaterialData(MaterialHandle()), 0);
    const GLuint blank = theTextureManager.GetOpenGLTexture(Grellwick::Graphics::BlankTexture());
    for (int unit = 0; unit < 3; ++unit) {
        EXPECT_EQ(TextureOnUnit(unit), blank) << "unit " << unit;
    }
    EXPECT_EQ(TextureOnUnit(3), theTextureManager.GetOpenGLTexture(Grellwick::Graphics::FlatNormalTexture()));
    theShaderManager.PopShader();
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(MaterialTextureTest, AMaterialReadAgainLetsGoOfTheMapsItNoLongerUses)
{
    OpenScene();
    ErrorRecorder errors;
    WriteTgaRow("first.tga", {0xFFFF0000});
    WriteTgaRow("second.tga", {0xFF00FF00});
    WriteWholeFile("changing.mat", R"({"albedo_map": "first.tga"})");
    const MaterialHandle handle = LoadMaterial("changing.mat");
    // Loading the same file again returns the same handle.
    EXPECT_EQ(LoadMaterial("changing.mat"), handle);
    EXPECT_TRUE(theTextureManager.GetTextureHandle("first.tga").IsValid());

    WriteWholeFile("changing.mat", R"({"albedo_map": "second.tga"})");
    // Reading the file again replaces the albedo map in place under the same handle, and
    // first.tga, now unused, is let go.
    LoadMaterial("changing.mat");
    EXPECT_FALSE(theTextureManager.GetTextureHandle("first.tga").IsValid());
    EXPECT_EQ(GetMaterialData(handle).albedoTexture, theTextureManager.GetTextureHandle("second.tga"));

    // A material with no maps at all lets go of second.tga too.
    WriteWholeFile("changing.mat", "{\"roughness\": 0.5}");
    LoadMaterial("changing.mat");
    EXPECT_FALSE(theTextureManager.GetTextureHandle("second.tga").IsValid());
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}
