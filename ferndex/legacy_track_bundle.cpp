/*
 * Reads a legacy track file whole into memory and walks it with a ByteReader: an optional varint
 * version and revision, then chunks in a fixed order, each gated by the file's version. Each chunk
 * opens with a four-byte marker and a u16 record count, and the count is checked against the bytes
 * left before anything is sized by it. The first failed read ends the load with false, leaving the
 * bundle partly filled. Only the trailing node/component bundle may fail without failing the load.
 * The processor sees the bundle only after every chunk has been read.
 */
#include "ferndex/legacy_track_bundle.h"

#include "ferndex/bundle_processor.h"
#include "ferndex/byte_reader.h"
#include "ferndex/resource_path_check.h"
#include "grellwick/core/gw_error.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace Ferndex {

using Grellwick::Core::DynamicStructure;
using Implementation::ByteReader;
using Implementation::ReadDynamicStructure;
using Implementation::ReadMatrix;

namespace {

// Versions that added a part to the file.
constexpr uint32 kVersionObjectProperties = 1;
// ReadChunks tests these in chunk order, not number order: the track name, gated by version 2, is
// read after the decals of version 6.
constexpr uint32 kVersionTrackName = 2;
constexpr uint32 kVersionVegetation = 3;
constexpr uint32 kVersionSplines = 4;
constexpr uint32 kVersionExtraProperties = 5;
constexpr uint32 kVersionDecals = 6;
constexpr uint32 kVersionNodeBundle = 7;

// Smallest size of each record, to check counts against the bytes left.
constexpr size_t kMatrixBytes = 64;
// The fewest bytes counted for one string in the count checks below.
constexpr size_t kMinimumStringBytes = 2;
// Definition index (u16), transform, flags byte: exactly what ReadSegments reads per segment.
constexpr size_t kSegmentBytes = 2 + kMatrixBytes + 1;
constexpr size_t kObjectBytes = 2 + kMatrixBytes;
// Index, transform, closed flag and the u16 point count; no control point is counted, since a
// spline may have none.
constexpr size_t kMinimumSplineBytes = 2 + kMatrixBytes + 1 + 2;
// Transform, then the material string.
constexpr size_t kMinimumDecalBytes = kMatrixBytes + kMinimumStringBytes;
// A name string plus at least one byte of value.
constexpr size_t kMinimumNamedValueBytes = kMinimumStringBytes + 1;

bool ReadMarker(ByteReader& reader, const char* marker)
{
    // The remaining-bytes test comes first, so a file that ends early gets only the marker report,
    // not a failed read as well.
    char bytes[4] = {};
    if (reader.GetRemaining() < sizeof(bytes) || !reader.ReadBytes(bytes, sizeof(bytes), "chunk marker") ||
        std::memcmp(bytes, marker, sizeof(bytes)) != 0) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "Expected inputFile to have %s marker.", marker);
        return false;
    }
    return true;
}

// A chunk's record count, checked against the bytes left before it sizes anything.
bool ReadCount(ByteReader& reader, uint16& count, size_t minimumRecordBytes, const char* what)
{
    // With 67-byte segments, a count of 1000 needs 67000 bytes; if fewer are left, the read fails
    // before any reserve or resize uses the count.
    return reader.ReadU16(count, what) && reader.CanHold(count, minimumRecordBytes, what);
}

bool ReadHeader(ByteReader& reader, TrackBundle& bundle)
{
    // A file that starts with "STRK" has no header. Version and revision stay 0, and the cursor
    // does not move, so ReadSegments reads that marker itself. Version 0 then reads segments and
    // objects without property sets.
    bundle.version = 0;
    bundle.revision = 0;
    if (reader.GetRemaining() >= 4 && std::memcmp(reader.GetCursor(), "STRK", 4) == 0) {
        return true;
    }
    return reader.ReadVarint32(bundle.version, "version") && reader.ReadVarint32(bundle.revision, "revision");
}

// u16 count, then count x (name, value); Nil when the set is empty.
bool ReadPropertySet(ByteReader& reader, DynamicStructure& properties)
{
    uint16 count = 0;
    if (!ReadCount(reader, count, kMinimumNamedValueBytes, "property count")) {
        return false;
    }
    // Reset only after the count is read, so a reused value never keeps members from an earlier
    // set.
    properties = DynamicStructure();
    for (uint16 i = 0; i < count; ++i) {
        std::string name;
        DynamicStructure value;
        if (!reader.ReadString(name, "property name") || !ReadDynamicStructure(reader, value, "property value")) {
            return false;
        }
        properties.AddMember(name, std::move(value));
    }
    return true;
}

bool ReadSegments(ByteReader& reader, std::vector<Legacy::TrackSegment>& segments)
{
    if (!ReadMarker(reader, "STRK")) {
        return false;
    }
    segments.clear();
    uint16 count = 0;
    if (!ReadCount(reader, count, kSegmentBytes, "segment count")) {
        return false;
    }
    // Bounded by the ReadCount check above.
    segments.reserve(count);
    for (uint16 i = 0; i < count; ++i) {
        Legacy::TrackSegment segment;
        if (!reader.ReadU16(segment.definitionIndex, "segment definition") ||
            !ReadMatrix(reader, segment.objectToWorld, "segment transform") ||
            !reader.ReadU8(segment.flags, "segment flags")) {
            return false;
        }
        segments.push_back(segment);
    }
    return true;
}

// Definitions and transforms of every item first; their property sets follow
// in the same order.
bool ReadPlacedObjects(ByteReader& reader, std::vector<Legacy::TrackObject>& objects, const char* marker)
{
    if (!ReadMarker(reader, marker)) {
        return false;
    }
    objects.clear();
    uint16 count = 0;
    if (!ReadCount(reader, count, kObjectBytes, "object count")) {
        return false;
    }
    // Resized rather than appended to, because the property sets are read in a second pass over
    // the same items.
    objects.resize(count);
    for (Legacy::TrackObject& object : objects) {
        if (!reader.ReadU16(object.definitionIndex, "object definition") ||
            !ReadMatrix(reader, object.objectToWorld, "object transform")) {
            return false;
        }
    }
    return true;
}

bool ReadObjects(ByteReader& reader, uint32 version, std::vector<Legacy::TrackObject>& objects)
{
    if (!ReadPlacedObjects(reader, objects, "TOBJ")) {
        return false;
    }
    // Before version 1 there are no property sets, and the objects keep their default properties.
    if (version < kVersionObjectProperties) {
        return true;
    }
    for (Legacy::TrackObject& object : objects) {
        if (!ReadPropertySet(reader, object.properties)) {
            return false;
        }
        // From version 5 each object's extra set follows its own set, so the two sets alternate
        // object by object.
        if (version >= kVersionExtraProperties && !ReadPropertySet(reader, object.extraProperties)) {
            return false;
        }
    }
    return true;
}

bool ReadVegetation(ByteReader& reader, std::vector<Legacy::TrackObject>& vegetation)
{
    if (!ReadPlacedObjects(reader, vegetation, "TVEG")) {
        return false;
    }
    // Vegetation has property sets at every version it exists in, and never extra properties.
    for (Legacy::TrackObject& plant : vegetation) {
        if (!ReadPropertySet(reader, plant.properties)) {
            return false;
        }
    }
    return true;
}

bool ReadSplines(ByteReader& reader, std::vector<Legacy::TrackSpline>& splines)
{
    if (!ReadMarker(reader, "SPLN")) {
        return false;
    }
    splines.clear();
    uint16 count = 0;
    if (!ReadCount(reader, count, kMinimumSplineBytes, "spline count")) {
        return false;
    }
    splines.reserve(count);
    for (uint16 i = 0; i < count; ++i) {
        Legacy::TrackSpline spline;
        uint16 pointCount = 0;
        if (!reader.ReadU16(spline.definitionIndex, "spline definition") ||
            !ReadMatrix(reader, spline.objectToWorld, "spline transform") ||
            !reader.ReadU8(spline.isClosed, "spline closed flag") ||
            !ReadCount(reader, pointCount, kMatrixBytes, "spline point count")) {
            return false;
        }
        // A count of zero is accepted and gives a spline with no control points.
        spline.controlPoints.resize(pointCount);
        for (Grellwick::Math::Matrix4& point : spline.controlPoints) {
            if (!ReadMatrix(reader, point, "spline point")) {
                return false;
            }
        }
        splines.push_back(std::move(spline));
    }
    return true;
}

// A decal's material is a file the client opens: a path that may not be
// opened is reported and dropped, keeping the decal without a material.
void CheckMaterialPath(Legacy::TrackDecal& decal)
{
    // An empty material means no material, so there is nothing to check.
    if (decal.materialFile.empty()) {
        return;
    }
    const std::string problem = FindResourcePathProblem(decal.materialFile);
    if (!problem.empty()) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
                                             "FerndexError: Decal material path \"%s\" is refused: it %s.",
                                             decal.materialFile.c_str(), problem.c_str());
        // The refusal only drops the material; the decal is kept and the load continues.
        decal.materialFile.clear();
    }
}

bool ReadDecals(ByteReader& reader, std::vector<Legacy::TrackDecal>& decals)
{
    if (!ReadMarker(reader, "DCAL")) {
        return false;
    }
    decals.clear();
    uint16 count = 0;
    if (!ReadCount(reader, count, kMinimumDecalBytes, "decal count")) {
        return false;
    }
    decals.reserve(count);
    for (uint16 i = 0; i < count; ++i) {
        Legacy::TrackDecal decal;
        if (!ReadMatrix(reader, decal.decalToWorld, "decal transform") ||
            !reader.ReadString(decal.materialFile, "decal material")) {
            return false;
        }
        CheckMaterialPath(decal);
        decals.push_back(std::move(decal));
    }
    return true;
}

bool ReadChunks(ByteReader& reader, TrackBundle& bundle)
{
    const uint32 version = bundle.version;
    if (!ReadSegments(reader, bundle.trackSegments) || !ReadObjects(reader, version, bundle.trackObjects)) {
        return false;
    }
    if (version >= kVersionVegetation && !ReadVegetation(reader, bundle.vegetation)) {
        return false;
    }
    if (version >= kVersionSplines && !ReadSplines(reader, bundle.trackSplines)) {
        return false;
    }
    if (version >= kVersionDecals && !ReadDecals(reader, bundle.trackDecals)) {
        return false;
    }
    // The name comes after the decals, so a version 2 to 5 file reads it right after its splines,
    // or its vegetation, or its objects.
    if (version >= kVersionTrackName && !reader.ReadString(bundle.trackName, "track name")) {
        return false;
    }
    if (version >= kVersionNodeBundle) {
        // Its problems are reported by its reader; the track itself stands.
        Implementation::ReadImprovedTrackBundle(reader, bundle.improvedBundle);
    }
    return true;
}

// Opening anything but a regular file could block (a pipe) or never end (a device).
bool ReadFileBytes(const std::string& filePath, std::string& bytes)
{
    struct stat status {};
    // A path that does not exist or cannot be examined gives false with no report.
    if (::stat(filePath.c_str(), &status) != 0) {
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
                                             "FerndexError: Track file \"%s\" is refused: it is not a regular file.",
                                             filePath.c_str());
        return false;
    }
    std::ifstream input(filePath, std::ios::binary);
    if (!input) {
        return false;
    }
    // Reads to the end of the file; an empty file gives empty bytes, and the header or first
    // marker read then fails.
    bytes.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

bool LoadTrackBundle(const std::string& filePath, TrackBundle& bundle, Legacy::BundleProcessorInterface* processor)
{
    std::string bytes;
    if (!ReadFileBytes(filePath, bytes)) {
        return false;
    }
    // The reader walks the bytes of the local string without copying them, so it must not outlive
    // that string.
    ByteReader reader(reinterpret_cast<const uint8*>(bytes.data()), bytes.size(), "Track file \"" + filePath + "\"");
    // Only the name is cleared here. Each list is cleared by its own reader, so the lists of
    // chunks that the file's version lacks keep what the bundle held before.
    bundle.trackName.clear();
    if (!ReadHeader(reader, bundle) || !ReadChunks(reader, bundle)) {
        return false;
    }
    // Reached only when every chunk was read.
    if (processor != nullptr) {
        processor->ProcessTrackBundle(bundle);
    }
    return true;
}

} // namespace Ferndex
