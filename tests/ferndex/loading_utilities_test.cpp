// Value conversions, centre-line curves from spline path components, the
// outline triangulation on track points and the version text.
#include "ferndex/loading_utilities.h"
#include "support/log_capture.h"
#include "spline_fixtures.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace Ferndex;
using VellmaraTest::LogCapture;
using Grellwick::Core::DynamicStructure;
using Grellwick::Math::Matrix4;
using Grellwick::Math::Vector2;
using Grellwick::Math::Vector3;
using VellmaraTest::ErrorRecorder;

namespace {

// Builds a DynamicStructure array with one float element per value, in the order given, for the
// loaders' array form.
DynamicStructure Numbers(std::initializer_list<float> values)
{
    DynamicStructure array = DynamicStructure::CreateArray();
    for (const float value : values) {
        array.PushValue(DynamicStructure(value));
    }
    return array;
}

// Builds an array of the integers 0 to count - 1. It serves both as an array of the wrong length
// (15 or 17 for a matrix, 2 for axis flags) and as a list of non-string items.
DynamicStructure Counting(int count)
{
    DynamicStructure array = DynamicStructure::CreateArray();
    for (int i = 0; i < count; ++i) {
        array.PushValue(DynamicStructure(i));
    }
    return array;
}

} // namespace

TEST(LoadingUtilities, VectorsReadFromArraysStructuresAndNumbers)
{
    // The recorder collects the errors reported while it is in scope. It must stay empty through
    // the accepted shapes and then hold exactly one message.
    ErrorRecorder errors;
    // The accepted shapes are a structure of named members, where missing members read as 0; a
    // single number, which fills every component; an array, read in order; and nil, which gives
    // the default passed in.
    EXPECT_EQ(LoadVector2(DynamicStructure{{"x", DynamicStructure(2)}}), (Vector2{2, 0}));
    EXPECT_EQ(LoadVector2(DynamicStructure(3)), (Vector2{3, 3}));
    EXPECT_EQ(LoadVector2(Numbers({1.5f, -2})), (Vector2{1.5f, -2}));
    EXPECT_EQ(LoadVector2(DynamicStructure(), Vector2{1, 1}), (Vector2{1, 1}));
    EXPECT_TRUE(errors.Empty());
    // A string is none of the accepted shapes, so the result is all zeros and one error is
    // reported.
    EXPECT_EQ(LoadVector2(DynamicStructure("3")), (Vector2{0, 0}));
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{"Expected an array for loading Vector2 from DynamicStructure."});

    errors.Clear();
    // The boolean true reads as 1 in every component. Nil with no default passed reads as zeros.
    EXPECT_EQ(LoadVector3(DynamicStructure(true)), (Vector3{1, 1, 1}));
    EXPECT_EQ(LoadVector3(DynamicStructure()), (Vector3{0, 0, 0}));
    EXPECT_EQ(LoadVector3(Numbers({1, 2, 3})), (Vector3{1, 2, 3}));
    EXPECT_EQ(LoadVector3(DynamicStructure{{"z", DynamicStructure(5)}}), (Vector3{0, 0, 5}));
    EXPECT_TRUE(errors.Empty());
}

TEST(LoadingUtilities, MatricesNeedSixteenElements)
{
    // Only element 12 differs from a default matrix. Converting to a structure and back must give
    // the same matrix, with each element stored as a float.
    Matrix4 translated;
    translated[12] = 7;
    const DynamicStructure stored = MatrixToDynamicStructure(translated);
    ASSERT_EQ(stored.ArraySize(), 16u);
    EXPECT_TRUE(stored[12].IsFloat());
    EXPECT_EQ(DynamicStructureToMatrix(stored, Matrix4()), translated);

    Matrix4 fallback;
    fallback[0] = 9;
    // Fifteen elements or a non-array give back the fallback unchanged. With 17 elements only the
    // first 16 are read, so element 0 reads 0 and element 15 reads 15, and the 17th is ignored.
    EXPECT_EQ(DynamicStructureToMatrix(Counting(15), fallback), fallback);
    EXPECT_EQ(DynamicStructureToMatrix(DynamicStructure("x"), fallback), fallback);
    const Matrix4 first16 = DynamicStructureToMatrix(Counting(17), fallback);
    EXPECT_EQ(first16[0], 0.0f);
    EXPECT_EQ(first16[15], 15.0f);
}

TEST(LoadingUtilities, FlagsStringListsAndUnwrapModes)
{
    // All flags start true, so any flag cleared by a load shows up.
    std::array<bool, 3> flags = {true, true, true};
    EXPECT_TRUE(LoadAxisFlags(flags, DynamicStructure(false)));
    EXPECT_EQ(flags, (std::array<bool, 3>{false, false, false}));
    DynamicStructure three = DynamicStructure::CreateArray();
    three.PushValue(DynamicStructure(true));
    three.PushValue(DynamicStructure(0));
    three.PushValue(DynamicStructure("true"));
    // Each item of a three-element array is read as a boolean on its own: true gives true, 0 gives
    // false and the string "true" gives true.
    EXPECT_TRUE(LoadAxisFlags(flags, three));
    EXPECT_EQ(flags, (std::array<bool, 3>{true, false, true}));
    // An array of the wrong length or a plain number returns false and leaves the flags as they
    // were.
    EXPECT_FALSE(LoadAxisFlags(flags, Counting(2)));
    EXPECT_FALSE(LoadAxisFlags(flags, DynamicStructure(1)));
    EXPECT_EQ(flags, (std::array<bool, 3>{true, false, true}));

    std::vector<std::string> list = {"kept"};
    // Items are appended after the existing "kept", and integers are turned into their text. A
    // non-array input adds nothing and reports nothing.
    LoadStringList(list, Counting(2));
    LoadStringList(list, DynamicStructure("not a list"));
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "0", "1"}));

    ErrorRecorder errors;
    // "projected" and "static" are parsed. An empty string or a non-string falls back to Static
    // without an error. "tiled" also gives Static, but it reports an error.
    EXPECT_EQ(ParseTextureUnwrapMode(DynamicStructure("projected")), TextureUnwrapMode::Projected);
    EXPECT_EQ(ParseTextureUnwrapMode(DynamicStructure("static")), TextureUnwrapMode::Static);
    EXPECT_EQ(ParseTextureUnwrapMode(DynamicStructure("")), TextureUnwrapMode::Static);
    EXPECT_EQ(ParseTextureUnwrapMode(DynamicStructure(1)), TextureUnwrapMode::Static);
    EXPECT_TRUE(errors.Empty());
    EXPECT_EQ(ParseTextureUnwrapMode(DynamicStructure("tiled")), TextureUnwrapMode::Static);
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{
                                     "Expected TextureUnwrapMode to be one of [ 'static', 'projected', 'tiled' ] found: 'tiled'"});
}

TEST(LoadingUtilities, CurvesAreBuiltInWorldSpaceFromPathsWithEnoughPoints)
{
    // The first path is open with a single point, so it is skipped with a warning. The second path
    // is closed with three points and becomes the only curve.
    const BundleComponent component = FerndexTest::MakeSplinePathComponent(
        {{false, {{5, 5, 5}}}, {true, {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}}}});
    Matrix4 splineToWorld;
    // Element 12 moves x by 10, so control point (0,0,0) lands at (10,0,0) and (4,0,0) at
    // (14,0,0). Parameter 1.0 lands on the second control point, and three closed points give
    // three segments.
    splineToWorld[12] = 10;

    LogCapture log("curve_log.txt", "Ferndex");
    std::vector<Grellwick::Math::Curve> curves;
    CreateCurve(curves, component, splineToWorld);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_TRUE(curves[0].IsLooping());
    EXPECT_EQ(curves[0].GetSegmentCount(), 3u);
    EXPECT_EQ(curves[0].GetPosition(0.0f), (Vector3{10, 0, 0}));
    EXPECT_EQ(curves[0].GetPosition(1.0f), (Vector3{14, 0, 0}));
    EXPECT_TRUE(log.Contains("Ferndex: Warning: Skipping CreateCurve for path because SplinePathComponent does not "
                             "have enough control points."));

    // A component without spline_path_data logs an error and adds nothing. The count stays at 1,
    // which shows CreateCurve appends to the vector.
    CreateCurve(curves, BundleComponent(), splineToWorld);
    EXPECT_EQ(curves.size(), 1u);
    EXPECT_TRUE(log.Contains(
        "Ferndex: Error: Cannot CreateCurve because SplinePathComponent does not have spline_path_data."));
}

TEST(LoadingUtilities, OutlinesTriangulateOnTheirOwnPoints)
{
    const std::vector<Vector3> square = {{0, 1, 0}, {0, 2, 3}, {3, 3, 3}, {3, 4, 0}};
    const std::vector<Vector3> triangles = Triangulate(square);
    // Four points give two triangles, six vertices in all, and every vertex is one of the input
    // points. The y values differ, yet the winding is checked in (x, z).
    ASSERT_EQ(triangles.size(), 6u);
    for (const Vector3& point : triangles) {
        EXPECT_NE(std::find(square.begin(), square.end(), point), square.end());
    }
    // Counter-clockwise in (x, z): faces up under the engine's clockwise-front rule.
    for (size_t i = 0; i < triangles.size(); i += 3) {
        const Vector3& a = triangles[i];
        const Vector3& b = triangles[i + 1];
        const Vector3& c = triangles[i + 2];
        EXPECT_GT((b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x), 0.0f);
    }
    // With fewer than three points there is no triangle.
    EXPECT_TRUE(Triangulate({{0, 0, 0}, {1, 0, 1}}).empty());
}

TEST(LoadingUtilities, VersionText) { EXPECT_EQ(GetVersionString(), "Ferndex v0.2.11"); }
