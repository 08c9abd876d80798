#pragma once
// The three JSON catalogues of building blocks that legacy track files refer
// to by index: track objects, track segments and spline objects. Each has one
// process-wide list that its loader empties, fills from a file and hands out
// as a copy.

#include "ferndex/loading_utilities.h"
#include "grellwick/core/gw_dynamic_structure.h"
#include "grellwick/math/gw_vector.h"

#include <array>
#include <string>
#include <vector>

namespace Ferndex {

// Cap index meaning that place of a spline has no mesh.
inline constexpr uint8 kNoCapMesh = 255;

struct TrackObjectDefinition {
    std::vector<std::string> tags;
    // Property name -> default value; Nil when the entry lists none.
    Grellwick::Core::DynamicStructure properties;
    // The four file lists always hold at least one (possibly empty) entry.
    std::vector<std::string> meshFiles;
    std::vector<std::string> materialFiles;
    std::vector<std::string> vertexShaderFiles;
    std::vector<std::string> fragmentShaderFiles;
    std::string name;
    // Position of the entry in the catalogue.
    uint16 index = 0;
    bool move = true;
    // Rotation allowed about x, y and z.
    std::array<bool, 3> rotate = {true, true, true};
    bool scale = true;
    bool isVegetation = false;
};

struct AttachmentPoint {
    Grellwick::Math::Vector3 left;
    Grellwick::Math::Vector3 right;
};

struct TrackSegmentDefinition {
    std::vector<std::string> tags;
    std::string meshFile;
    std::string materialFile;
    std::string vertexShaderFile;
    std::string fragmentShaderFile;
    std::string name;
    std::vector<AttachmentPoint> attachmentPoints;
    bool canFlip = true;
};

struct SplineObjectDefinition {
    std::vector<std::string> tags;
    std::vector<std::string> meshFiles;
    std::vector<std::string> materialFiles;
    std::vector<std::string> vertexShaderFiles;
    std::vector<std::string> fragmentShaderFiles;
    std::vector<uint16> objectDefinitions;
    std::string name;
    Grellwick::Math::Vector2 uvUnwrapScale = {1.0f, 1.0f};
    float rowOffset = 0.0f;
    float gap = 1.0f;
    TextureUnwrapMode uvUnwrapMode = TextureUnwrapMode::Static;
    // Indices into meshFiles; kNoCapMesh when that place has no mesh.
    uint8 capStart = kNoCapMesh;
    uint8 capFinal = kNoCapMesh;
    uint8 capMiddle = kNoCapMesh;
    uint8 rows = 1;
    bool isFilled = false;
};

// A missing or unparsable file, or one without the catalogue's array, is
// logged on "Ferndex" and gives an empty catalogue.
std::vector<TrackObjectDefinition> LoadTrackObjectDefinitions(const std::string& filePath);
std::vector<TrackSegmentDefinition> LoadTrackSegmentDefinitions(const std::string& filePath);
std::vector<SplineObjectDefinition> LoadSplineObjectDefinitions(const std::string& filePath);

// An Array gives one entry per element, a String one entry, anything else one
// empty entry: the list is never empty.
std::vector<std::string> LoadFileList(const Grellwick::Core::DynamicStructure& value);
// The file name without its folder and extension: objects/rock.msh gives rock.
std::string NameFromFilepath(const std::string& filePath);

} // namespace Ferndex
