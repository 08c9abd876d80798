// Catmull-Rom curves: construction, evaluation, length, sampling and the
// degenerate inputs (too few points, repeated points, bad parameters).
#include "grellwick/math/gw_curve.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Grellwick::Math::Curve;
using Grellwick::Math::Vector3;
using VellmaraTest::ErrorRecorder;

namespace {

// Checks each component on its own, so a failure names the axis that is off; the default tolerance
// of 1e-5 suits coordinates of order one to ten.
void ExpectVectorNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Used by the out-of-range and degenerate cases to show that no NaN or infinity comes out of an
// evaluation.
bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Corners of a 4 by 4 square in the xz plane, in order round it. Closed, it makes four segments;
// open, it makes three, from the origin to (0, 0, 4).
const std::vector<Vector3> kSquare = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}};

} // namespace

TEST(Curve, TwoOpenPointsUseAReflectedPhantomBeforeTheStart)
{
    ErrorRecorder errors;
    // Two points, open, give exactly one segment, kept as a start, two controls and an end.
    const Curve curve = Curve::CreateCatmullRom({{0, 0, 0}, {3, 0, 0}}, false);
    ASSERT_EQ(curve.GetSegmentCount(), 1u);
    const Curve::Segment& segment = curve.GetSegments()[0];
    ExpectVectorNear(segment.mStart, {0, 0, 0});
    ExpectVectorNear(segment.mControl1, {5.0f / 6.0f, 0, 0});
    ExpectVectorNear(segment.mControl2, {2.5f, 0, 0});
    ExpectVectorNear(segment.mEnd, {3, 0, 0});
    // The expected midpoint is the cubic Bezier mix of the four stored points, (0 + 3·5/6 + 3·2.5
    // + 3) / 8 = 1.625, so the controls are the segment's Bezier form.
    ExpectVectorNear(curve.GetPosition(0.5f), {1.625f, 0, 0});
    EXPECT_FALSE(curve.IsLooping());
    EXPECT_TRUE(errors.Empty());
}

TEST(Curve, PassesThroughEveryPointOpenOrClosed)
{
    const std::vector<Vector3> bent = {{0, 0, 0}, {2, 1, 0}, {3, 3, 1}, {1, 5, 2}, {-2, 4, 0}};
    // Five bent points give four segments open and five closed, where the last segment runs back
    // to the first point.
    for (const bool looping : {false, true}) {
        const Curve curve = Curve::CreateCatmullRom(bent, looping);
        ASSERT_EQ(curve.GetSegmentCount(), looping ? bent.size() : bent.size() - 1);
        for (size_t k = 0; k < curve.GetSegmentCount(); ++k) {
            // A whole-number parameter k lands exactly on point k.
            ExpectVectorNear(curve.GetPosition(float(k)), bent[k]);
        }
        // A parameter equal to the segment count is the far end: the last point when open, the
        // first point again when closed.
        ExpectVectorNear(curve.GetPosition(float(curve.GetSegmentCount())), looping ? bent[0] : bent.back());
    }
}

TEST(Curve, ClosedCurveOfTwoPointsGoesThereAndBack)
{
    const Curve curve = Curve::CreateCatmullRom({{0, 0, 0}, {6, 0, 0}}, true);
    // Closed, each point starts a segment, so two points make one segment out and one back.
    ASSERT_EQ(curve.GetSegmentCount(), 2u);
    // The first segment keeps the second point as its point after next.
    ExpectVectorNear(curve.GetSegments()[0].mControl2, {5, 0, 0});
    // With the second point as the point after next, the first segment's second control is 6 - (6
    // - 0) / 6 = 5.
    ExpectVectorNear(curve.GetSegments()[1].mStart, {6, 0, 0});
    ExpectVectorNear(curve.GetSegments()[1].mEnd, {0, 0, 0});
}

TEST(Curve, FewerThanTwoPointsAreReportedAndGiveAnEmptyCurve)
{
    // An empty list and a single point, each open and closed, make four constructions.
    const std::vector<std::vector<Vector3>> inputs = {{}, {{1, 2, 3}}};
    for (const auto& points : inputs) {
        for (const bool looping : {false, true}) {
            ErrorRecorder errors;
            Curve curve = Curve::CreateCatmullRom(points, looping);
            EXPECT_EQ(curve.GetSegmentCount(), 0u);
            // Each construction reports exactly once.
            ASSERT_EQ(errors.Count(), 1u);
            EXPECT_EQ(errors.Messages()[0], "gwError: Expected at least 2 points for a CatMullRom curve.");

            // Everything on the empty curve stays safe.
            EXPECT_EQ(curve.ComputeLength(10), 0.0f);
            // Filled beforehand, so the empty result shows that the call clears its output rather
            // than only adding nothing.
            std::vector<Vector3> positions{{9, 9, 9}};
            curve.SamplePositions(positions, 4);
            EXPECT_TRUE(positions.empty());
            // Drops the construction report, so the count below covers only the next three calls.
            errors.Clear();
            // The empty curve answers a default Vector3 for both position and tangent.
            EXPECT_EQ(curve.GetPosition(0), Vector3());
            EXPECT_EQ(curve.GetTangent(0), Vector3());
            std::vector<Vector3> tangents;
            std::vector<float> tValues;
            curve.SampleEvenly(positions, tangents, tValues, 1.0f, 10);
            EXPECT_TRUE(positions.empty() && tangents.empty() && tValues.empty());
            // Three reports in all across GetPosition, GetTangent and SampleEvenly.
            EXPECT_EQ(errors.Count(), 3u);
        }
    }
}

TEST(Curve, ParameterRangeExtrapolatesNearTheEndsAndReportsBeyond)
{
    const Curve curve = Curve::CreateCatmullRom(kSquare, true);
    ASSERT_EQ(curve.GetSegmentCount(), 4u);
    const Vector3 start = kSquare[0];
    const Vector3 startTangent = curve.GetTangent(0);
    // At t = 4 the closed square is back at its start, so this end tangent is the answer for
    // parameters beyond the top.
    const Vector3 endTangent = curve.GetTangent(4);

    struct Case {
        float t;
        bool reported;
    };
    // From -0.5 to 4.5 the curve answers silently, reaching half a segment past either end. From 5
    // upward and -1 downward, at ±1e30 and for NaN, each call reports.
    const Case cases[] = {
        {4.0f, false},  {4.5f, false}, {-0.5f, false}, {0.0f, false}, {3.99f, false},
        {5.0f, true},   {6.5f, true},  {-1.0f, true},  {-2.0f, true}, {1e30f, true},
        {-1e30f, true}, {std::numeric_limits<float>::quiet_NaN(), true},
    };
    for (const Case& c : cases) {
        ErrorRecorder errors;
        const Vector3 position = curve.GetPosition(c.t);
        const Vector3 tangent = curve.GetTangent(c.t);
        // Even a reported call has to return finite values, including for NaN and ±1e30.
        EXPECT_TRUE(IsFinite(position) && IsFinite(tangent)) << c.t;
        if (!c.reported) {
            EXPECT_TRUE(errors.Empty()) << c.t;
            continue;
        }
        // One report from the position call and one from the tangent call.
        ASSERT_EQ(errors.Count(), 2u) << c.t;
        EXPECT_EQ(errors.Messages()[0], "gwError: Cannot get the position from out range t values.");
        EXPECT_EQ(errors.Messages()[1], "gwError: Cannot get the tangent from out range t values.");
        // Out of range answers the nearest end; the closed square ends where it starts.
        ExpectVectorNear(position, start);
        // NaN compares false with 0, so a NaN case expects the start tangent.
        ExpectVectorNear(tangent, c.t > 0 ? endTangent : startTangent);
    }
    ExpectVectorNear(curve.GetPosition(4), start);
}

TEST(Curve, LengthIsMeasuredOnceAndReusedUntilAFinerOneIsAsked)
{
    const Curve fresh = Curve::CreateCatmullRom(kSquare, true);
    // Each measurement works on its own copy, so no stored length carries over from one sample
    // count to the next.
    auto measureFresh = [&](size_t samples) {
        Curve copy = fresh;
        return copy.ComputeLength(samples);
    };
    const float coarse = measureFresh(5);
    const float medium = measureFresh(10);
    const float fine = measureFresh(20);
    // More samples per segment follow the curve more closely, so the summed chords grow: coarse <
    // medium < fine.
    ASSERT_LT(coarse, medium);
    ASSERT_LT(medium, fine);
    // On a straight line the samples run from the start to the last sample
    // before the end: the final piece up to the end point is not measured.
    Curve line = Curve::CreateCatmullRom({{-10, 0, 0}, {0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, false);
    // At 100 samples a segment over three segments, the last sample is at t = 2.99, so the length
    // is that sample's x less the start's -10.
    EXPECT_NEAR(line.ComputeLength(100), line.GetPosition(2.99f).x + 10.0f, 1e-3f);

    // A copy of the unmeasured curve, so the first call below really measures.
    Curve curve = fresh;
    EXPECT_EQ(curve.ComputeLength(10), medium);
    // Asking for fewer samples than the stored measurement used returns the stored finer length.
    EXPECT_EQ(curve.ComputeLength(5), medium);
    // Asking for more samples than before measures again.
    EXPECT_EQ(curve.ComputeLength(20), fine);
    // Zero samples per segment measure nothing and give 0.
    EXPECT_EQ(measureFresh(0), 0.0f);
}

TEST(Curve, SamplePositionsTakesEvenStepsOfEachSegment)
{
    const Curve curve = Curve::CreateCatmullRom({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 1}}, false);
    std::vector<Vector3> positions;
    curve.SamplePositions(positions, 4);
    // Three segments at four samples each. Sample i lies at t = i / 4, and the end at t = 3 is not
    // included.
    ASSERT_EQ(positions.size(), 12u);
    ExpectVectorNear(positions[0], {0, 0, 0});
    ExpectVectorNear(positions[4], {1, 0, 0});
    // Index 6 is t = 6 / 4 = 1.5, and index 11 is t = 2.75, the last sample before the end.
    ExpectVectorNear(positions[6], curve.GetPosition(1.5f));
    ExpectVectorNear(positions[11], curve.GetPosition(2.75f));
}

TEST(Curve, SampleEvenlyPlacesSamplesAboutOneSpacingApart)
{
    // A straight line along x, travelled forwards at varying speed.
    const Curve curve = Curve::CreateCatmullRom({{-10, 0, 0}, {0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, false);
    std::vector<Vector3> positions;
    std::vector<Vector3> tangents;
    std::vector<float> tValues;
    const float spacing = 2.0f;
    const size_t samplesPerSegment = 100;
    curve.SampleEvenly(positions, tangents, tValues, spacing, samplesPerSegment);

    ASSERT_EQ(positions.size(), tangents.size());
    ASSERT_EQ(positions.size(), tValues.size());
    // 30 units at a little over 2 apart: 14 samples between start and end.
    ASSERT_EQ(positions.size(), 16u);
    ExpectVectorNear(positions.front(), {-10, 0, 0});
    ExpectVectorNear(positions.back(), {20, 0, 0});
    // The first sample is the start point at t = 0.
    EXPECT_FLOAT_EQ(tValues.front(), 0.0f);
    // The last t stops just short of the segment count, 3 - 0.0001, while its position is the end
    // point itself.
    EXPECT_FLOAT_EQ(tValues.back(), 2.9999f);

    // No chord of this curve is longer than 0.2, so each gap is a spacing
    // plus at most one chord.
    for (size_t i = 1; i + 1 < positions.size(); ++i) {
        // Each stored position and tangent is the curve's evaluation at the stored t.
        ExpectVectorNear(positions[i], curve.GetPosition(tValues[i]));
        ExpectVectorNear(tangents[i], curve.GetTangent(tValues[i]));
        const float gap = positions[i].x - positions[i - 1].x;
        EXPECT_GE(gap, spacing - 1e-4f) << i;
        EXPECT_LE(gap, spacing + 0.2f) << i;
        // The parameters rise strictly, so the samples keep the direction of travel.
        EXPECT_GT(tValues[i], tValues[i - 1]);
    }
}

TEST(Curve, SampleEvenlyOnAnEvenSegmentLagsOneChordPerSample)
{
    // The middle segment of evenly spaced points on a line is travelled at
    // even speed: chords of 0.1 for 100 samples over 10 units. A spacing of
    // 12 puts the first sample 2 units into it; each later sample lies a
    // spacing plus the previous sample's chord beyond.
    const Curve curve = Curve::CreateCatmullRom({{-10, 0, 0}, {0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}}, false);
    std::vector<Vector3> positions;
    std::vector<Vector3> tangents;
    std::vector<float> tValues;
    curve.SampleEvenly(positions, tangents, tValues, 12.0f, 100);
    ASSERT_GE(positions.size(), 3u);
    // The first segment spans x = -10 to 0, 10 units, so 12 units of spacing land 2 units into the
    // second segment, at t = 1 + 2 / 10 = 1.2.
    EXPECT_NEAR(positions[1].x, 2.0f, 1e-3f);
    EXPECT_NEAR(tValues[1], 1.2f, 1e-4f);
    // The tangent is the derivative per unit of t, and the even middle segment covers 10 units per
    // unit of t.
    ExpectVectorNear(tangents[1], {10, 0, 0}, 1e-3f);
    // The next sample lies a spacing plus one 0.1 chord further on: 2 + 12 + 0.1 = 14.1.
    EXPECT_NEAR(positions[2].x, 14.1f, 0.01f);
}

TEST(Curve, RepeatedPointsNeverDivideByZero)
{
    // Two equal points, three equal points, and a point repeated inside a straight line, each
    // tried open and closed.
    const std::vector<std::vector<Vector3>> inputs = {
        {{1, 1, 1}, {1, 1, 1}},
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
        {{0, 0, 0}, {5, 0, 0}, {5, 0, 0}, {10, 0, 0}},
    };
    for (const auto& points : inputs) {
        for (const bool looping : {false, true}) {
            ErrorRecorder errors;
            Curve curve = Curve::CreateCatmullRom(points, looping);
            std::vector<Vector3> positions;
            std::vector<Vector3> tangents;
            std::vector<float> tValues;
            curve.SampleEvenly(positions, tangents, tValues, 0.5f, 20);
            // Even with segments of zero length, both ends are still emitted.
            ASSERT_GE(positions.size(), 2u);
            for (size_t i = 0; i < positions.size(); ++i) {
                EXPECT_TRUE(IsFinite(positions[i]) && IsFinite(tangents[i]) && std::isfinite(tValues[i]));
            }
            EXPECT_TRUE(std::isfinite(curve.ComputeLength(20)));
            // None of these inputs is reported as an error.
            EXPECT_TRUE(errors.Empty());
        }
    }
    // A curve that never moves has nothing between its start and end.
    const Curve still = Curve::CreateCatmullRom({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, false);
    std::vector<Vector3> positions;
    std::vector<Vector3> tangents;
    std::vector<float> tValues;
    still.SampleEvenly(positions, tangents, tValues, 0.5f, 20);
    // Exactly the start and the end, with nothing sampled between them.
    EXPECT_EQ(positions.size(), 2u);
}

TEST(Curve, SampleEvenlyRefusesASpacingThatIsNotPositive)
{
    const Curve curve = Curve::CreateCatmullRom(kSquare, false);
    // NaN is refused along with zero and negative spacings, although every comparison with it is
    // false.
    for (const float spacing : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        ErrorRecorder errors;
        std::vector<Vector3> positions;
        std::vector<Vector3> tangents;
        std::vector<float> tValues;
        curve.SampleEvenly(positions, tangents, tValues, spacing, 10);
        ASSERT_EQ(errors.Count(), 1u) << spacing;
        EXPECT_TRUE(errors.Contains("gwExternalError: Expected spacing to be greater than 0")) << spacing;
        // A refused spacing still yields the first and last points of the open square.
        ASSERT_EQ(positions.size(), 2u);
        ExpectVectorNear(positions[0], kSquare.front());
        ExpectVectorNear(positions[1], kSquare.back());
    }
    // No samples per segment leaves only the two ends.
    std::vector<Vector3> positions;
    std::vector<Vector3> tangents;
    std::vector<float> tValues;
    // Zero samples per segment is not one of the refused cases shown here; it still gives two
    // positions.
    curve.SampleEvenly(positions, tangents, tValues, 1.0f, 0);
    EXPECT_EQ(positions.size(), 2u);
}
