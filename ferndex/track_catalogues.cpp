/*
 * Loads the three catalogues from JSON files. Each public loader empties its function-local list,
 * asks LoadCatalogueArray for the file's named array, runs its entry reader on every element in
 * order and returns a copy of the filled list. The readers turn missing or mistyped fields into
 * defaults, so an entry is kept even when most of its fields are absent; LoadFileList,
 * NameFromFilepath and the shared loading utilities do the conversions. Only a Nil file or a
 * missing array stops a load, and the catalogue is then left empty.
 */
#include "ferndex/track_catalogues.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_file_system.h"
#include "grellwick/core/gw_json_file.h"
#include "grellwick/math/gw_ranged_cast.h"

namespace Ferndex {

using Grellwick::Core::DynamicStructure;

namespace {

// What a loader logs when its file or its array is missing.
struct CatalogueMessages {
    // Key of the entry array in the file's top-level structure; the two messages are prefixes that
    // get the file path and a closing quote appended.
    const char* arrayName;
    const char* loadMessage;
    const char* arrayMessage;
};

constexpr CatalogueMessages kObjectMessages = {
    "track_objects", "Failed to load track objects from file: \"",
    "Expected to find an array named \"track_objects\" in the file: \""};
constexpr CatalogueMessages kSegmentMessages = {
    "track_segments", "Error: Failed to load segments from file: \"",
    "Expected to find an array named \"track_segments\" in the file: \""};
constexpr CatalogueMessages kSplineMessages = {
    "spline_objects", "Failed to load splines from file: \"",
    "Expected to find an array named \"spline_objects\" in the file: \""};

// Created on first use and kept for the whole process; each load of that catalogue replaces its
// contents.
std::vector<TrackObjectDefinition>& TrackObjectList()
{
    static std::vector<TrackObjectDefinition> list;
    return list;
}

std::vector<TrackSegmentDefinition>& TrackSegmentList()
{
    static std::vector<TrackSegmentDefinition> list;
    return list;
}

std::vector<SplineObjectDefinition>& SplineObjectList()
{
    static std::vector<SplineObjectDefinition> list;
    return list;
}

// The catalogue's array of entries, or Nil after logging why there is none.
DynamicStructure LoadCatalogueArray(const std::string& filePath, const CatalogueMessages& messages)
{
    // A Nil result is treated as a failed load, before any array is looked up.
    const DynamicStructure file = Grellwick::Core::LoadJsonFile(filePath);
    if (file.IsNil()) {
        FerndexLogLine(kLogError, messages.loadMessage + filePath + "\"");
        return {};
    }
    const DynamicStructure& entries = file.GetMember(messages.arrayName);
    if (!entries.IsArray()) {
        FerndexLogLine(kLogError, messages.arrayMessage + filePath + "\"");
        return {};
    }
    // Returned by value because entries refers into file, which ends with this call.
    return entries;
}

template <typename Definition, typename Reader>
std::vector<Definition> LoadCatalogue(std::vector<Definition>& list, const std::string& filePath,
                                      const CatalogueMessages& messages, Reader readEntry)
{
    // Cleared first, so a failed load leaves the catalogue empty rather than keeping what an
    // earlier load read.
    list.clear();
    const DynamicStructure entries = LoadCatalogueArray(filePath, messages);
    if (entries.IsArray()) {
        for (const DynamicStructure& entry : entries.AsArray()) {
            // The position passed is the count read so far, so the first entry gets 0, the second
            // 1, and so on.
            list.push_back(readEntry(entry, list.size()));
        }
    }
    // The caller gets a copy; the stored list stays until the next load of the same catalogue
    // clears it.
    return list;
}

std::string MeshName(const std::vector<std::string>& meshFiles)
{
    // Only the first file names the object, so mesh ["a/rock.msh", "a/rock_lod.msh"] gives rock.
    return meshFiles.empty() ? std::string() : NameFromFilepath(meshFiles.front());
}

// The text of a non-empty String, else empty.
std::string OptionalText(const DynamicStructure& value)
{
    return value.IsString() ? value.AsString() : std::string();
}

// Cap indices: a negative value is reported, a large one silently keeps its low 8 bits.
uint8 ReadCapIndex(const DynamicStructure& value)
{
    // An absent cap falls back to kNoCapMesh, meaning that place has no mesh.
    const int64 index = value.AsIntegerWithDefault(kNoCapMesh);
    if (index < 0) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
                                             "gwCastingError: Signed value is less than 0 going to unsigned-value.");
    }
    return static_cast<uint8>(index);
}

TrackObjectDefinition ReadTrackObject(const DynamicStructure& entry, size_t position)
{
    TrackObjectDefinition definition;
    // The entry's position in the file, so indices follow the order of entries in the catalogue.
    definition.index = Grellwick::Math::RangedCast<uint16>(position);
    definition.meshFiles = LoadFileList(entry.GetMember("mesh"));
    definition.materialFiles = LoadFileList(entry.GetMember("material"));
    definition.vertexShaderFiles = LoadFileList(entry.GetMember("shader_vertex"));
    definition.fragmentShaderFiles = LoadFileList(entry.GetMember("shader_fragment"));
    // Without a "name" the object takes the name of its first mesh file.
    definition.name = entry.GetMember("name").AsStringWithDefault(MeshName(definition.meshFiles));
    const DynamicStructure& properties = entry.GetMember("properties");
    if (properties.IsArray()) {
        for (const DynamicStructure& property : properties.AsArray()) {
            // A property with no "name" is added under the empty string; its default is whatever
            // "default" holds.
            definition.properties.AddMember(property.GetMember("name").AsStringWithDefault(""),
                                            property.GetMember("default"));
        }
    }
    // Moving and scaling default to allowed, vegetation to not.
    definition.move = entry.GetMember("move").AsBooleanWithDefault(true);
    definition.scale = entry.GetMember("scale").AsBooleanWithDefault(true);
    definition.isVegetation = entry.GetMember("is_vegetation").AsBooleanWithDefault(false);
    // The result is ignored: a "rotate" of any other shape keeps the default of all three axes
    // allowed.
    LoadAxisFlags(definition.rotate, entry.GetMember("rotate"));
    LoadStringList(definition.tags, entry.GetMember("tags"));
    return definition;
}

void ReadSegmentMesh(const DynamicStructure& entry, TrackSegmentDefinition& definition)
{
    const DynamicStructure& mesh = entry.GetMember("mesh");
    const DynamicStructure& file = entry.GetMember("file");
    // "mesh" wins when both are present; with neither, meshFile and name stay empty.
    if (mesh.IsString()) {
        definition.meshFile = mesh.AsString();
        definition.name = NameFromFilepath(definition.meshFile);
    }
    else if (file.IsString()) {
        FerndexLogLine(kLogWarning, "\"file\" property on Track Segments is being deprecated, replace with \"mesh\"");
        // For example segments/straight.msh gives the name segments/straight; a path with no dot
        // is kept whole, since rfind then gives npos.
        definition.meshFile = file.AsString();
        // The old form kept the folder in the name.
        definition.name = definition.meshFile.substr(0, definition.meshFile.rfind('.'));
    }
}

void ReadAttachmentPoints(const DynamicStructure& entry, TrackSegmentDefinition& definition)
{
    const DynamicStructure& points = entry.GetMember("attachment_points");
    // Without the array the segment gets exactly two points, start then final, each from its left
    // and right corner fields.
    if (!points.IsArray()) {
        definition.attachmentPoints = {
            {LoadVector3(entry.GetMember("start_left")), LoadVector3(entry.GetMember("start_right"))},
            {LoadVector3(entry.GetMember("final_left")), LoadVector3(entry.GetMember("final_right"))},
        };
        return;
    }
    // Points are kept in file order, each built from its "left" and "right".
    for (const DynamicStructure& point : points.AsArray()) {
        definition.attachmentPoints.push_back(
            {LoadVector3(point.GetMember("left")), LoadVector3(point.GetMember("right"))});
    }
    // The check comes after reading, so a list of zero or one point is still stored in the
    // definition.
    if (definition.attachmentPoints.size() < 2) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "Did not contain at least 2 attachment points.");
    }
}

TrackSegmentDefinition ReadTrackSegment(const DynamicStructure& entry, size_t)
{
    TrackSegmentDefinition definition;
    ReadSegmentMesh(entry, definition);
    definition.canFlip = entry.GetMember("can_flip").AsBooleanWithDefault(true);
    LoadStringList(definition.tags, entry.GetMember("tags"));
    // A segment holds one material and one shader pair as plain text, unlike objects and spline
    // objects, which hold file lists.
    definition.materialFile = OptionalText(entry.GetMember("material"));
    definition.vertexShaderFile = OptionalText(entry.GetMember("shader_vertex"));
    definition.fragmentShaderFile = OptionalText(entry.GetMember("shader_fragment"));
    ReadAttachmentPoints(entry, definition);
    return definition;
}

std::vector<uint16> ReadObjectDefinitionIndices(const DynamicStructure& value)
{
    std::vector<uint16> indices;
    if (value.IsArray()) {
        for (const DynamicStructure& element : value.AsArray()) {
            // Each element is checked against 0 to 65535, the range of a track object's index.
            indices.push_back(element.AsRangedInteger<uint16>("Out of Range", 0, 65535));
        }
    }
    else if (value.IsInteger()) {
        indices.push_back(value.AsRangedInteger<uint16>("Out of Range", 0, 65535));
    }
    return indices;
}

SplineObjectDefinition ReadSplineObject(const DynamicStructure& entry, size_t)
{
    SplineObjectDefinition definition;
    definition.meshFiles = LoadFileList(entry.GetMember("mesh"));
    definition.materialFiles = LoadFileList(entry.GetMember("material"));
    definition.vertexShaderFiles = LoadFileList(entry.GetMember("shader_vertex"));
    definition.fragmentShaderFiles = LoadFileList(entry.GetMember("shader_fragment"));
    definition.name = entry.GetMember("name").AsStringWithDefault(MeshName(definition.meshFiles));
    definition.isFilled = entry.GetMember("is_filled").AsBooleanWithDefault(false);
    // The scale (1, 1) is used only when the field is Nil; other shapes go through LoadVector2.
    definition.uvUnwrapScale = LoadVector2(entry.GetMember("uv_unwrap_scale"), Grellwick::Math::Vector2{1.0f, 1.0f});
    definition.uvUnwrapMode = ParseTextureUnwrapMode(entry.GetMember("uv_unwrap_mode"));
    // Each cap names a place in meshFiles, so cap_start 0 puts the first mesh file at the start.
    definition.capStart = ReadCapIndex(entry.GetMember("cap_start"));
    definition.capFinal = ReadCapIndex(entry.GetMember("cap_final"));
    definition.capMiddle = ReadCapIndex(entry.GetMember("cap_middle"));
    // An absent "rows" gives one row; a present value is checked against 0 to 255.
    definition.rows = entry.GetMember("rows").AsRangedIntegerWithDefault<uint8>(1, "Out of Range", 0, 255);
    definition.rowOffset = entry.GetMember("row_offset").AsFloatWithDefault(0.0f);
    definition.gap = entry.GetMember("gap").AsFloatWithDefault(1.0f);
    definition.objectDefinitions = ReadObjectDefinitionIndices(entry.GetMember("object_definitions"));
    LoadStringList(definition.tags, entry.GetMember("tags"));
    return definition;
}

} // namespace

// Each call replaces the object catalogue read by the previous call.
std::vector<TrackObjectDefinition> LoadTrackObjectDefinitions(const std::string& filePath)
{
    return LoadCatalogue(TrackObjectList(), filePath, kObjectMessages, ReadTrackObject);
}

std::vector<TrackSegmentDefinition> LoadTrackSegmentDefinitions(const std::string& filePath)
{
    return LoadCatalogue(TrackSegmentList(), filePath, kSegmentMessages, ReadTrackSegment);
}

std::vector<SplineObjectDefinition> LoadSplineObjectDefinitions(const std::string& filePath)
{
    return LoadCatalogue(SplineObjectList(), filePath, kSplineMessages, ReadSplineObject);
}

std::vector<std::string> LoadFileList(const DynamicStructure& value)
{
    // An empty Array is not used as a list: it falls through to the single empty entry, so callers
    // can always take the first element.
    if (value.IsArray() && value.ArraySize() > 0) {
        std::vector<std::string> files;
        for (const DynamicStructure& element : value.AsArray()) {
            files.push_back(element.AsString());
        }
        return files;
    }
    if (value.IsString()) {
        return {value.AsString()};
    }
    return {std::string()};
}

std::string NameFromFilepath(const std::string& filePath) { return Grellwick::Core::GetFilename(filePath, false); }

} // namespace Ferndex
