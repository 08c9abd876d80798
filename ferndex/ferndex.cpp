/*
 * Writes a track bundle either as a binary stream or as a structured value saved to JSON, and
 * reads the binary form back. The binary layout is a marker, a varint version and revision, the
 * resource section, a node count with every node record, and then one component list per node in
 * node order; nodeHierarchy and nodeComponents must therefore be the same length, which
 * CountsMatch checks before writing. Reading goes through ByteReader, checks each count against
 * the bytes left before sizing a container by it, and stops at the first failed read, leaving the
 * bundle partly filled. In game mode, loading first forgets every resource record in the process,
 * then refills the records as each resource is inserted into the bundle's table.
 */
#include "ferndex/ferndex.h"

#include "ferndex/byte_reader.h"
#include "ferndex/loading_utilities.h"
#include "grellwick/core/gw_binary_stream.h"
#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_json_file.h"
#include "grellwick/math/gw_ranged_cast.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace Ferndex {

using Grellwick::Core::DynamicStructure;
using Grellwick::Core::UuidToString;
using Implementation::ByteReader;

namespace {

// Written raw at the start of every binary bundle and compared byte for byte by ReadMagic; it has
// no terminating zero, so it is always handled with its explicit length of 4.
const char kMagic[4] = {'F', 'N', 'D', 'X'};

// Smallest number of bytes each record can take, to check counts against the
// bytes left before anything is sized by them.
constexpr size_t kKeyBytes = 16;
// A resource is a path string, a 16-byte key and two 4-byte fields; the 2 is what the minimum
// allows for the path string. Example: a count of 1000 needs at least 26000 bytes left.
constexpr size_t kMinimumResourceBytes = 2 + kKeyBytes + 4 + 4;
// Each term follows a field that WriteNode writes, with variable-length fields taken at their
// shortest; ReadImprovedTrackBundle adds kMinimumComponentListBytes because every node also owns
// one component list later in the stream.
constexpr size_t kMinimumNodeBytes = 4 * kKeyBytes + kNodeNameSize + 64 + 2 + 1 + 1 + 2;
// Each node also has a component list, which takes at least its count.
constexpr size_t kMinimumComponentListBytes = 2;
// Two keys, the active flag, and one byte for the shortest properties value.
constexpr size_t kMinimumComponentBytes = 2 * kKeyBytes + 1 + 1;
// Each prefab component pair is exactly two keys.
constexpr size_t kPairBytes = 2 * kKeyBytes;

// Emits the low byteCount bytes, lowest first, so the output is the same on any host; byteCount
// must be at most 8 to fit the buffer. Example: 0x0102 with byteCount 2 writes 0x02, then 0x01.
void WriteLittleEndian(std::ostream& output, uint64 value, size_t byteCount)
{
    char bytes[8];
    for (size_t i = 0; i < byteCount; ++i) {
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    output.write(bytes, static_cast<std::streamsize>(byteCount));
}

void WriteU8(std::ostream& output, uint8 value) { WriteLittleEndian(output, value, 1); }
void WriteU16(std::ostream& output, uint16 value) { WriteLittleEndian(output, value, 2); }
void WriteU32(std::ostream& output, uint32 value) { WriteLittleEndian(output, value, 4); }

// High half, then low half, each little-endian: 16 bytes in all, matching kKeyBytes.
void WriteKey(std::ostream& output, const ResourceKey& key)
{
    WriteLittleEndian(output, key.mHigh, 8);
    WriteLittleEndian(output, key.mLow, 8);
}

// Copies each float's bits into an integer, so the exact value, including signed zero and NaN
// payloads, is written as four little-endian bytes.
void WriteMatrix(std::ostream& output, const Grellwick::Math::Matrix4& matrix)
{
    for (const float element : matrix.elements) {
        uint32 bits = 0;
        std::memcpy(&bits, &element, sizeof(bits));
        WriteU32(output, bits);
    }
}

// Both writers call this first: the binary layout pairs the i-th node with the i-th component list
// by position alone, so unequal lengths would misalign every later list on reading.
bool CountsMatch(const ImprovedTrackBundle& bundle)
{
    if (bundle.nodeHierarchy.size() != bundle.nodeComponents.size()) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
                                             "Mismatch between NodeHeirarchy and NodeComponent sizes.");
        return false;
    }
    return true;
}

// The count comes from GetSize and the records from ForEachResource over the same key set, so the
// two agree, though the records come out in unordered-set order. The category is written as
// unsigned bits and read back by ReadI32, which restores the same int.
void WriteResources(std::ostream& output, const DataResourceTable& table)
{
    WriteU32(output, Grellwick::Math::RangedCast<uint32>(table.GetSize()));
    table.ForEachResource([&output](const DataResource& resource) {
        Grellwick::Core::WriteBinaryString(resource.filepath, output);
        WriteKey(output, resource.key);
        WriteU32(output, static_cast<uint32>(resource.category));
        WriteU32(output, resource.dataHash);
    });
}

void WriteNode(std::ostream& output, const BundleNode& node)
{
    WriteKey(output, node.nodeKey);
    WriteKey(output, node.parentNodeKey);
    // The whole fixed-size name array is written, padding included, so every node's name takes
    // kNodeNameSize bytes.
    output.write(node.nodeName.data(), kNodeNameSize);
    WriteMatrix(output, node.nodeToWorld);
    WriteU16(output, node.childIndex);
    WriteU8(output, node.isActive);
    WriteKey(output, node.prefabKey);
    WriteKey(output, node.prefabNodeKey);
    node.prefabOverrides.WriteBinary(output);
    // The pair count is 16 bits, matching the ReadU16 in ReadPrefabComponentTable.
    WriteU16(output, Grellwick::Math::RangedCast<uint16>(node.prefabComponentTable.size()));
    for (const auto& [componentKey, prefabComponentKey] : node.prefabComponentTable) {
        WriteKey(output, componentKey);
        WriteKey(output, prefabComponentKey);
    }
}

// A list's count is 16 bits, matching the ReadU16 in ReadComponentList.
void WriteComponents(std::ostream& output, const std::vector<BundleComponent>& components)
{
    WriteU16(output, Grellwick::Math::RangedCast<uint16>(components.size()));
    for (const BundleComponent& component : components) {
        WriteKey(output, component.componentKey);
        WriteKey(output, component.definitionKey);
        WriteU8(output, component.isActive);
        component.properties.WriteBinary(output);
    }
}

// Mirrors WriteResources with named members; keys become their text form, and the hash is widened
// to int64 so that values above the signed 32-bit range stay positive.
DynamicStructure StructuredResources(const DataResourceTable& table)
{
    DynamicStructure resources = DynamicStructure::CreateArray();
    table.ForEachResource([&resources](const DataResource& resource) {
        DynamicStructure entry;
        entry.AddMember("file_path", DynamicStructure(resource.filepath));
        entry.AddMember("key", DynamicStructure(UuidToString(resource.key)));
        entry.AddMember("category", DynamicStructure(resource.category));
        entry.AddMember("data_hash", DynamicStructure(static_cast<int64>(resource.dataHash)));
        resources.PushValue(std::move(entry));
    });
    return resources;
}

DynamicStructure StructuredNode(const BundleNode& node)
{
    DynamicStructure entry;
    entry.AddMember("node_key", DynamicStructure(UuidToString(node.nodeKey)));
    entry.AddMember("parent_node_key", DynamicStructure(UuidToString(node.parentNodeKey)));
    entry.AddMember("prefab_key", DynamicStructure(UuidToString(node.prefabKey)));
    entry.AddMember("prefab_node_key", DynamicStructure(UuidToString(node.prefabNodeKey)));
    // The name is cut at its first zero byte, unlike the binary form, which keeps the padding.
    entry.AddMember("node_name", DynamicStructure(GetNodeName(node)));
    entry.AddMember("node_to_world", MatrixToDynamicStructure(node.nodeToWorld));
    entry.AddMember("child_index", DynamicStructure(static_cast<int>(node.childIndex)));
    entry.AddMember("is_active", DynamicStructure(node.isActive != 0));
    entry.AddMember("prefab_overrides", node.prefabOverrides);
    DynamicStructure pairs = DynamicStructure::CreateArray();
    for (const auto& [componentKey, prefabComponentKey] : node.prefabComponentTable) {
        DynamicStructure pair;
        pair.AddMember("node_component", DynamicStructure(UuidToString(componentKey)));
        pair.AddMember("prefab_component", DynamicStructure(UuidToString(prefabComponentKey)));
        pairs.PushValue(std::move(pair));
    }
    entry.AddMember("prefab_component_table", std::move(pairs));
    return entry;
}

DynamicStructure StructuredComponents(const std::vector<BundleComponent>& components)
{
    DynamicStructure list = DynamicStructure::CreateArray();
    for (const BundleComponent& component : components) {
        DynamicStructure entry;
        entry.AddMember("component_key", DynamicStructure(UuidToString(component.componentKey)));
        entry.AddMember("definition_key", DynamicStructure(UuidToString(component.definitionKey)));
        // An unknown definition key yields the empty definition's name.
        entry.AddMember("definition_name",
                        DynamicStructure(GetComponentDefinition(component.definitionKey).definitionName));
        entry.AddMember("is_active", DynamicStructure(component.isActive != 0));
        entry.AddMember("properties", component.properties);
        list.PushValue(std::move(entry));
    }
    return list;
}

// Checks the remaining length first, so a file shorter than the marker fails with the marker
// report.
bool ReadMagic(ByteReader& reader)
{
    char magic[4] = {};
    if (reader.GetRemaining() < sizeof(magic) || !reader.ReadBytes(magic, sizeof(magic), "magic") ||
        std::memcmp(magic, kMagic, sizeof(magic)) != 0) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "Expected inputFile to have FNDX marker.");
        return false;
    }
    return true;
}

bool ReadResources(ByteReader& reader, DataResourceTable& table)
{
    uint32 count = 0;
    // The count is checked against kMinimumResourceBytes before the loop, so a corrupt count stops
    // at once rather than after many reads.
    if (!reader.ReadU32(count, "resource count") || !reader.CanHold(count, kMinimumResourceBytes, "resource count")) {
        return false;
    }
    for (uint32 i = 0; i < count; ++i) {
        std::string path;
        ResourceKey key;
        int32 category = 0;
        uint32 dataHash = 0;
        if (!reader.ReadString(path, "resource path") || !reader.ReadKey(key, "resource key") ||
            !reader.ReadI32(category, "resource category") || !reader.ReadU32(dataHash, "resource data hash")) {
            return false;
        }
        // Inserting into the bundle's table also files the record in the shared store, which
        // game-mode loading has just cleared.
        table.InsertResource(path, category, key, dataHash);
    }
    return true;
}

bool ReadPrefabComponentTable(ByteReader& reader, BundleNode& node)
{
    uint16 count = 0;
    if (!reader.ReadU16(count, "prefab component pair count") ||
        !reader.CanHold(count, kPairBytes, "prefab component pair count")) {
        return false;
    }
    // A reused bundle's node starts its table afresh, like every other field.
    node.prefabComponentTable.clear();
    node.prefabComponentTable.reserve(count);
    for (uint16 i = 0; i < count; ++i) {
        ResourceKey componentKey;
        ResourceKey prefabComponentKey;
        if (!reader.ReadKey(componentKey, "node component key") ||
            !reader.ReadKey(prefabComponentKey, "prefab component key")) {
            return false;
        }
        // A repeated component key keeps its first prefab key.
        node.prefabComponentTable.emplace(componentKey, prefabComponentKey);
    }
    return true;
}

bool ReadNode(ByteReader& reader, BundleNode& node)
{
    // Fields are read in the order WriteNode writes them; a failure partway leaves the earlier
    // fields already overwritten.
    if (!reader.ReadKey(node.nodeKey, "node key") || !reader.ReadKey(node.parentNodeKey, "parent node key") ||
        !reader.ReadBytes(node.nodeName.data(), kNodeNameSize, "node name") ||
        !Implementation::ReadMatrix(reader, node.nodeToWorld, "node transform") ||
        !reader.ReadU16(node.childIndex, "child index") || !reader.ReadU8(node.isActive, "node active flag") ||
        !reader.ReadKey(node.prefabKey, "prefab key") || !reader.ReadKey(node.prefabNodeKey, "prefab node key")) {
        return false;
    }
    // Read into a temporary so that a failed read leaves the node's previous overrides in place.
    DynamicStructure overrides;
    if (!Implementation::ReadDynamicStructure(reader, overrides, "prefab overrides")) {
        return false;
    }
    node.prefabOverrides = std::move(overrides);
    return ReadPrefabComponentTable(reader, node);
}

bool ReadComponent(ByteReader& reader, BundleComponent& component)
{
    if (!reader.ReadKey(component.componentKey, "component key") ||
        !reader.ReadKey(component.definitionKey, "component definition key") ||
        !reader.ReadU8(component.isActive, "component active flag")) {
        return false;
    }
    DynamicStructure properties;
    if (!Implementation::ReadDynamicStructure(reader, properties, "component properties")) {
        return false;
    }
    component.properties = std::move(properties);
    return true;
}

// Problems of a component list are reported; reading goes on.
void CheckComponents(const std::vector<BundleComponent>& components)
{
    using Grellwick::Core::Error::TriggerError;
    size_t nodeComponentCount = 0;
    for (const BundleComponent& component : components) {
        if (component.definitionKey.IsNil()) {
            TriggerError(__FILE__, __LINE__, "Error invalid component definition key loaded.");
        }
        // Comparing with == 2 reports a node with three or more NodeComponents once, not once for
        // each extra.
        if (component.definitionKey == ComponentDefinitionKeys::NodeComponent && ++nodeComponentCount == 2) {
            TriggerError(__FILE__, __LINE__, "Error: Loading more than one NodeComponent on some node.");
        }
    }
    // An empty list also ends up here and is reported.
    if (nodeComponentCount == 0) {
        TriggerError(__FILE__, __LINE__,
                     "Ferndex Error: This .pfab, .trk or bundle is now invalid due to missing NodeComponent and having "
                     "prefabs.");
    }
}

bool ReadComponentList(ByteReader& reader, std::vector<BundleComponent>& components)
{
    uint16 count = 0;
    if (!reader.ReadU16(count, "component count") ||
        !reader.CanHold(count, kMinimumComponentBytes, "component count")) {
        return false;
    }
    // Resized only after CanHold has bounded the count; ReadComponent then overwrites each
    // element.
    components.resize(count);
    for (BundleComponent& component : components) {
        if (!ReadComponent(reader, component)) {
            return false;
        }
    }
    CheckComponents(components);
    return true;
}

} // namespace

// Reads up to the first zero byte, or the whole array when there is none.
std::string GetNodeName(const BundleNode& node)
{
    const auto end = std::find(node.nodeName.begin(), node.nodeName.end(), '\0');
    return std::string(node.nodeName.begin(), end);
}

void SetNodeName(BundleNode& node, const std::string& name)
{
    node.nodeName.fill('\0');
    // After zero-filling, at most kNodeNameSize - 1 characters are copied, so at least one zero
    // byte always ends the name for GetNodeName to stop at.
    std::copy_n(name.begin(), std::min(name.size(), kNodeNameSize - 1), node.nodeName.begin());
}

const ComponentDefinition& GetComponentDefinition(const ResourceKey& definitionKey)
{
    // Lookups go to this static map; a key not in it yields the static empty definition.
    static const std::unordered_map<ResourceKey, ComponentDefinition, ResourceKeyHash> registry;
    static const ComponentDefinition empty;
    const auto found = registry.find(definitionKey);
    return found == registry.end() ? empty : found->second;
}

bool SaveTrackBundle(std::ostream& output, const ImprovedTrackBundle& bundle)
{
    if (!CountsMatch(bundle)) {
        return false;
    }
    // The order here must match ReadImprovedTrackBundle: marker, varint version and revision,
    // resources, node count and nodes, then component lists with no count of their own; saveFormat
    // is not written.
    output.write(kMagic, sizeof(kMagic));
    Grellwick::Core::WriteVarint(bundle.version, output);
    Grellwick::Core::WriteVarint(bundle.revision, output);
    WriteResources(output, bundle.resourceTable);
    WriteU32(output, Grellwick::Math::RangedCast<uint32>(bundle.nodeHierarchy.size()));
    for (const BundleNode& node : bundle.nodeHierarchy) {
        WriteNode(output, node);
    }
    for (const std::vector<BundleComponent>& components : bundle.nodeComponents) {
        WriteComponents(output, components);
    }
    return true;
}

bool SaveTrackBundle(DynamicStructure& output, const ImprovedTrackBundle& bundle)
{
    // Reset first so the output holds nothing from earlier use, even when the counts do not match.
    output = DynamicStructure();
    if (!CountsMatch(bundle)) {
        return false;
    }
    // A version of 0 leaves out both version and revision.
    if (bundle.version != 0) {
        output.AddMember("version", DynamicStructure(static_cast<int64>(bundle.version)));
        output.AddMember("revision", DynamicStructure(static_cast<int64>(bundle.revision)));
    }
    output.AddMember("resource_table", StructuredResources(bundle.resourceTable));
    // The size members repeat the array lengths; node_components gets no size member.
    output.AddMember("resource_table_size", DynamicStructure(static_cast<int64>(bundle.resourceTable.GetSize())));
    DynamicStructure nodes = DynamicStructure::CreateArray();
    for (const BundleNode& node : bundle.nodeHierarchy) {
        nodes.PushValue(StructuredNode(node));
    }
    output.AddMember("node_hierarchy", std::move(nodes));
    output.AddMember("node_hierarchy_size", DynamicStructure(static_cast<int64>(bundle.nodeHierarchy.size())));
    DynamicStructure componentLists = DynamicStructure::CreateArray();
    for (const std::vector<BundleComponent>& components : bundle.nodeComponents) {
        componentLists.PushValue(StructuredComponents(components));
    }
    output.AddMember("node_components", std::move(componentLists));
    return true;
}

bool SaveTrackBundle(const std::string& filePath, const ImprovedTrackBundle& bundle)
{
    // The file is opened with truncation, so an existing file is replaced; a file that cannot be
    // opened returns false before anything is written.
    if (bundle.saveFormat == static_cast<int>(SaveFormat::Binary)) {
        std::ofstream output(filePath, std::ios::binary | std::ios::trunc);
        if (!output) {
            return false;
        }
        return SaveTrackBundle(output, bundle);
    }
    if (bundle.saveFormat == static_cast<int>(SaveFormat::Structured)) {
        DynamicStructure structured;
        SaveTrackBundle(structured, bundle);
        return Grellwick::Core::SaveJsonFile(filePath, structured, true);
    }
    // Any other saveFormat value writes nothing.
    return false;
}

namespace Implementation {

bool ReadImprovedTrackBundle(ByteReader& reader, ImprovedTrackBundle& bundle)
{
    // Records are forgotten before the marker is checked, so even a file rejected at its first
    // bytes leaves the process with no resource records.
    if (DataResourceTable::GetManagementMode() == static_cast<int>(ManagementMode::Game)) {
        DataResourceTable::ClearResources();
    }
    if (!ReadMagic(reader)) {
        return false;
    }
    if (!reader.ReadVarint32(bundle.version, "version") || !reader.ReadVarint32(bundle.revision, "revision") ||
        !ReadResources(reader, bundle.resourceTable)) {
        return false;
    }
    uint32 nodeCount = 0;
    if (!reader.ReadU32(nodeCount, "node count") ||
        !reader.CanHold(nodeCount, kMinimumNodeBytes + kMinimumComponentListBytes, "node count")) {
        return false;
    }
    // Both vectors take the node count, so the i-th component list belongs to the i-th node.
    bundle.nodeHierarchy.resize(nodeCount);
    bundle.nodeComponents.resize(nodeCount);
    for (BundleNode& node : bundle.nodeHierarchy) {
        if (!ReadNode(reader, node)) {
            return false;
        }
    }
    // The component lists follow all the nodes, in node order.
    for (std::vector<BundleComponent>& components : bundle.nodeComponents) {
        if (!ReadComponentList(reader, components)) {
            return false;
        }
    }
    return true;
}

} // namespace Implementation

bool LoadImprovedTrackBundle(std::istream& input, ImprovedTrackBundle& bundle)
{
    // Reads the whole stream into memory so that ByteReader can bound every read by the known
    // size.
    const std::string bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    ByteReader reader(reinterpret_cast<const uint8*>(bytes.data()), bytes.size(), "Track bundle");
    return Implementation::ReadImprovedTrackBundle(reader, bundle);
}

} // namespace Ferndex
