// Both bundle readers on hostile bytes: impossible counts, overlong fields,
// deep values and cut-off files are refused with a report that says what was
// wrong, and no damaged file makes either reader fault or hang.
#include "bundle_bytes.h"
#include "ferndex/legacy_track_bundle.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Ferndex;
using FerndexTest::Bytes;
using Grellwick::Core::DynamicStructure;
using Grellwick::Math::Matrix4;
using VellmaraTest::ErrorRecorder;

namespace {

// One refusal to check: the name labels failures through SCOPED_TRACE, and the report only has to
// appear somewhere within a recorded message.
struct HostileCase {
    std::string name;
    std::string bytes;
    // A text the report must contain.
    std::string report;
};

// Reads through an in-memory stream into a fresh bundle and returns only the reader's success
// flag; whatever the bundle holds afterwards is dropped.
bool LoadNodeBundle(const std::string& bytes)
{
    std::istringstream stream(bytes);
    ImprovedTrackBundle bundle;
    return LoadImprovedTrackBundle(stream, bundle);
}

// The legacy reader takes a path, so the bytes are first written to hostile.trk, replacing the
// previous call's file; no processor is passed.
bool LoadLegacyFile(const std::string& bytes)
{
    VellmaraTest::WriteWholeFile("hostile.trk", bytes);
    TrackBundle bundle;
    return LoadTrackBundle("hostile.trk", bundle, nullptr);
}

// The two bytes after the marker are read as varints below 0x80, one byte each, so the resource
// count sits at bytes 6 to 10 and the node count at 10 to 14, the offsets the reports name.
Bytes BundleStart() { return std::move(Bytes().Text("FNDX").Raw({7, 0})); }

// One node up to (not including) its prefab overrides.
Bytes& NodeFields(Bytes& bytes)
{
    // The cases then add the overrides value, a 16-bit prefab component pair count and a 16-bit
    // component count.
    return bytes.Zeros(32).Zeros(kNodeNameSize).Matrix(Matrix4()).U16(0).U8(1).Zeros(32);
}

// Each level is a byte 5 with a 32-bit count of one, and a single 0 byte ends the innermost value;
// 600 levels go past the 512 named in the report.
std::string DeepArray(int depth)
{
    Bytes bytes;
    for (int i = 0; i < depth; ++i) {
        bytes.U8(5).U32(1);
    }
    return bytes.U8(0).Get();
}

// Made by the library's own writer, so the reader accepts it; two nodes with overrides, a prefab
// pair and a component each reach every part of the format.
std::string ValidNodeBundle()
{
    ImprovedTrackBundle bundle;
    BundleNode node;
    SetNodeName(node, "node");
    node.prefabOverrides = DynamicStructure{{"list", DynamicStructure("text")}};
    node.prefabComponentTable.emplace(ResourceKey(1, 2), ResourceKey(3, 4));
    BundleComponent component;
    component.definitionKey = ComponentDefinitionKeys::NodeComponent;
    component.properties = DynamicStructure{{"value", DynamicStructure(3)}};
    bundle.nodeHierarchy = {node, node};
    bundle.nodeComponents = {{component}, {component}};
    std::ostringstream stream;
    SaveTrackBundle(stream, bundle);
    return stream.str();
}

// Version 7 with one record per chunk: the object has two property sets, one entry then none, the
// plant one empty set and the spline two control points; the name and a node bundle follow.
std::string ValidLegacyFile()
{
    Bytes bytes;
    bytes.Varint(7).Varint(0);
    bytes.Text("STRK").U16(1).U16(1).Matrix(Matrix4()).U8(0);
    bytes.Text("TOBJ").U16(1).U16(2).Matrix(Matrix4());
    bytes.U16(1).String("a").Value(DynamicStructure(1)).U16(0);
    bytes.Text("TVEG").U16(1).U16(3).Matrix(Matrix4()).U16(0);
    bytes.Text("SPLN").U16(1).U16(4).Matrix(Matrix4()).U8(0).U16(2).Matrix(Matrix4()).Matrix(Matrix4());
    bytes.Text("DCAL").U16(1).Matrix(Matrix4()).String("data/d.mat");
    bytes.String("Track");
    return bytes.Append(ValidNodeBundle()).Get();
}

} // namespace

TEST(HostileBytes, TheNodeBundleReaderRefusesEachWithAReport)
{
    // The path length varint takes seven bits per byte, lowest first: four groups of 127 and a 3
    // on top make 2^30 − 1 = 1073741823. The single node fails because it needs at least 160 bytes
    // and only 100 follow.
    const std::vector<HostileCase> cases = {
        {"empty", "", "Expected inputFile to have FNDX marker."},
        {"short magic", "FND", "Expected inputFile to have FNDX marker."},
        {"overlong varint", Bytes().Text("FNDX").Append(std::string(11, '\x80')).Get(), "varint longer than ten bytes"},
        {"resource count", BundleStart().U32(0xFFFFFFFF).Get(), "resource count 4294967295 at byte 10"},
        {"resource path length", BundleStart().U32(1).Raw({0xFF, 0xFF, 0xFF, 0xFF, 0x03}).Zeros(24).Get(),
         "claims 1073741823 string bytes"},
        {"resource cut off", BundleStart().U32(1).String("data/a.msh").Zeros(10).Get(), "resource count 1 at byte 10"},
        {"node count", BundleStart().U32(0).U32(0xFFFFFFFF).Get(), "node count 4294967295 at byte 14"},
        {"node cut off", BundleStart().U32(0).U32(1).Zeros(100).Get(), "node count 1 at byte 14 needs at least 160 bytes each, only 100 bytes left"},
        {"pair count", NodeFields(BundleStart().U32(0).U32(1)).U8(0).U16(0xFFFF).Zeros(40).Get(),
         "prefab component pair count 65535"},
        {"deep overrides", NodeFields(BundleStart().U32(0).U32(1)).Append(DeepArray(600)).Get(),
         "nests deeper than 512 levels"},
        {"value count", NodeFields(BundleStart().U32(0).U32(1)).U8(5).U32(0x7FFFFFFF).Zeros(8).Get(),
         "claims 2147483647"},
        {"component count", NodeFields(BundleStart().U32(0).U32(1)).U8(0).U16(0).U16(0xFFFF).Zeros(40).Get(),
         "component count 65535"},
        {"components cut off", NodeFields(BundleStart().U32(0).U32(1)).U8(0).U16(0).U16(1).Zeros(20).Get(),
         "component count 1 at byte 174"},
    };
    for (const HostileCase& test : cases) {
        SCOPED_TRACE(test.name);
        ErrorRecorder errors;
        EXPECT_FALSE(LoadNodeBundle(test.bytes));
        EXPECT_TRUE(errors.Contains(test.report)) << (errors.Empty() ? "no report" : errors.Messages().back());
    }
}

TEST(HostileBytes, TheLegacyReaderRefusesEachWithAReport)
{
    const auto header = [](uint32 version) { return std::move(Bytes().Varint(version).Varint(0)); };
    // The decal varint 0x90 0x4E is 16 + 78 × 128 = 10000 characters with one written; the name
    // claims five with two. At version 2 the name directly follows the object chunk.
    const std::vector<HostileCase> cases = {
        {"empty file", "", "ended before a varint could be read"},
        {"overlong version", std::string(12, '\xFF'), "varint longer than ten bytes"},
        {"segment count", header(1).Text("STRK").U16(0xFFFF).Zeros(60).Get(), "segment count 65535"},
        {"object count", header(1).Text("STRK").U16(0).Text("TOBJ").U16(0xFFFF).Get(), "object count 65535"},
        {"property count", header(1).Text("STRK").U16(0).Text("TOBJ").U16(1).U16(0).Matrix(Matrix4()).U16(0xFFFF).Get(),
         "property count 65535"},
        {"property value", header(1).Text("STRK").U16(0).Text("TOBJ").U16(1).U16(0).Matrix(Matrix4()).U16(1).String("a").U8(9).Get(),
         "unknown value type 9"},
        {"spline points", header(4).Text("STRK").U16(0).Text("TOBJ").U16(0).Text("TVEG").U16(0).Text("SPLN").U16(1).U16(0).Matrix(Matrix4()).U8(0).U16(0xFFFF).Get(),
         "spline point count 65535"},
        {"decal material", header(6).Text("STRK").U16(0).Text("TOBJ").U16(0).Text("TVEG").U16(0).Text("SPLN").U16(0).Text("DCAL").U16(1).Matrix(Matrix4()).Raw({0x90, 0x4E}).Text("x").Get(),
         "ended before the characters of a string could be read"},
        {"track name cut off", header(2).Text("STRK").U16(0).Text("TOBJ").U16(0).Raw({5}).Text("ab").Get(),
         "ended before the characters of a string could be read"},
        {"marker cut off", header(0).Text("STRK").U16(0).Text("TO").Get(), "Expected inputFile to have TOBJ marker."},
    };
    for (const HostileCase& test : cases) {
        SCOPED_TRACE(test.name);
        ErrorRecorder errors;
        EXPECT_FALSE(LoadLegacyFile(test.bytes));
        EXPECT_TRUE(errors.Contains(test.report)) << (errors.Empty() ? "no report" : errors.Messages().back());
    }
}

TEST(HostileBytes, EveryCutOffBundleIsRefusedWithAReport)
{
    // The whole bundle must first load without a report, so each failure below comes from the cut
    // alone.
    const std::string bundle = ValidNodeBundle();
    {
        ErrorRecorder errors;
        ASSERT_TRUE(LoadNodeBundle(bundle));
        ASSERT_TRUE(errors.Empty());
    }
    // Every proper prefix, down to the empty string, must fail and leave a report.
    for (size_t length = 0; length < bundle.size(); ++length) {
        ErrorRecorder errors;
        EXPECT_FALSE(LoadNodeBundle(bundle.substr(0, length))) << length;
        EXPECT_FALSE(errors.Empty()) << length;
    }
}

TEST(HostileBytes, ACutOffTrackFileFailsUntilItsNameAndOnlyItsNodeBundleBreaksAfter)
{
    const std::string file = ValidLegacyFile();
    // The node bundle is the file's tail, so nameEnd is where it starts, right after the track
    // name.
    const size_t nameEnd = file.size() - ValidNodeBundle().size();
    for (size_t length = 0; length < file.size(); ++length) {
        ErrorRecorder errors;
        // Shorter prefixes cut the records or the name and fail; from nameEnd on only the node
        // bundle is short, which is reported without failing the load.
        EXPECT_EQ(LoadLegacyFile(file.substr(0, length)), length >= nameEnd) << length;
        EXPECT_FALSE(errors.Empty()) << length;
    }
}

TEST(HostileBytes, NoSingleDamagedByteMakesAReaderFault)
{
    // Each byte of both inputs is set in turn to 0xFF, 0x00 and 0x80; results go unchecked, as the
    // test only needs every load to return.
    for (const bool legacy : {false, true}) {
        const std::string original = legacy ? ValidLegacyFile() : ValidNodeBundle();
        for (size_t position = 0; position < original.size(); ++position) {
            for (const char damage : {'\xFF', '\x00', '\x80'}) {
                std::string damaged = original;
                damaged[position] = damage;
                ErrorRecorder errors;
                if (legacy) {
                    LoadLegacyFile(damaged);
                }
                else {
                    LoadNodeBundle(damaged);
                }
            }
        }
    }
    // Leaves the resource table empty for the tests that follow.
    DataResourceTable::ClearResources();
}
