#pragma once
// The node/component track bundle: a hierarchy of nodes, each with a list of
// components (a key, a definition key naming its kind, and properties), plus
// the set of resources the components refer to. Racetracks carry one at the
// end of their legacy file; prefabs (".pfab") are one. Written in a binary
// form (save format 0) or a structured JSON form (save format 1); only the
// binary form is read.

#include "ferndex/data_resource_table.h"
#include "grellwick/core/gw_dynamic_structure.h"
#include "grellwick/math/gw_matrix.h"

#include <array>
#include <istream>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace Ferndex {

// Bytes of a stored node name: at most 23 characters and a terminating zero.
inline constexpr size_t kNodeNameSize = 24;

struct BundleNode {
    ResourceKey nodeKey;
    // Zero for a node at the root.
    ResourceKey parentNodeKey;
    // The prefab this node instantiates and the node inside it; zero when none.
    ResourceKey prefabKey;
    ResourceKey prefabNodeKey;
    Grellwick::Core::DynamicStructure prefabOverrides;
    // This node's component key -> the matching component key in the prefab.
    std::unordered_map<ResourceKey, ResourceKey, ResourceKeyHash> prefabComponentTable;
    // Zero-padded text; read it with GetNodeName, which stops at the field's
    // end when a bundle left out the terminator.
    std::array<char, kNodeNameSize> nodeName{};
    Grellwick::Math::Matrix4 nodeToWorld;
    // Position among the parent's children; 0xFFFF when not placed.
    uint16 childIndex = 0xFFFF;
    uint8 isActive = 1;
};

std::string GetNodeName(const BundleNode& node);
// Keeps at most 23 characters so the stored name always ends in a zero.
void SetNodeName(BundleNode& node, const std::string& name);

struct BundleComponent {
    ResourceKey componentKey;
    // The component's kind; never zero in a valid bundle.
    ResourceKey definitionKey;
    Grellwick::Core::DynamicStructure properties;
    uint8 isActive = 1;
};

enum class SaveFormat : int {
    Binary = 0,
    Structured = 1,
};

struct ImprovedTrackBundle {
    // Stored and written back, never checked.
    uint32 version = 7;
    uint32 revision = 0;
    int saveFormat = static_cast<int>(SaveFormat::Binary);
    DataResourceTable resourceTable;
    // Parents come before their children.
    std::vector<BundleNode> nodeHierarchy;
    // The component list of node i at index i; as long as nodeHierarchy.
    std::vector<std::vector<BundleComponent>> nodeComponents;
};

// The definition keys of the component kinds the library reads.
namespace ComponentDefinitionKeys {
// 9349a0b5-5c67-47b3-9415-49003d28e149: every node carries exactly one.
inline constexpr ResourceKey NodeComponent{0x9349a0b55c6747b3ull, 0x941549003d28e149ull};
// 154a615e-94c8-4d78-af55-a432cdefac26: "material".
inline constexpr ResourceKey DecalComponent{0x154a615e94c84d78ull, 0xaf55a432cdefac26ull};
// 68477e07-5c94-4918-acba-df020a78bd93: "mesh", "material".
inline constexpr ResourceKey MeshComponent{0x68477e075c944918ull, 0xacbadf020a78bd93ull};
// 93c12b85-6134-488b-9a2f-edf16ba56b4e: "spline_path_data".
inline constexpr ResourceKey SplinePathComponent{0x93c12b856134488bull, 0x9a2fedf16ba56b4eull};
// efd4a826-4606-472e-aeeb-a8228d388f2d: "mesh", "material", "is_filled",
// "start_mesh", "final_mesh", "middle_mesh".
inline constexpr ResourceKey SplineMeshComponent{0xefd4a8264606472eull, 0xaeeba8228d388f2dull};
} // namespace ComponentDefinitionKeys

struct ComponentDefinition {
    ResourceKey definitionKey;
    std::string definitionName;
};

// The registered definition, or an empty one (zero key, empty name). Nothing
// in this system registers definitions, so the name is always empty.
const ComponentDefinition& GetComponentDefinition(const ResourceKey& definitionKey);

// The binary form to an open binary stream; false (nothing written) when the
// node and component-list counts differ. Stream failures are not checked.
bool SaveTrackBundle(std::ostream& output, const ImprovedTrackBundle& bundle);
// Replaces output by the structured form; false (output Nil) on the same mismatch.
bool SaveTrackBundle(Grellwick::Core::DynamicStructure& output, const ImprovedTrackBundle& bundle);
// By the bundle's saveFormat: binary file, pretty JSON file, or false for any
// other format.
bool SaveTrackBundle(const std::string& filePath, const ImprovedTrackBundle& bundle);

// Reads the binary form from the stream's position to its end. In game mode
// every known resource is forgotten first. False when the magic is wrong or
// the bytes end or are refused before the last node is read; every refusal is
// reported. Component problems are reported and do not make it false.
bool LoadImprovedTrackBundle(std::istream& input, ImprovedTrackBundle& bundle);

namespace Implementation {
class ByteReader;
// The reading behind LoadImprovedTrackBundle, shared with the legacy reader,
// which finds a bundle at the end of a track file.
bool ReadImprovedTrackBundle(ByteReader& reader, ImprovedTrackBundle& bundle);
} // namespace Implementation

} // namespace Ferndex
