// Legacy track files of every version, made byte by byte, and the order in
// which a processor receives a loaded bundle.
#include "legacy_bundle_bytes.h"
#include "ferndex/bundle_processor.h"
#include "ferndex/legacy_track_bundle.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

using namespace Ferndex;
using FerndexTest::Bytes;
using FerndexTest::FullFile;
using FerndexTest::Header;
using FerndexTest::PropertySet;
using FerndexTest::SegmentAndObject;
using FerndexTest::ValueText;
using Grellwick::Core::DynamicStructure;
using Grellwick::Math::Matrix4;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::Translation;

namespace {

void WriteFile(const std::string& path, const Bytes& bytes) { VellmaraTest::WriteWholeFile(path, bytes.Get()); }

// Records each callback as a line of text so a test can compare call order; a component is
// labelled node only when its key is the NodeComponent one.
class RecordingProcessor : public Legacy::BundleProcessorInterface {
public:
    void ProcessNode(const BundleNode& node, const TrackBundle&) override { calls.push_back("node " + GetNodeName(node)); }
    void ProcessNodeComponent(const BundleNode& node, const BundleComponent& component, const TrackBundle&) override
    {
        const bool isNodeComponent = component.definitionKey == ComponentDefinitionKeys::NodeComponent;
        calls.push_back("component " + GetNodeName(node) + (isNodeComponent ? " node" : " other"));
    }
    void ProcessTrackSegment(const Legacy::TrackSegment& segment, const TrackBundle&) override
    {
        calls.push_back("segment " + std::to_string(segment.definitionIndex));
    }
    void ProcessTrackObject(const Legacy::TrackObject& object, const TrackBundle&) override
    {
        calls.push_back("object " + std::to_string(object.definitionIndex));
    }
    void ProcessTrackSpline(const Legacy::TrackSpline& spline, const TrackBundle&) override
    {
        calls.push_back("spline " + std::to_string(spline.definitionIndex));
    }

    // Filled in call order; a test clears it before reusing the processor.
    std::vector<std::string> calls;
};

class LegacyBundleTest : public testing::Test {
protected:
    void SetUp() override { DataResourceTable::ClearResources(); }
    void TearDown() override { DataResourceTable::ClearResources(); }
};

} // namespace

TEST_F(LegacyBundleTest, AFileStartingWithTheSegmentMarkerIsVersionZero)
{
    // No varint header: a file opening with the segment marker is read as version 0, with only the
    // segment and object chunks.
    WriteFile("zero.trk", Bytes().Text("STRK").U16(0).Text("TOBJ").U16(0));
    TrackBundle bundle;
    // Filled in beforehand to show that the load resets the name and segments instead of keeping
    // old values.
    bundle.trackName = "old";
    bundle.trackSegments.resize(3);
    ErrorRecorder errors;
    ASSERT_TRUE(LoadTrackBundle("zero.trk", bundle, nullptr));
    EXPECT_TRUE(errors.Empty());
    EXPECT_EQ(bundle.version, 0u);
    EXPECT_EQ(bundle.revision, 0u);
    EXPECT_TRUE(bundle.trackName.empty());
    EXPECT_TRUE(bundle.trackSegments.empty());
}

TEST_F(LegacyBundleTest, VersionOneReadsOnePropertySetPerObject)
{
    Bytes bytes = Header(1);
    SegmentAndObject(bytes);
    PropertySet(bytes, {{"speed", DynamicStructure(2.5f)}, {"name", DynamicStructure("cone")}});
    // Version 1 stops after the object chunk, so this trailing text is never read.
    bytes.Text("bytes after the last part are ignored");
    WriteFile("one.trk", bytes);

    TrackBundle bundle;
    ASSERT_TRUE(LoadTrackBundle("one.trk", bundle, nullptr));
    EXPECT_EQ(bundle.version, 1u);
    EXPECT_EQ(bundle.revision, 3u);
    ASSERT_EQ(bundle.trackSegments.size(), 1u);
    EXPECT_EQ(bundle.trackSegments[0].definitionIndex, 4);
    EXPECT_EQ(bundle.trackSegments[0].objectToWorld, Translation(1, 2, 3));
    EXPECT_EQ(bundle.trackSegments[0].flags, 9);
    ASSERT_EQ(bundle.trackObjects.size(), 1u);
    EXPECT_EQ(bundle.trackObjects[0].definitionIndex, 6);
    EXPECT_EQ(bundle.trackObjects[0].properties.GetMember("name").AsString(), "cone");
    EXPECT_EQ(bundle.trackObjects[0].properties.GetMember("speed").AsFloat(), 2.5f);
    // With one set per object at version 1, extraProperties stays nil.
    EXPECT_TRUE(bundle.trackObjects[0].extraProperties.IsNil());
}

TEST_F(LegacyBundleTest, VersionFiveInterleavesBothPropertySetsOfEachObject)
{
    Bytes bytes = Header(5);
    // Two objects, definitions 1 and 2; at version 5 each object's two property sets follow in
    // turn, object 1's pair before object 2's.
    bytes.Text("STRK").U16(0).Text("TOBJ").U16(2).U16(1).Matrix(Matrix4()).U16(2).Matrix(Matrix4());
    PropertySet(bytes, {{"set", DynamicStructure("object 1 set 1")}});
    PropertySet(bytes, {{"set", DynamicStructure("object 1 set 2")}});
    PropertySet(bytes, {{"set", DynamicStructure("object 2 set 1")}});
    // An empty second set leaves extraProperties nil rather than an empty structure.
    PropertySet(bytes, {});
    // Plants read one set, and version 5 has no decal chunk, so the name follows the empty spline
    // chunk.
    bytes.Text("TVEG").U16(1).U16(8).Matrix(Matrix4());
    PropertySet(bytes, {{"set", DynamicStructure("plant")}});
    bytes.Text("SPLN").U16(0).String("Five");
    WriteFile("five.trk", bytes);

    TrackBundle bundle;
    ASSERT_TRUE(LoadTrackBundle("five.trk", bundle, nullptr));
    ASSERT_EQ(bundle.trackObjects.size(), 2u);
    EXPECT_EQ(bundle.trackObjects[0].properties.GetMember("set").AsString(), "object 1 set 1");
    EXPECT_EQ(bundle.trackObjects[0].extraProperties.GetMember("set").AsString(), "object 1 set 2");
    EXPECT_EQ(bundle.trackObjects[1].properties.GetMember("set").AsString(), "object 2 set 1");
    EXPECT_TRUE(bundle.trackObjects[1].extraProperties.IsNil());
    ASSERT_EQ(bundle.vegetation.size(), 1u);
    EXPECT_EQ(bundle.vegetation[0].definitionIndex, 8);
    EXPECT_EQ(bundle.vegetation[0].properties.GetMember("set").AsString(), "plant");
    EXPECT_TRUE(bundle.vegetation[0].extraProperties.IsNil());
    EXPECT_EQ(bundle.trackName, "Five");
}

TEST_F(LegacyBundleTest, AMissingChunkMarkerFailsTheLoad)
{
    Bytes bytes = Header(3);
    // Version 3 reads one property set per object and then expects the plant marker; the spline
    // marker here fails the load.
    SegmentAndObject(bytes, "TOBJ");
    PropertySet(bytes, {});
    bytes.Text("SPLN").U16(0);
    WriteFile("three.trk", bytes);

    ErrorRecorder errors;
    TrackBundle bundle;
    EXPECT_FALSE(LoadTrackBundle("three.trk", bundle, nullptr));
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{"Expected inputFile to have TVEG marker."});
    EXPECT_EQ(bundle.trackSegments.size(), 1u) << "what was read stays";
    EXPECT_EQ(bundle.trackObjects.size(), 1u);
}

TEST_F(LegacyBundleTest, VersionSevenCarriesEveryPartAndTheNodeBundle)
{
    // The empty name is its varint 0 and a terminating byte; the bundle
    // right after it only reads when both were consumed.
    WriteFile("seven.trk", FullFile(7, "", "start"));
    ErrorRecorder errors;
    TrackBundle bundle;
    ASSERT_TRUE(LoadTrackBundle("seven.trk", bundle, nullptr));
    EXPECT_TRUE(errors.Empty());
    EXPECT_TRUE(bundle.trackName.empty());
    ASSERT_EQ(bundle.trackSplines.size(), 1u);
    const Legacy::TrackSpline& spline = bundle.trackSplines[0];
    EXPECT_EQ(spline.definitionIndex, 3);
    // isClosed holds the byte written after the spline's matrix.
    EXPECT_EQ(spline.isClosed, 1);
    EXPECT_EQ(spline.objectToWorld, Translation(0, 1, 0));
    ASSERT_EQ(spline.controlPoints.size(), 2u);
    EXPECT_EQ(spline.controlPoints[1], Translation(20, 0, 0));
    ASSERT_EQ(bundle.trackDecals.size(), 1u);
    EXPECT_EQ(bundle.trackDecals[0].materialFile, "data/materials/decal.mat");
    EXPECT_EQ(bundle.trackDecals[0].decalToWorld, Translation(0, 0, 5));
    ASSERT_EQ(bundle.improvedBundle.nodeHierarchy.size(), 1u);
    EXPECT_EQ(GetNodeName(bundle.improvedBundle.nodeHierarchy[0]), "start");
    EXPECT_EQ(bundle.improvedBundle.nodeComponents[0].size(), 2u);

    // Later versions read like version 7.
    WriteFile("nine.trk", FullFile(9, "Nine", "later"));
    // The same bundle is loaded again; a version above 7 is read with the version 7 layout.
    ASSERT_TRUE(LoadTrackBundle("nine.trk", bundle, nullptr));
    EXPECT_EQ(bundle.trackName, "Nine");
    EXPECT_EQ(GetNodeName(bundle.improvedBundle.nodeHierarchy[0]), "later");
}

TEST_F(LegacyBundleTest, ASecondLoadReplacesTheListsButAnOlderFileKeepsTheNodeBundle)
{
    WriteFile("seven.trk", FullFile(7, "Seven", "start"));
    Bytes six = Header(6);
    six.Text("STRK").U16(0).Text("TOBJ").U16(0).Text("TVEG").U16(0).Text("SPLN").U16(0).Text("DCAL").U16(0);
    // The version 6 file ends at its name, with no node bundle.
    six.String("Six");
    WriteFile("six.trk", six);

    TrackBundle bundle;
    ASSERT_TRUE(LoadTrackBundle("seven.trk", bundle, nullptr));
    // The second load empties every legacy list and takes the new version and name, but with no
    // node bundle to read it keeps the one from the first load.
    ASSERT_TRUE(LoadTrackBundle("six.trk", bundle, nullptr));
    EXPECT_EQ(bundle.version, 6u);
    EXPECT_EQ(bundle.trackName, "Six");
    EXPECT_TRUE(bundle.trackSegments.empty());
    EXPECT_TRUE(bundle.trackObjects.empty());
    EXPECT_TRUE(bundle.vegetation.empty());
    EXPECT_TRUE(bundle.trackSplines.empty());
    EXPECT_TRUE(bundle.trackDecals.empty());
    ASSERT_EQ(bundle.improvedBundle.nodeHierarchy.size(), 1u);
    EXPECT_EQ(GetNodeName(bundle.improvedBundle.nodeHierarchy[0]), "start");
}

TEST_F(LegacyBundleTest, TheProcessorGetsLegacyPartsFirstThenEachNodeWithItsComponents)
{
    WriteFile("seven.trk", FullFile(7, "Seven", "start"));
    RecordingProcessor processor;
    TrackBundle bundle;
    ASSERT_TRUE(LoadTrackBundle("seven.trk", bundle, &processor));
    // Segments, objects and splines come first; plants and decals are loaded but never passed on,
    // then each node is followed by its components in stored order.
    EXPECT_EQ(processor.calls, (std::vector<std::string>{"segment 4", "object 6", "spline 3", "node start",
                                                         "component start node", "component start other"}));

    // Version 0: no splines and no nodes.
    WriteFile("zero.trk", Bytes().Text("STRK").U16(1).U16(5).Matrix(Matrix4()).U8(0).Text("TOBJ").U16(0));
    TrackBundle older;
    processor.calls.clear();
    ASSERT_TRUE(LoadTrackBundle("zero.trk", older, &processor));
    EXPECT_EQ(processor.calls, std::vector<std::string>{"segment 5"});
}

TEST_F(LegacyBundleTest, ABrokenNodeBundleIsReportedButTheTrackStillLoads)
{
    Bytes bytes = FullFile(7, "Seven", "start");
    std::string broken = bytes.Get();
    // The node bundle ends the file, so five bytes off the end cut only into it.
    broken.resize(broken.size() - 5);
    VellmaraTest::WriteWholeFile("broken.trk", broken);

    ErrorRecorder errors;
    RecordingProcessor processor;
    TrackBundle bundle;
    // A broken node bundle is reported, yet the load succeeds with the name read and the legacy
    // records delivered first.
    EXPECT_TRUE(LoadTrackBundle("broken.trk", bundle, &processor));
    EXPECT_FALSE(errors.Empty());
    EXPECT_EQ(bundle.trackName, "Seven");
    EXPECT_EQ(processor.calls.front(), "segment 4");
}

TEST_F(LegacyBundleTest, FilesThatCannotBeReadAreRefused)
{
    ErrorRecorder errors;
    TrackBundle bundle;
    EXPECT_FALSE(LoadTrackBundle("missing.trk", bundle, nullptr));
    EXPECT_TRUE(errors.Empty()) << "a missing file is not reported";

    std::filesystem::create_directories("folder.trk");
    // mkfifo makes a named pipe, a path that exists but, like the directory above, is not a
    // regular file.
    ASSERT_EQ(::mkfifo("pipe.trk", 0600), 0);
    EXPECT_FALSE(LoadTrackBundle("folder.trk", bundle, nullptr));
    EXPECT_FALSE(LoadTrackBundle("pipe.trk", bundle, nullptr));
    // Both are refused by the same check; the missing file left no message, so these are the only
    // two.
    EXPECT_EQ(errors.Messages(),
              (std::vector<std::string>{"FerndexError: Track file \"folder.trk\" is refused: it is not a regular file.",
                                        "FerndexError: Track file \"pipe.trk\" is refused: it is not a regular file."}));
}

TEST_F(LegacyBundleTest, RepeatedPropertyNamesAndUnsafeDecalPathsAreReported)
{
    Bytes bytes = Header(6);
    SegmentAndObject(bytes);
    // A repeated name keeps its first value and makes one report; the absolute decal path makes
    // the other.
    PropertySet(bytes, {{"twice", DynamicStructure(1)}, {"twice", DynamicStructure(2)}});
    PropertySet(bytes, {});
    bytes.Text("TVEG").U16(0).Text("SPLN").U16(0);
    bytes.Text("DCAL").U16(2).Matrix(Matrix4()).String("/etc/passwd").Matrix(Matrix4()).String("data/a.mat");
    bytes.String("Six");
    WriteFile("six.trk", bytes);

    ErrorRecorder errors;
    TrackBundle bundle;
    ASSERT_TRUE(LoadTrackBundle("six.trk", bundle, nullptr));
    ASSERT_EQ(errors.Count(), 2u);
    EXPECT_TRUE(errors.Contains("FerndexError: Decal material path \"/etc/passwd\" is refused: it is absolute."));
    EXPECT_EQ(bundle.trackObjects[0].properties.GetMember("twice").AsInteger(), 1);
    ASSERT_EQ(bundle.trackDecals.size(), 2u);
    // The refused decal keeps its place in the list, with an empty material path.
    EXPECT_TRUE(bundle.trackDecals[0].materialFile.empty());
    EXPECT_EQ(bundle.trackDecals[1].materialFile, "data/a.mat");
}

TEST(BundleProcessor, MismatchedNodeListsAreReportedAndOnlyNodesWithAListAreProcessed)
{
    TrackBundle bundle;
    // Two nodes but one component list: the mismatch is reported and only the first node, the one
    // with a list, is processed.
    bundle.improvedBundle.nodeHierarchy.resize(2);
    SetNodeName(bundle.improvedBundle.nodeHierarchy[0], "first");
    bundle.improvedBundle.nodeComponents.resize(1);
    // A default component, whose key is not the node component's, is recorded as other.
    bundle.improvedBundle.nodeComponents[0].resize(1);
    ErrorRecorder errors;
    RecordingProcessor processor;
    processor.ProcessTrackBundle(bundle);
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{"Expected nodeHierarchy and nodeComponent sizes to match."});
    EXPECT_EQ(processor.calls, (std::vector<std::string>{"node first", "component first other"}));
}
