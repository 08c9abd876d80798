// Reading shader files and expanding their include directives.
#include "kel/graphics/implementation/kely_shader_api.h"
#include "kel/graphics/kel_shader_source.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Kelvane::Graphics;
using VellmaraTest::ErrorRecorder;

namespace {

// Include names must lie in the data folder.
void WriteWholeFile(const std::string& name, const std::string& contents)
{
    // Creating the folder does nothing if it already exists; each name is then written below
    // data/.
    std::filesystem::create_directories("data");
    VellmaraTest::WriteWholeFile("data/" + name, contents);
}

} // namespace

TEST(ShaderSource, TextWithoutIncludesPassesUnchanged)
{
    // The spaced "# include" is not taken as a directive, so the text passes through unchanged.
    const std::string text = "#version 150\nvoid main() {}\n# include \"spaced.glsl\"\n";
    EXPECT_EQ(PreprocessShaderSource(text), text);
    EXPECT_EQ(PreprocessShaderSource(""), "");
}

TEST(ShaderSource, AnIncludeIsFramedByLineDirectives)
{
    WriteWholeFile("common.glsl", "float Half(float x) { return x * 0.5; }\n");
    const std::string text = "#version 150\n// two\n#include \"data/common.glsl\" // tail\nvoid main() {}\n";
    // The directive's line follows the included text as line 3 of source 1,
    // starting with what was left of the directive's line.
    EXPECT_EQ(PreprocessShaderSource(text), "#version 150\n// two\n#line 0 1\n"
                                            "float Half(float x) { return x * 0.5; }\n"
                                            "#line 3 1\n // tail\nvoid main() {}\n");
}

TEST(ShaderSource, LaterIncludesCountTheLinesOfTheIncludingText)
{
    WriteWholeFile("a.glsl", "int a;\nint aa;\n");
    // No final line break: one is added so that the directive keeps its own line.
    WriteWholeFile("b.glsl", "int b;");
    const std::string text = "#include \"data/a.glsl\"\n\n#include \"data/b.glsl\"\nmain\n";
    EXPECT_EQ(PreprocessShaderSource(text), "#line 0 1\nint a;\nint aa;\n#line 1 1\n\n\n"
                                            "#line 0 1\nint b;\n#line 3 2\n\nmain\n");
}

TEST(ShaderSource, IncludedTextIsNotExpandedAgain)
{
    // A file including itself, and one including another: both stay as written.
    WriteWholeFile("self.glsl", "#include \"data/self.glsl\"\n");
    WriteWholeFile("outer.glsl", "#include \"data/inner.glsl\"\nint outer;\n");
    // Each included text is inserted as read and is not scanned for directives again.
    const std::string expanded = PreprocessShaderSource("#include \"data/self.glsl\"\n#include \"data/outer.glsl\"\n");
    EXPECT_EQ(expanded, "#line 0 1\n#include \"data/self.glsl\"\n#line 1 1\n\n"
                        "#line 0 1\n#include \"data/inner.glsl\"\nint outer;\n#line 2 2\n\n");
}

TEST(ShaderSource, VirtualNamesGiveTheBuiltInPreludes)
{
    const std::string vertex = Kelvane::kelImplementation::VertexShaderPrelude();
    const std::string fragment = Kelvane::kelImplementation::FragmentShaderPrelude();
    EXPECT_NE(vertex.find("uniform mat4 uObjectToProjection;"), std::string::npos);
    EXPECT_NE(fragment.find("vec3 tonemap_aces(vec3 x)"), std::string::npos);
    // The virtual name returns the built-in prelude instead of reading a file.
    EXPECT_EQ(IncludedShaderText("kel_shader_api.vert"), vertex);
    // A folder in front still names the prelude; no file is read.
    EXPECT_EQ(IncludedShaderText("data/shaders/kel_shader_api.frag"), fragment);
    // The prelude gets the same frame of line directives as a file's text.
    EXPECT_EQ(PreprocessShaderSource("#include \"kel_shader_api.frag\"\n"), "#line 0 1\n" + fragment + "#line 1 1\n\n");
}

TEST(ShaderSource, BadDirectivesAndFiles)
{
    {
        SCOPED_TRACE("no closing quote: reported, the rest kept as it was");
        ErrorRecorder errors;
        WriteWholeFile("ok.glsl", "int ok;\n");
        // The first include still expands, while the broken directive and everything after it stay
        // as written.
        EXPECT_EQ(PreprocessShaderSource("#include \"data/ok.glsl\"\n#include \"open\n"),
            "#line 0 1\nint ok;\n#line 1 1\n\n#include \"open\n");
        EXPECT_TRUE(errors.Contains("Could not #include from the shader, no end quote found."));
        // The name has at least one character.
        errors.Clear();
        // An empty name gives exactly one report, and the line is kept.
        EXPECT_EQ(PreprocessShaderSource("#include \"\"\n"), "#include \"\"\n");
        EXPECT_EQ(errors.Count(), 1u);
    }
    {
        SCOPED_TRACE("a missing file gives empty text without a report");
        ErrorRecorder errors;
        EXPECT_EQ(ReadShaderText("data/missing.glsl"), "");
        // A missing include still gets its frame of line directives, around empty text.
        EXPECT_EQ(PreprocessShaderSource("#include \"data/missing.glsl\"\nx"), "#line 0 1\n#line 1 1\n\nx");
        EXPECT_TRUE(errors.Empty());
    }
    {
        SCOPED_TRACE("bytes above 127 pass in comments; in code they are reported once and kept");
        ErrorRecorder errors;
        // High bytes in line comments, in block comments and after a trailing // are all accepted.
        const std::string commented = "// caf\xC3\xA9\n/* na\xC3\xAFve\n*/ int a; // \xFF";
        WriteWholeFile("accents.glsl", commented);
        EXPECT_EQ(ReadShaderText("data/accents.glsl"), commented);
        EXPECT_TRUE(errors.Empty());
        const std::string coded = "/* ok */ int caf\xC3\xA9;\n";
        WriteWholeFile("accents.glsl", coded);
        EXPECT_EQ(ReadShaderText("data/accents.glsl"), coded);
        // The accented word in code has more than one high byte, yet it gives a single report.
        EXPECT_EQ(errors.Count(), 1u);
        EXPECT_TRUE(errors.Contains("gwCastingError: Value is outside the range of the following cast."));
    }
}

TEST(ShaderSource, IncludesOutsideTheDataFolderAreRefused)
{
    std::filesystem::create_directories("data/folder");
    VellmaraTest::WriteWholeFile("outside.glsl", "int secret;\n");
    std::filesystem::remove("data/link.glsl");
    // The link lies inside data but points at a file outside. The old link is removed first
    // because create_symlink fails when the link already exists.
    std::filesystem::create_symlink(std::filesystem::absolute("outside.glsl"), "data/link.glsl");
    const std::pair<const char*, const char*> cases[] = {
        {"outside.glsl", "is not inside the data folder"},
        {"/tmp/outside.glsl", "is absolute"},
        {"data/../outside.glsl", "leaves its folder through \"..\""},
        {"data/folder", "is not a regular file"},
        {"data/link.glsl", "leads out of the data folder"},
    };
    // Each case returns empty text, and its report ends with the reason after the common prefix.
    for (const auto& [name, problem] : cases) {
        SCOPED_TRACE(name);
        ErrorRecorder errors;
        EXPECT_EQ(IncludedShaderText(name), "");
        EXPECT_TRUE(errors.Contains(std::string("kelDataError: Shader include \"") + name + "\" is refused: it " + problem))
            << (errors.Empty() ? "" : errors.Messages().front());
    }
}
