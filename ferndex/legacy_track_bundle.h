#pragma once
// Track files (".trk") in the chunked legacy form: track segments, objects,
// vegetation, splines, decals and a track name, grown by versions, and from
// version 7 a node/component bundle at the end. Only read; nothing writes
// this form any more.

#include "ferndex/ferndex.h"
#include "grellwick/core/gw_dynamic_structure.h"
#include "grellwick/math/gw_matrix.h"

#include <string>
#include <vector>

namespace Ferndex {

namespace Legacy {

struct TrackSegment {
    uint16 definitionIndex = 0;
    Grellwick::Math::Matrix4 objectToWorld;
    // Kept with the segment; the library does not interpret them.
    uint8 flags = 0;
};

// A track object or a piece of vegetation.
struct TrackObject {
    // Index into the track object catalogue.
    uint16 definitionIndex = 0;
    Grellwick::Math::Matrix4 objectToWorld;
    // A Structure of named values; Nil when there are none.
    Grellwick::Core::DynamicStructure properties;
    // From version 5; always Nil for vegetation.
    Grellwick::Core::DynamicStructure extraProperties;
};

struct TrackSpline {
    // Index into the spline object catalogue.
    uint16 definitionIndex = 0;
    Grellwick::Math::Matrix4 objectToWorld;
    // The translation of each is one control point.
    std::vector<Grellwick::Math::Matrix4> controlPoints;
    uint8 isClosed = 0;
};

struct TrackDecal {
    std::string materialFile;
    Grellwick::Math::Matrix4 decalToWorld;
};

class BundleProcessorInterface;

} // namespace Legacy

struct TrackBundle {
    // 0 for a file that starts with "STRK".
    uint32 version = 7;
    uint32 revision = 0;
    std::vector<Legacy::TrackSegment> trackSegments;
    std::vector<Legacy::TrackObject> trackObjects;
    std::vector<Legacy::TrackObject> vegetation;
    std::vector<Legacy::TrackSpline> trackSplines;
    std::vector<Legacy::TrackDecal> trackDecals;
    std::string trackName;
    // Read from version 7 on; left as it was for older files.
    ImprovedTrackBundle improvedBundle;
};

// Reads the file into the bundle and, when a processor is given, hands the
// bundle to it. False when the file does not open (no report), is not a
// regular file, misses a chunk marker, or ends or is refused before its track
// name; every refusal is reported. A broken embedded node/component bundle is
// reported by its reader and does not make the result false.
bool LoadTrackBundle(const std::string& filePath, TrackBundle& bundle, Legacy::BundleProcessorInterface* processor);

} // namespace Ferndex
