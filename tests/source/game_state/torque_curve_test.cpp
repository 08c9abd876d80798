// The engine's torque curve: interpolation, its ends, and refused points.
#include "source/game_state/helpers/torque_curve.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using Vellmara::GameState::GetDefaultTorqueCurve;
using Vellmara::GameState::TorqueCurve;

// The default curve comes normalized with a peak of 162. The table checks three regions: below the
// first point the first torque holds (25 from 0 up to 500 rpm), between points values are
// interpolated (6250 gives 153.75), and from 8000 upward the output stays 0.
TEST(TorqueCurve, TheDefaultCurveInterpolatesBetweenItsPoints)
{
    const TorqueCurve& curve = GetDefaultTorqueCurve();
    EXPECT_TRUE(curve.IsNormalized());
    EXPECT_DOUBLE_EQ(curve.GetMaximumTorque(), 162.0);
    const double cases[][2] = {{0, 25}, {500, 25}, {750, 50}, {800, 55}, {4500, 162}, {6250, 153.75},
                               {7250, 76}, {8000, 0}, {9000, 0}};
    for (const auto& test : cases) {
        EXPECT_NEAR(curve.GetOutputValue(test[0]), test[1], 1e-9) << test[0] << " rpm";
    }
}

TEST(TorqueCurve, PointsAreAddedInAnyOrderAndRefusedWhenBad)
{
    TorqueCurve curve;
    VellmaraTest::ErrorRecorder errors;
    // An unnormalized curve refuses to answer, reports an error and returns 0.
    EXPECT_EQ(curve.GetOutputValue(1000), 0.0);
    EXPECT_TRUE(errors.Contains("Cannot get output of a TorqueCurve that has not been normalized."));
    // Normalizing with no points fails, and the curve stays unnormalized.
    curve.NormalizeTorqueCurve();
    EXPECT_TRUE(errors.Contains("Cannot normalize a table without plotted points."));
    EXPECT_FALSE(curve.IsNormalized());

    errors.Clear();
    // Points may be added out of order. The negative speed, the negative torque and the point 0.05
    // rpm from 2000 are each refused with one message, in that order, so 2000.05 counts as on top
    // of 2000.
    curve.AddPlotPoint(2000, 50);
    curve.AddPlotPoint(1000, 100);
    curve.AddPlotPoint(-1, 10);
    curve.AddPlotPoint(3000, -1);
    curve.AddPlotPoint(2000.05, 70);
    EXPECT_EQ(errors.Messages(), (std::vector<std::string>{"Cannot add plot point for engine speeds less than zero.",
                                                           "Cannot add plot point for torque amounts that are less than zero.",
                                                           "Cannot plot a point on top of another point!"}));
    curve.NormalizeTorqueCurve();
    // 1500 lies halfway between 1000 at 100 and 2000 at 50, giving 75. Outside the points the end
    // values hold: 100 at 500 and 50 at 2500.
    EXPECT_DOUBLE_EQ(curve.GetOutputValue(1500), 75.0);
    EXPECT_DOUBLE_EQ(curve.GetOutputValue(500), 100.0);
    EXPECT_DOUBLE_EQ(curve.GetOutputValue(2500), 50.0);

    errors.Clear();
    // Adding after normalizing is refused, and 4000 still reads the last kept point's 50.
    curve.AddPlotPoint(4000, 10);
    EXPECT_TRUE(errors.Contains("Cannot add more plot points to a table that is already normalized."));
    EXPECT_DOUBLE_EQ(curve.GetOutputValue(4000), 50.0);
}
