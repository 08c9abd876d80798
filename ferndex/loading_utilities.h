#pragma once
// Small shared pieces of the track library: reading vectors, matrices, flag
// triples, string lists and the texture unwrap mode from data values, building
// centre-line curves from a spline path component, triangulating outlines
// (triangulation.h) and the library's version text.

#include "ferndex/ferndex.h"
#include "ferndex/legacy_track_bundle.h"
#include "ferndex/triangulation.h"
#include "grellwick/core/gw_dynamic_structure.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/math/gw_curve.h"
#include "grellwick/math/gw_matrix.h"
#include "grellwick/math/gw_vector.h"

#include <array>
#include <string>
#include <vector>

namespace Ferndex {

enum class TextureUnwrapMode : int {
    Static = 0,
    Projected = 1,
};

// Log levels of the library's entries on the channel "Ferndex".
inline constexpr int kLogError = 1;
inline constexpr int kLogWarning = 2;

// Begins an entry on the channel "Ferndex" at the level; the caller streams
// the text and ends the entry (Logger::EndEntry).
Grellwick::Core::Logger& FerndexLog(int level);
// One whole entry of text.
void FerndexLogLine(int level, const std::string& text);

// An Array gives elements 0 and 1, a Structure its "x" and "y", a number both
// components; anything else is reported and gives (0, 0).
Grellwick::Math::Vector2 LoadVector2(const Grellwick::Core::DynamicStructure& value);
// The default when the value is Nil.
Grellwick::Math::Vector2 LoadVector2(const Grellwick::Core::DynamicStructure& value,
                                     const Grellwick::Math::Vector2& defaultValue);
// An Array gives elements 0 to 2, a Structure "x", "y", "z"; anything else is
// read as one number for all three (Nil gives zeros).
Grellwick::Math::Vector3 LoadVector3(const Grellwick::Core::DynamicStructure& value);

// An Array of the 16 elements in storage order (translation at 12, 13, 14).
Grellwick::Core::DynamicStructure MatrixToDynamicStructure(const Grellwick::Math::Matrix4& matrix);
// The first 16 elements of an Array of at least 16, else the default.
Grellwick::Math::Matrix4 DynamicStructureToMatrix(const Grellwick::Core::DynamicStructure& value,
                                                  const Grellwick::Math::Matrix4& defaultValue);

// A Boolean sets all three flags, an Array of exactly three sets one each;
// true then. Anything else leaves the flags and gives false.
bool LoadAxisFlags(std::array<bool, 3>& flags, const Grellwick::Core::DynamicStructure& value);
// Appends every element of an Array as text; anything else appends nothing.
void LoadStringList(std::vector<std::string>& list, const Grellwick::Core::DynamicStructure& value);
TextureUnwrapMode ParseTextureUnwrapMode(const Grellwick::Core::DynamicStructure& value);

// The paths of a spline path component's "spline_path_data", with their
// control points in the spline's own space ("point_to_spline"). A component
// without the array logs missingDataError and gives none; a path of fewer
// than two points logs tooFewPointsWarning and is skipped.
std::vector<Legacy::TrackSpline> ReadSplinePaths(const BundleComponent& splinePathComponent,
                                                 const std::string& missingDataError,
                                                 const std::string& tooFewPointsWarning);

// Appends one Catmull-Rom curve, in world space, for every path of the
// component's "spline_path_data" that has at least two points.
void CreateCurve(std::vector<Grellwick::Math::Curve>& curves, const BundleComponent& splinePathComponent,
                 const Grellwick::Math::Matrix4& splineToWorld);

// Triangles of the outline taken flat in (x, z), three points each, the
// outline's own points (height included). See triangulation.h for winding
// and degenerate outlines.
std::vector<Grellwick::Math::Vector3> Triangulate(const std::vector<Grellwick::Math::Vector3>& outline);

// "Ferndex v" and the library version, 0.2.11.
std::string GetVersionString();

} // namespace Ferndex
