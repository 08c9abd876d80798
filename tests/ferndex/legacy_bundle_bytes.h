/*
 * Builds legacy track files byte by byte for the loader tests: a varint header, the segment and
 * object chunks, property sets written between records, and a whole file ending in a node bundle
 * from the library's writer. Each helper appends to the Bytes it is given and returns it, so calls
 * chain in file order.
 */
#pragma once
// Legacy track files built byte by byte, with a node/component bundle made
// by the library's writer at their end.

#include "bundle_bytes.h"
#include "ferndex/ferndex.h"
#include "support/test_support.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace FerndexTest {

// Writes a 16-bit entry count, then each name and value; callers keep to fewer than 65536 entries.
inline Bytes& PropertySet(Bytes& bytes, const std::vector<std::pair<std::string, Grellwick::Core::DynamicStructure>>& properties)
{
    bytes.U16(static_cast<uint16>(properties.size()));
    for (const auto& [name, value] : properties) {
        bytes.String(name).Value(value);
    }
    return bytes;
}

// The second varint is read back as the bundle's revision, 3.
inline Bytes Header(uint32 version) { return std::move(Bytes().Varint(version).Varint(3)); }

// A segment chunk with one segment and a placed-object chunk with one item.
inline Bytes& SegmentAndObject(Bytes& bytes, const char* objectMarker = "TOBJ")
{
    // One segment, definition 4 at (1, 2, 3) with flags 9; the object's property sets are left to
    // the caller, since their number depends on the version.
    bytes.Text("STRK").U16(1).U16(4).Matrix(VellmaraTest::Translation(1, 2, 3)).U8(9);
    return bytes.Text(objectMarker).U16(1).U16(6).Matrix(VellmaraTest::Translation(4, 5, 6));
}

inline std::string NodeBundleBytes(const std::string& nodeName)
{
    Ferndex::ImprovedTrackBundle bundle;
    Ferndex::BundleNode node;
    Ferndex::SetNodeName(node, nodeName);
    node.nodeKey = Grellwick::Core::UuidFromString("01020304-0506-4708-890a-0b0c0d0e0f10");
    Ferndex::BundleComponent nodeComponent;
    nodeComponent.definitionKey = Ferndex::ComponentDefinitionKeys::NodeComponent;
    Ferndex::BundleComponent mesh;
    mesh.definitionKey = Ferndex::ComponentDefinitionKeys::MeshComponent;
    bundle.nodeHierarchy = {node};
    // The node component comes first, so a processor gets it before the mesh component.
    bundle.nodeComponents = {{nodeComponent, mesh}};
    std::ostringstream stream;
    Ferndex::SaveTrackBundle(stream, bundle);
    return stream.str();
}

// A version 7 file holding one of every legacy record and a one-node bundle.
inline Bytes FullFile(uint32 version, const std::string& trackName, const std::string& nodeName)
{
    Bytes bytes = Header(version);
    SegmentAndObject(bytes);
    // Two property sets for the object, then a single set for the plant.
    PropertySet(bytes, {{"p", Grellwick::Core::DynamicStructure(1)}});
    PropertySet(bytes, {});
    bytes.Text("TVEG").U16(1).U16(2).Matrix(VellmaraTest::Translation(7, 8, 9));
    PropertySet(bytes, {{"leaf", Grellwick::Core::DynamicStructure(true)}});
    bytes.Text("SPLN").U16(1).U16(3).Matrix(VellmaraTest::Translation(0, 1, 0)).U8(1).U16(2);
    bytes.Matrix(VellmaraTest::Translation(10, 0, 0)).Matrix(VellmaraTest::Translation(20, 0, 0));
    bytes.Text("DCAL").U16(1).Matrix(VellmaraTest::Translation(0, 0, 5)).String("data/materials/decal.mat");
    bytes.String(trackName);
    return std::move(bytes.Append(NodeBundleBytes(nodeName)));
}

} // namespace FerndexTest
