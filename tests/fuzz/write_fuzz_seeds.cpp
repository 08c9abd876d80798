// Writes the binary seeds of the fuzz targets into <folder>/<target>/: small
// valid files of each kind made by the library's own writers and by the
// builders the tests use, plus the sound fixtures kept beside the audio
// tests. Text seeds are kept as files in tests/fuzz/seeds/.
//
//   write_fuzz_seeds <folder>
#include "ferndex/legacy_bundle_bytes.h"
#include "grellwick/audio/audio_test_support.h"
#include "grellwick/font_bytes.h"
#include "kel/processed_mesh_file.h"

#include "grellwick/core/gw_json_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using Grellwick::Core::DynamicStructure;

namespace {

// One seed folder per fuzz target under the root; the constructor creates it with any missing
// parents, so Write and Copy never meet a missing directory.
class SeedFolder {
public:
    SeedFolder(const std::filesystem::path& root, const std::string& target) : mFolder(root / target)
    {
        std::filesystem::create_directories(mFolder);
    }

    void Write(const std::string& name, const std::string& bytes) const
    {
        // Each write replaces any file of that name, so the tool can be rerun into the same
        // folder.
        std::ofstream output(mFolder / name, std::ios::binary | std::ios::trunc);
        output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void Write(const std::string& name, const FontBytes::Bytes& bytes) const
    {
        // Font builders hand back their own byte container; it is copied into a string for the
        // string overload.
        Write(name, std::string(bytes.begin(), bytes.end()));
    }
    void Copy(const std::string& sourceRelative) const
    {
        // Sources are named relative to the source tree and keep their file name in the seed
        // folder.
        const std::filesystem::path source = std::filesystem::path(VELLMARA_SOURCE_DIR) / sourceRelative;
        std::filesystem::copy_file(source, mFolder / source.filename(), std::filesystem::copy_options::overwrite_existing);
    }
    std::string Path(const std::string& name) const { return (mFolder / name).string(); }

private:
    std::filesystem::path mFolder;
};

// Values of every kind, nested as data files nest them.
std::vector<DynamicStructure> SampleValues()
{
    // The array mixes an integer, a float and a string, and is nested inside the record below.
    DynamicStructure list = DynamicStructure::CreateArray();
    list.PushValue(DynamicStructure(1));
    list.PushValue(DynamicStructure(2.5f));
    list.PushValue(DynamicStructure("three"));
    DynamicStructure record{{"name", DynamicStructure("Vellmara")}, {"laps", DynamicStructure(3)},
                            {"mirrored", DynamicStructure(false)}, {"scale", DynamicStructure(-0.125f)}};
    record["parts"] = list;
    // This integer needs more than 32 bits, so the seeds reach the 64-bit form of a number three
    // levels deep.
    record["nested"]["deeper"]["deepest"] = DynamicStructure(int64{-9000000000});
    // Four seeds: a plain integer, a string with quotes and a two-byte UTF-8 character, the array,
    // and the record.
    return {DynamicStructure(42), DynamicStructure("text with \"quotes\" and \xC3\xA9"), list, record};
}

void WriteValueSeeds(const std::filesystem::path& root)
{
    const SeedFolder binary(root, "binary_value_fuzzer");
    const SeedFolder json(root, "json_fuzzer");
    const std::vector<DynamicStructure> values = SampleValues();
    std::ostringstream all;
    // Each value goes to its own stream and to the shared one. Single values seed one read; the
    // concatenation seeds the binary target's loop, which reads value after value until the stream
    // ends.
    for (size_t index = 0; index < values.size(); ++index) {
        std::ostringstream one;
        values[index].WriteBinary(one);
        values[index].WriteBinary(all);
        binary.Write("value" + std::to_string(index), one.str());
        // The last argument is true for even indexes and false for odd ones, so both settings
        // appear among the JSON seeds.
        Grellwick::Core::SaveJsonFile(json.Path("value" + std::to_string(index) + ".json"), values[index], index % 2 == 0);
    }
    binary.Write("values", all.str());
}

void WriteMeshSeeds(const std::filesystem::path& root)
{
    const SeedFolder mesh(root, "mesh_fuzzer");
    // The two meshes differ only in their index list and its count: six indices, making two
    // triangles over the quad, against none.
    mesh.Write("quad.msh", VellmaraTest::ProcessedMesh(1, 6, 36, {0, 1, 2, 2, 1, 3}, VellmaraTest::Quad(), 4));
    mesh.Write("points.msh", VellmaraTest::ProcessedMesh(1, 0, 36, {}, VellmaraTest::Quad(), 4));
}

void WriteSoundSeeds(const std::filesystem::path& root)
{
    using namespace AudioTest;
    const SeedFolder wav(root, "wav_fuzzer");
    wav.Write("mono16.wav", SineWav(WavFormat{}, 64));
    wav.Write("stereo8.wav", SineWav(WavFormat{1, 2, 11025, 8}, 33));
    // A LIST chunk before "fmt " is skipped when read from a file but refused when read from
    // memory, so this seed reaches both outcomes in the WAV target.
    wav.Write("list_first.wav", Riff(Chunk("LIST", "info") + Chunk("fmt ", FormatRecord(WavFormat{})) + Chunk("data", "abcd")));
    const SeedFolder ogg(root, "ogg_fuzzer");
    // The Ogg seeds are the audio tests' own fixtures, one mono and one stereo.
    ogg.Copy("tests/grellwick/audio/data/sine_22050_mono.ogg");
    ogg.Copy("tests/grellwick/audio/data/sine_44100_stereo.ogg");
}

void WriteFontSeeds(const std::filesystem::path& root)
{
    using namespace FontBytes;
    const SeedFolder font(root, "font_fuzzer");
    font.Write("square.ttf", FontBuilder{}.Build());
    FontBuilder composite;
    // The added glyph is composite, and the A character is pointed at glyph index 2.
    composite.glyphs.push_back(CompositeGlyph({1, 1}));
    composite.glyphForA = 2;
    font.Write("composite.ttf", composite.Build());
    FontBuilder kerned;
    // One kerning pair, glyph 1 after glyph 1 closer by 50 units.
    for (uint32 value : {0u, 1u, 0u, 20u, 1u, 1u, 6u, 0u, 0u, 1u, 1u, 0xFFCEu}) {
        // 0xFFCE is -50 as a 16-bit two's complement value, the pair's adjustment.
        Put16(kerned.extraTables["kern"], value);
    }
    font.Write("kerned.ttf", kerned.Build());
}

void WriteBundleSeeds(const std::filesystem::path& root)
{
    const SeedFolder bundle(root, "bundle_fuzzer");
    // Full files in three format versions, each holding the same track name and root node.
    for (const uint32 version : {1u, 5u, 7u}) {
        bundle.Write("version" + std::to_string(version) + ".trk", FerndexTest::FullFile(version, "Seed Track", "root").Get());
    }
    bundle.Write("nodes.bundle", FerndexTest::NodeBundleBytes("root"));
    // This file is put together field by field with the byte builder instead of FullFile.
    bundle.Write("version0.trk",
                 FerndexTest::Bytes().Text("STRK").U16(1).U16(5).Matrix(Grellwick::Math::Matrix4()).U8(0).Text("TOBJ").U16(0).Get());
}

} // namespace

int main(int argc, char** argv)
{
    // Anything but exactly one argument prints the usage and exits with status 2, before any
    // folder is created.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    // Each writer builds its own target folders under the root.
    WriteValueSeeds(root);
    WriteMeshSeeds(root);
    WriteSoundSeeds(root);
    WriteFontSeeds(root);
    WriteBundleSeeds(root);
    return 0;
}
