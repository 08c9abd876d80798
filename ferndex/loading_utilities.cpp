/*
 * Helpers shared by the loaders. They log on the "Ferndex" channel and read vectors, matrices,
 * axis flags and string lists out of dynamic structures, mostly falling back to a default on the
 * wrong shape. They also turn spline path components into legacy splines and world-space
 * Catmull-Rom curves, triangulate a flat outline in the (x, z) plane, and build the library's
 * version string. Only some helpers report bad input, through TriggerError or a log line.
 */
#include "ferndex/loading_utilities.h"

#include "grellwick/core/gw_error.h"

namespace Ferndex {

using Grellwick::Core::DynamicStructure;
using Grellwick::Math::Matrix4;
using Grellwick::Math::Vector2;
using Grellwick::Math::Vector3;

namespace {

// Joined with dots in GetVersionString, with the suffix appended with no separator.
constexpr int kVersionMajor = 0;
constexpr int kVersionMinor = 2;
constexpr int kVersionPatch = 11;
constexpr const char* kBuildSuffix = "";

constexpr size_t kMatrixElementCount = 16;

// Composes the point's transform with the spline's and takes the translation, elements 12 to 14,
// as the world position.
Vector3 WorldPoint(const Matrix4& pointToSpline, const Matrix4& splineToWorld)
{
    Matrix4 pointToWorld;
    Grellwick::Math::MultiplyMatrices(pointToWorld, pointToSpline, splineToWorld);
    return Vector3{pointToWorld[12], pointToWorld[13], pointToWorld[14]};
}

} // namespace

// Starts an entry and returns the logger for streaming; the caller must end the entry, as
// FerndexLogLine does.
Grellwick::Core::Logger& FerndexLog(int level)
{
    Grellwick::Core::Logger& logger = Grellwick::Core::Logger::Instance();
    logger.BeginEntry();
    logger.SetChannel("Ferndex");
    logger.SetLevel(level);
    return logger;
}

void FerndexLogLine(int level, const std::string& text)
{
    FerndexLog(level) << text;
    Grellwick::Core::Logger::Instance().EndEntry();
}

Vector2 LoadVector2(const DynamicStructure& value)
{
    if (value.IsArray()) {
        return Vector2{value[0].AsFloat(), value[1].AsFloat()};
    }
    if (value.IsStructure()) {
        return Vector2{value.GetMember("x").AsFloat(), value.GetMember("y").AsFloat()};
    }
    // A single number fills both components, so 2 gives (2, 2).
    if (value.IsFloat() || value.IsInteger()) {
        return Vector2{value.AsFloat(), value.AsFloat()};
    }
    // Any other kind, Nil included, is reported and gives the default-built vector.
    Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
                                         "Expected an array for loading Vector2 from DynamicStructure.");
    return Vector2{};
}

Vector2 LoadVector2(const DynamicStructure& value, const Vector2& defaultValue)
{
    // Only Nil falls back to the default; a string still goes through the overload above, which
    // reports it and gives Vector2{} instead.
    return value.IsNil() ? defaultValue : LoadVector2(value);
}

Vector3 LoadVector3(const DynamicStructure& value)
{
    if (value.IsArray()) {
        return Vector3{value[0].AsFloat(), value[1].AsFloat(), value[2].AsFloat()};
    }
    if (value.IsStructure()) {
        return Vector3{value.GetMember("x").AsFloat(), value.GetMember("y").AsFloat(), value.GetMember("z").AsFloat()};
    }
    // Unlike LoadVector2, every other kind goes through AsFloat with no report.
    const float number = value.AsFloat();
    return Vector3{number, number, number};
}

DynamicStructure MatrixToDynamicStructure(const Matrix4& matrix)
{
    // All sixteen elements in storage order, which is the order DynamicStructureToMatrix reads
    // back.
    DynamicStructure elements = DynamicStructure::CreateArray();
    for (const float element : matrix.elements) {
        elements.PushValue(DynamicStructure(element));
    }
    return elements;
}

Matrix4 DynamicStructureToMatrix(const DynamicStructure& value, const Matrix4& defaultValue)
{
    // Fewer than sixteen elements, or no array, gives the default; elements past sixteen are
    // ignored.
    if (!value.IsArray() || value.ArraySize() < kMatrixElementCount) {
        return defaultValue;
    }
    Matrix4 matrix;
    for (size_t i = 0; i < kMatrixElementCount; ++i) {
        matrix.elements[i] = value[i].AsFloat();
    }
    return matrix;
}

bool LoadAxisFlags(std::array<bool, 3>& flags, const DynamicStructure& value)
{
    if (value.IsBoolean()) {
        // One boolean sets all three axes.
        flags.fill(value.AsBoolean());
        return true;
    }
    if (value.IsArray() && value.ArraySize() == flags.size()) {
        for (size_t i = 0; i < flags.size(); ++i) {
            // An element that is not a boolean counts as false.
            flags[i] = value[i].AsBooleanWithDefault(false);
        }
        return true;
    }
    // Any other shape returns false and leaves the flags unchanged.
    return false;
}

void LoadStringList(std::vector<std::string>& list, const DynamicStructure& value)
{
    // Appends to the list without clearing it; a value that is not an array leaves the list
    // unchanged.
    if (!value.IsArray()) {
        return;
    }
    for (const DynamicStructure& element : value.AsArray()) {
        list.push_back(element.AsString());
    }
}

TextureUnwrapMode ParseTextureUnwrapMode(const DynamicStructure& value)
{
    if (!value.IsString()) {
        return TextureUnwrapMode::Static;
    }
    const std::string text = value.AsString();
    // A missing, non-string or empty value all mean static.
    if (text.empty() || text == "static") {
        return TextureUnwrapMode::Static;
    }
    if (text == "projected") {
        return TextureUnwrapMode::Projected;
    }
    Grellwick::Core::Error::TriggerError(
        __FILE__, __LINE__, "Expected TextureUnwrapMode to be one of [ 'static', 'projected', 'tiled' ] found: '%s'",
        text.c_str());
    return TextureUnwrapMode::Static;
}

std::vector<Legacy::TrackSpline> ReadSplinePaths(const BundleComponent& splinePathComponent,
                                                 const std::string& missingDataError,
                                                 const std::string& tooFewPointsWarning)
{
    // Without a path array, the error is logged and no splines are returned.
    const DynamicStructure& paths = splinePathComponent.properties.GetMember("spline_path_data");
    if (!paths.IsArray()) {
        FerndexLogLine(kLogError, missingDataError);
        return {};
    }
    std::vector<Legacy::TrackSpline> splines;
    for (const DynamicStructure& path : paths.AsArray()) {
        const DynamicStructure& points = path.GetMember("points");
        // Paths with fewer than two points are logged and skipped, so a result's position need not
        // match its path's position in the component.
        if (!points.IsArray() || points.ArraySize() < 2) {
            FerndexLogLine(kLogWarning, tooFewPointsWarning);
            continue;
        }
        Legacy::TrackSpline& spline = splines.emplace_back();
        // A path without is_closed counts as open.
        spline.isClosed = path.GetMember("is_closed").AsBooleanWithDefault(false) ? 1 : 0;
        spline.controlPoints.reserve(points.ArraySize());
        for (const DynamicStructure& point : points.AsArray()) {
            spline.controlPoints.push_back(
                DynamicStructureToMatrix(point.GetMember("point_to_spline"), Matrix4::Identity()));
        }
    }
    return splines;
}

void CreateCurve(std::vector<Grellwick::Math::Curve>& curves, const BundleComponent& splinePathComponent,
                 const Matrix4& splineToWorld)
{
    const std::vector<Legacy::TrackSpline> splines = ReadSplinePaths(
        splinePathComponent, "Error: Cannot CreateCurve because SplinePathComponent does not have spline_path_data.",
        "Warning: Skipping CreateCurve for path because SplinePathComponent does not have enough control points.");
    for (const Legacy::TrackSpline& spline : splines) {
        std::vector<Vector3> controlPoints;
        controlPoints.reserve(spline.controlPoints.size());
        for (const Matrix4& pointToSpline : spline.controlPoints) {
            controlPoints.push_back(WorldPoint(pointToSpline, splineToWorld));
        }
        // Curves are appended in world space, one for each kept path and in the same order.
        curves.push_back(Grellwick::Math::Curve::CreateCatmullRom(controlPoints, spline.isClosed != 0));
    }
}

std::vector<Vector3> Triangulate(const std::vector<Vector3>& outline)
{
    std::vector<Implementation::RingPoint> ring;
    ring.reserve(outline.size());
    for (const Vector3& point : outline) {
        // Projects onto (x, z) and drops y; the output triangles use the original 3D points.
        ring.push_back(Implementation::RingPoint{point.x, point.z});
    }
    const std::vector<uint32> indices = Implementation::TriangulateRing(ring);
    std::vector<Vector3> triangles;
    triangles.reserve(outline.size() * 3);
    for (const uint32 index : indices) {
        // The ring holds the outline's points in their original order, so each ring index is also
        // an outline index.
        triangles.push_back(outline[index]);
    }
    return triangles;
}

std::string GetVersionString()
{
    return "Ferndex v" + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
           std::to_string(kVersionPatch) + kBuildSuffix;
}

} // namespace Ferndex
