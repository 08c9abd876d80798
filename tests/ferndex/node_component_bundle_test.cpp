// The node/component bundle: exact bytes, binary round trips, the structured
// form, saving by format, and the checks made while reading.
#include "bundle_bytes.h"
#include "ferndex/ferndex.h"
#include "grellwick/core/gw_json_file.h"
#include "resource_file_fixture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace Ferndex;
using FerndexTest::Bytes;
using FerndexTest::ValueText;
using Grellwick::Core::DynamicStructure;
using Grellwick::Core::UuidFromString;
using VellmaraTest::ErrorRecorder;

namespace {

// These keys have fixed text forms, so the exact byte layout and the structured strings can be
// checked against them.
const ResourceKey kRootKey = UuidFromString("01020304-0506-4708-890a-0b0c0d0e0f10");
const ResourceKey kChildKey = UuidFromString("21222324-2526-4728-892a-2b2c2d2e2f30");
const ResourceKey kComponentKey = UuidFromString("41424344-4546-4748-894a-4b4c4d4e4f50");
const ResourceKey kMeshComponentKey = UuidFromString("61626364-6566-4768-896a-6b6c6d6e6f70");
const ResourceKey kPrefabKey = UuidFromString("81828384-8586-4788-898a-8b8c8d8e8f90");
const ResourceKey kRockKey = UuidFromString("11111111-2222-4333-8444-555555555555");
const ResourceKey kGrassKey = UuidFromString("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");

// The stream's contents are returned even when saving fails, because the check is non-fatal.
std::string SaveBinary(const ImprovedTrackBundle& bundle)
{
    std::ostringstream stream;
    EXPECT_TRUE(SaveTrackBundle(stream, bundle));
    return stream.str();
}

bool LoadBinary(const std::string& bytes, ImprovedTrackBundle& bundle)
{
    std::istringstream stream(bytes);
    return LoadImprovedTrackBundle(stream, bundle);
}

// Only the two keys are set; every other component field keeps its default.
BundleComponent Component(const ResourceKey& key, const ResourceKey& definition)
{
    BundleComponent component;
    component.componentKey = key;
    component.definitionKey = definition;
    return component;
}

// The base fixture clears the resource table around each test and writes data/meshes/rock.msh, so
// the rock resource has a file on disk and the grass one has none.
class BundleTest : public FerndexTest::ResourceFileTest {
protected:
    // Two nodes, two resources, prefab data and component properties.
    static ImprovedTrackBundle FullBundle()
    {
        ImprovedTrackBundle bundle;
        bundle.version = 300;
        bundle.revision = 2;
        // Rock is inserted with category 0 and hash 0, but after a round trip it reads category 3
        // and the CRC-32 of the fixture file. Grass has no file, so it keeps category 6 and its
        // inserted hash, and it is marked fileMissing.
        bundle.resourceTable.InsertResource("data/meshes/rock.msh", 0, kRockKey, 0);
        bundle.resourceTable.InsertResource("data/textures/grass.png", 6, kGrassKey, 0x12345678);

        BundleNode root;
        root.nodeKey = kRootKey;
        // Twenty-three characters is the longest name SetNodeName keeps (see the 30-character case
        // below), so this name fills the field.
        SetNodeName(root, "twenty-three characters");
        root.nodeToWorld[12] = 1.5f;
        root.nodeToWorld[14] = -2.25f;
        BundleNode child;
        child.nodeKey = kChildKey;
        child.parentNodeKey = kRootKey;
        child.prefabKey = kPrefabKey;
        child.prefabNodeKey = kRootKey;
        child.prefabOverrides = DynamicStructure{{"speed", DynamicStructure(4.5f)}, {"tag", DynamicStructure("x")}};
        child.prefabComponentTable.emplace(kComponentKey, kRockKey);
        child.prefabComponentTable.emplace(kMeshComponentKey, kGrassKey);
        // The root's childIndex is left at its default, which reads back as 0xFFFF after the round
        // trip.
        child.childIndex = 0;
        // The child and the mesh are inactive, so the round trip has to carry a zero isActive as
        // well as the default.
        child.isActive = 0;
        bundle.nodeHierarchy = {root, child};

        BundleComponent mesh = Component(kMeshComponentKey, ComponentDefinitionKeys::MeshComponent);
        mesh.properties = DynamicStructure{{"mesh", DynamicStructure(Grellwick::Core::UuidToString(kRockKey))}};
        mesh.isActive = 0;
        // There is one component list per node, so nodeComponents has the same size as
        // nodeHierarchy; both writers require this. The first node has only a NodeComponent, and
        // the second adds a mesh after it.
        bundle.nodeComponents = {{Component(kComponentKey, ComponentDefinitionKeys::NodeComponent)},
                                 {Component(kComponentKey, ComponentDefinitionKeys::NodeComponent), mesh}};
        return bundle;
    }
};

} // namespace

TEST_F(BundleTest, TheEmptyBundleIsFourteenBytes)
{
    // The empty bundle is the 4-byte marker, two raw bytes and two 32-bit values, which gives 14
    // bytes. The second value becomes 1 once the bundle holds one node.
    const std::string bytes = SaveBinary(ImprovedTrackBundle());
    EXPECT_EQ(bytes, Bytes().Text("FNDX").Raw({7, 0}).U32(0).U32(0).Get());
    EXPECT_EQ(bytes.size(), 14u);
}

TEST_F(BundleTest, ASmallBundleHasTheExactLayout)
{
    ImprovedTrackBundle bundle;
    BundleNode node;
    node.nodeKey = kRootKey;
    SetNodeName(node, "root");
    bundle.nodeHierarchy = {node};
    bundle.nodeComponents = {{Component(kComponentKey, ComponentDefinitionKeys::NodeComponent)}};

    // The name field takes 24 bytes here: "root" followed by 20 zero bytes. The identity matrix
    // follows it, and the single component closes the node's records.
    const std::string expected = Bytes()
                                     .Text("FNDX")
                                     .Raw({7, 0})
                                     .U32(0)
                                     .U32(1)
                                     // Keys: first half, then second, each little-endian.
                                     .Raw({0x08, 0x47, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01})
                                     .Raw({0x10, 0x0f, 0x0e, 0x0d, 0x0c, 0x0b, 0x0a, 0x89})
                                     .Zeros(16)
                                     .Text("root")
                                     .Zeros(20)
                                     .Matrix(Grellwick::Math::Matrix4::Identity())
                                     .Raw({0xff, 0xff, 0x01})
                                     .Zeros(32)
                                     .Raw({0x00, 0x00, 0x00})
                                     .Raw({0x01, 0x00})
                                     .Key(kComponentKey)
                                     .Raw({0xb3, 0x47, 0x67, 0x5c, 0xb5, 0xa0, 0x49, 0x93})
                                     .Raw({0x49, 0xe1, 0x28, 0x3d, 0x00, 0x49, 0x15, 0x94})
                                     .Raw({0x01, 0x00})
                                     .Get();
    EXPECT_EQ(SaveBinary(bundle), expected);
}

TEST_F(BundleTest, BinaryRoundTripKeepsEveryField)
{
    const ImprovedTrackBundle original = FullBundle();
    const std::string bytes = SaveBinary(original);

    ErrorRecorder errors;
    ImprovedTrackBundle loaded;
    ASSERT_TRUE(LoadBinary(bytes, loaded));
    // gtest evaluates the streamed message only when the check fails, so Messages()[0] is read
    // only if an error was recorded.
    EXPECT_TRUE(errors.Empty()) << errors.Messages()[0];
    EXPECT_EQ(loaded.version, 300u);
    EXPECT_EQ(loaded.revision, 2u);

    ASSERT_EQ(loaded.resourceTable.GetSize(), 2u);
    const DataResource& rock = loaded.resourceTable.GetResource(kRockKey);
    EXPECT_EQ(rock.filepath, "data/meshes/rock.msh");
    EXPECT_EQ(rock.category, 3);
    EXPECT_EQ(rock.dataHash, 0xCBF43926u);
    const DataResource& grass = loaded.resourceTable.GetResource(kGrassKey);
    EXPECT_EQ(grass.category, 6);
    EXPECT_EQ(grass.dataHash, 0x12345678u);
    EXPECT_EQ(grass.fileMissing, 1);

    ASSERT_EQ(loaded.nodeHierarchy.size(), 2u);
    ASSERT_EQ(loaded.nodeComponents.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const BundleNode& expected = original.nodeHierarchy[i];
        const BundleNode& node = loaded.nodeHierarchy[i];
        EXPECT_EQ(node.nodeKey, expected.nodeKey);
        EXPECT_EQ(node.parentNodeKey, expected.parentNodeKey);
        EXPECT_EQ(node.prefabKey, expected.prefabKey);
        EXPECT_EQ(node.prefabNodeKey, expected.prefabNodeKey);
        // Property structures are compared through their text form.
        EXPECT_EQ(ValueText(node.prefabOverrides), ValueText(expected.prefabOverrides));
        EXPECT_EQ(node.prefabComponentTable, expected.prefabComponentTable);
        EXPECT_EQ(node.nodeName, expected.nodeName);
        EXPECT_EQ(node.nodeToWorld, expected.nodeToWorld);
        EXPECT_EQ(node.childIndex, expected.childIndex);
        EXPECT_EQ(node.isActive, expected.isActive);
        ASSERT_EQ(loaded.nodeComponents[i].size(), original.nodeComponents[i].size());
        for (size_t c = 0; c < loaded.nodeComponents[i].size(); ++c) {
            const BundleComponent& component = loaded.nodeComponents[i][c];
            const BundleComponent& expectedComponent = original.nodeComponents[i][c];
            EXPECT_EQ(component.componentKey, expectedComponent.componentKey);
            EXPECT_EQ(component.definitionKey, expectedComponent.definitionKey);
            EXPECT_EQ(component.isActive, expectedComponent.isActive);
            EXPECT_EQ(ValueText(component.properties), ValueText(expectedComponent.properties));
        }
    }
    EXPECT_EQ(GetNodeName(loaded.nodeHierarchy[0]), "twenty-three characters");
    EXPECT_EQ(loaded.nodeHierarchy[0].childIndex, 0xFFFF);
}

TEST_F(BundleTest, ReadingIntoAUsedBundleReplacesItsPrefabComponentTables)
{
    // The target already holds FullBundle's two-entry table for the child, while the saved child
    // has one entry. Equality after loading shows the old entries are replaced rather than merged.
    ImprovedTrackBundle bundle = FullBundle();
    bundle.nodeHierarchy[1].prefabComponentTable.clear();
    bundle.nodeHierarchy[1].prefabComponentTable.emplace(kRootKey, kChildKey);
    ImprovedTrackBundle loaded = FullBundle();
    ASSERT_TRUE(LoadBinary(SaveBinary(bundle), loaded));
    EXPECT_EQ(loaded.nodeHierarchy[1].prefabComponentTable, bundle.nodeHierarchy[1].prefabComponentTable);
}

TEST_F(BundleTest, ANameWithoutItsTerminatorIsCutAtTheFieldsEnd)
{
    // The whole name field is overwritten with 'N', which leaves no terminator. The reader still
    // stops at the field's end and returns all kNodeNameSize characters.
    std::string bytes = SaveBinary(FullBundle());
    const size_t nameOffset = bytes.find("twenty-three characters");
    ASSERT_NE(nameOffset, std::string::npos);
    bytes.replace(nameOffset, kNodeNameSize, std::string(kNodeNameSize, 'N'));

    ImprovedTrackBundle loaded;
    ASSERT_TRUE(LoadBinary(bytes, loaded));
    EXPECT_EQ(GetNodeName(loaded.nodeHierarchy[0]), std::string(kNodeNameSize, 'N'));

    BundleNode node;
    // SetNodeName cuts longer input, keeping only the first 23 characters.
    SetNodeName(node, std::string(30, 'x'));
    EXPECT_EQ(GetNodeName(node), std::string(23, 'x'));
}

TEST_F(BundleTest, ComponentListProblemsAreReportedAndReadingGoesOn)
{
    const ResourceKey node = ComponentDefinitionKeys::NodeComponent;
    const ResourceKey mesh = ComponentDefinitionKeys::MeshComponent;
    const std::string missing =
        "Ferndex Error: This .pfab, .trk or bundle is now invalid due to missing NodeComponent and having prefabs.";
    // Each case pairs the first node's components with the exact errors expected. No
    // NodeComponent, or only a mesh, reports it missing. Two NodeComponents report a duplicate,
    // and a nil definition key reports an invalid key. A NodeComponent followed by a mesh reports
    // nothing.
    const std::vector<std::pair<std::vector<BundleComponent>, std::vector<std::string>>> cases = {
        {{}, {missing}},
        {{Component(kComponentKey, mesh)}, {missing}},
        {{Component(kComponentKey, node), Component(kMeshComponentKey, node)},
         {"Error: Loading more than one NodeComponent on some node."}},
        {{Component(kComponentKey, ResourceKey()), Component(kMeshComponentKey, node)},
         {"Error invalid component definition key loaded."}},
        {{Component(kComponentKey, node), Component(kMeshComponentKey, mesh)}, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        ImprovedTrackBundle bundle;
        bundle.nodeHierarchy.resize(2);
        bundle.nodeComponents = {cases[i].first, {Component(kComponentKey, node)}};
        const std::string bytes = SaveBinary(bundle);

        ErrorRecorder errors;
        ImprovedTrackBundle loaded;
        // Every case still loads successfully and keeps all of the first node's components, so
        // these problems are reported without stopping the read.
        EXPECT_TRUE(LoadBinary(bytes, loaded));
        EXPECT_EQ(errors.Messages(), cases[i].second);
        EXPECT_EQ(loaded.nodeComponents[0].size(), cases[i].first.size());
        EXPECT_EQ(loaded.nodeComponents[1].size(), 1u) << "the next node is still read";
    }
}

TEST_F(BundleTest, BothWritersRefuseMismatchedCounts)
{
    // Two nodes but only one component list: a count mismatch.
    ImprovedTrackBundle bundle;
    bundle.nodeHierarchy.resize(2);
    bundle.nodeComponents.resize(1);
    ErrorRecorder errors;

    std::ostringstream stream;
    // The binary writer checks the counts before writing anything, so the stream stays empty.
    EXPECT_FALSE(SaveTrackBundle(stream, bundle));
    EXPECT_TRUE(stream.str().empty());

    // The structure starts as a string, and the failed save leaves it nil, so the target is reset
    // even when saving fails.
    DynamicStructure structured("previous");
    EXPECT_FALSE(SaveTrackBundle(structured, bundle));
    EXPECT_TRUE(structured.IsNil());

    // Each writer reports the mismatch once, so two identical messages are expected.
    EXPECT_EQ(errors.Messages(), std::vector<std::string>(2, "Mismatch between NodeHeirarchy and NodeComponent sizes."));
}

TEST_F(BundleTest, TheStructuredFormNamesEveryField)
{
    const ImprovedTrackBundle bundle = FullBundle();
    ErrorRecorder errors;
    DynamicStructure structured;
    ASSERT_TRUE(SaveTrackBundle(structured, bundle));
    EXPECT_TRUE(errors.Empty()) << errors.Messages()[0];
    EXPECT_EQ(structured.GetMember("version").AsInteger(false), 300);
    EXPECT_TRUE(structured.GetMember("revision").IsInteger());
    EXPECT_EQ(structured.GetMember("resource_table_size").AsInteger(false), 2);
    EXPECT_EQ(structured.GetMember("node_hierarchy_size").AsInteger(false), 2);

    const DynamicStructure& resources = structured.GetMember("resource_table");
    ASSERT_EQ(resources.ArraySize(), 2u);
    for (const DynamicStructure& resource : resources.AsArray()) {
        // Resources are matched by their key text, so the check does not depend on the order of
        // resource_table.
        const bool isRock = resource.GetMember("key").AsString() == "11111111-2222-4333-8444-555555555555";
        EXPECT_EQ(resource.GetMember("file_path").AsString(),
                  isRock ? "data/meshes/rock.msh" : "data/textures/grass.png");
        EXPECT_EQ(resource.GetMember("category").AsInteger(false), isRock ? 3 : 6);
        EXPECT_EQ(resource.GetMember("data_hash").AsInteger(false), isRock ? 0xCBF43926 : 0x12345678);
    }

    const DynamicStructure& root = structured.GetMember("node_hierarchy")[0];
    EXPECT_EQ(root.GetMember("node_key").AsString(), "01020304-0506-4708-890a-0b0c0d0e0f10");
    EXPECT_EQ(root.GetMember("parent_node_key").AsString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(root.GetMember("node_name").AsString(), "twenty-three characters");
    EXPECT_EQ(root.GetMember("child_index").AsInteger(false), 0xFFFF);
    EXPECT_TRUE(root.GetMember("is_active").AsBoolean(false));
    const DynamicStructure& matrix = root.GetMember("node_to_world");
    ASSERT_EQ(matrix.ArraySize(), 16u);
    // Matrix elements are written as floats, the same as MatrixToDynamicStructure does.
    EXPECT_TRUE(matrix[12].IsFloat());
    EXPECT_EQ(matrix[12].AsFloat(), 1.5f);
    EXPECT_EQ(matrix[14].AsFloat(), -2.25f);

    const DynamicStructure& child = structured.GetMember("node_hierarchy")[1];
    EXPECT_EQ(child.GetMember("prefab_overrides").GetMember("tag").AsString(), "x");
    EXPECT_EQ(child.GetMember("prefab_component_table").ArraySize(), 2u);
    EXPECT_FALSE(child.GetMember("is_active").AsBoolean(false));

    // node_components is indexed by node and then by component, so [1][1] is the second node's
    // mesh. Its definition_name matches the empty name that GetComponentDefinition gives for
    // MeshComponent.
    const DynamicStructure& mesh = structured.GetMember("node_components")[1][1];
    EXPECT_EQ(mesh.GetMember("definition_key").AsString(), "68477e07-5c94-4918-acba-df020a78bd93");
    EXPECT_EQ(mesh.GetMember("definition_name").AsString(), "");
    EXPECT_EQ(mesh.GetMember("properties").GetMember("mesh").AsString(), "11111111-2222-4333-8444-555555555555");

    // Saving into the used structure replaces its contents. A version of 0 leaves out version and
    // revision, but the sizes are still written, as 0.
    ImprovedTrackBundle versionZero;
    versionZero.version = 0;
    ASSERT_TRUE(SaveTrackBundle(structured, versionZero));
    EXPECT_TRUE(structured.GetMember("version").IsNil());
    EXPECT_TRUE(structured.GetMember("revision").IsNil());
    EXPECT_EQ(structured.GetMember("node_hierarchy_size").AsInteger(false), 0);
}

TEST_F(BundleTest, SavingToAFileFollowsTheSaveFormat)
{
    // The default saveFormat of 0 writes the same bytes as the stream writer. A format of 1 writes
    // JSON that LoadJsonFile can read back. A format of 2 is refused without creating the file,
    // and a path in a missing folder fails.
    ImprovedTrackBundle bundle = FullBundle();
    ASSERT_TRUE(SaveTrackBundle("binary.pfab", bundle));
    EXPECT_EQ(VellmaraTest::ReadWholeFile("binary.pfab"), SaveBinary(bundle));

    bundle.saveFormat = 1;
    ASSERT_TRUE(SaveTrackBundle("structured.json", bundle));
    const DynamicStructure loaded = Grellwick::Core::LoadJsonFile("structured.json");
    EXPECT_EQ(loaded.GetMember("node_hierarchy_size").AsInteger(), 2);

    bundle.saveFormat = 2;
    EXPECT_FALSE(SaveTrackBundle("unknown.pfab", bundle));
    EXPECT_FALSE(std::filesystem::exists("unknown.pfab"));
    bundle.saveFormat = 0;
    EXPECT_FALSE(SaveTrackBundle("no/such/folder/binary.pfab", bundle));
}

TEST_F(BundleTest, ReadingForgetsEveryResourceEvenWhenTheMagicIsWrong)
{
    // The rock is in the resource table before loading. The wrong marker makes the load fail with
    // one error, yet the rock is gone from both lookups, so the table is cleared before the marker
    // is checked.
    DataResourceTable table;
    table.InsertResource("data/meshes/rock.msh", 3, kRockKey, 0);
    ErrorRecorder errors;
    ImprovedTrackBundle loaded;
    EXPECT_FALSE(LoadBinary("FNDY\x07\x00", loaded));
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{"Expected inputFile to have FNDX marker."});
    EXPECT_TRUE(LookupResource(kRockKey).key.IsNil());
    EXPECT_FALSE(GetMasterTable().HasKey(kRockKey));
}

TEST(ComponentDefinitionKeys, MatchTheirTextForm)
{
    using namespace ComponentDefinitionKeys;
    // Each constant must equal its parsed text form. The mesh key's text is the same one the
    // structured form test expects for definition_key.
    EXPECT_EQ(NodeComponent, UuidFromString("9349a0b5-5c67-47b3-9415-49003d28e149"));
    EXPECT_EQ(DecalComponent, UuidFromString("154a615e-94c8-4d78-af55-a432cdefac26"));
    EXPECT_EQ(MeshComponent, UuidFromString("68477e07-5c94-4918-acba-df020a78bd93"));
    EXPECT_EQ(SplinePathComponent, UuidFromString("93c12b85-6134-488b-9a2f-edf16ba56b4e"));
    EXPECT_EQ(SplineMeshComponent, UuidFromString("efd4a826-4606-472e-aeeb-a8228d388f2d"));
    EXPECT_TRUE(GetComponentDefinition(MeshComponent).definitionName.empty());
}
