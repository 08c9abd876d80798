/*
 * Builds an engine torque curve from plot points, normalises it once and then gives the torque at
 * any engine speed by linear interpolation. AddPlotPoint calls must all come before
 * NormalizeTorqueCurve, and GetOutputValue only answers after it. The default racecar curve is
 * built the same way on first use and then shared.
 */
#include "source/game_state/helpers/torque_curve.h"

#include "grellwick/core/gw_error.h"

#include <algorithm>
#include <cmath>

namespace Vellmara::GameState {

using Grellwick::Core::Error::TriggerError;

void TorqueCurve::AddPlotPoint(double engineSpeed, double torque)
{
    if (mNormalized) {
        TriggerError(__FILE__, __LINE__, "Cannot add more plot points to a table that is already normalized.");
        return;
    }
    if (engineSpeed < 0.0) {
        TriggerError(__FILE__, __LINE__, "Cannot add plot point for engine speeds less than zero.");
        return;
    }
    if (torque < 0.0) {
        TriggerError(__FILE__, __LINE__, "Cannot add plot point for torque amounts that are less than zero.");
        return;
    }
    // Points closer than 0.1 rpm count as the same speed, so 1000 and 1000.05 clash. This also
    // keeps every gap between sorted neighbours at least 0.1, and the interpolation divides by
    // that gap.
    const bool taken = std::any_of(mPlotPoints.begin(), mPlotPoints.end(), [engineSpeed](const PlotPoint& point) {
        return std::fabs(point.engineSpeed - engineSpeed) < 0.1;
    });
    if (taken) {
        TriggerError(__FILE__, __LINE__, "Cannot plot a point on top of another point!");
        return;
    }
    mPlotPoints.push_back({engineSpeed, torque});
}

void TorqueCurve::NormalizeTorqueCurve()
{
    if (mPlotPoints.empty()) {
        TriggerError(__FILE__, __LINE__,
                     "Cannot normalize a table without plotted points. Call AddPlotPoint() to make it interesting.");
        return;
    }
    const auto strongest = std::max_element(mPlotPoints.begin(), mPlotPoints.end(),
        [](const PlotPoint& left, const PlotPoint& right) { return left.torque < right.torque; });
    mMaximumTorque = strongest->torque;
    // Sorting by speed lets GetOutputValue find the surrounding pair with one forward scan.
    std::sort(mPlotPoints.begin(), mPlotPoints.end(),
        [](const PlotPoint& left, const PlotPoint& right) { return left.engineSpeed < right.engineSpeed; });
    // A curve of zeros stays all zeros rather than dividing by nothing.
    if (mMaximumTorque > 0.0) {
        for (PlotPoint& point : mPlotPoints) {
            point.torque /= mMaximumTorque;
        }
    }
    mNormalized = true;
}

double TorqueCurve::GetOutputValue(double engineSpeed) const
{
    if (!mNormalized) {
        TriggerError(__FILE__, __LINE__,
                     "Cannot get output of a TorqueCurve that has not been normalized. Call NormalizeTorqueCurve().");
        return 0.0;
    }
    // The flag is only set when there is at least one point, so front() and back() always exist
    // here.
    if (engineSpeed < mPlotPoints.front().engineSpeed) {
        return mPlotPoints.front().torque * mMaximumTorque;
    }
    // The first point at or above the speed is the upper neighbour. For example, at 4250 rpm on
    // the default curve the points 4000 (158) and 4500 (162) give a fraction of 0.5, and scaling
    // back by the maximum gives 160 N m.
    for (size_t index = 1; index < mPlotPoints.size(); ++index) {
        const PlotPoint& upper = mPlotPoints[index];
        if (upper.engineSpeed >= engineSpeed) {
            const PlotPoint& lower = mPlotPoints[index - 1];
            const double fraction = (engineSpeed - lower.engineSpeed) / (upper.engineSpeed - lower.engineSpeed);
            return (lower.torque + (upper.torque - lower.torque) * fraction) * mMaximumTorque;
        }
    }
    // This is reached for speeds past the last point, and for any speed at or above the point of a
    // one-point curve.
    return mPlotPoints.back().torque * mMaximumTorque;
}

const TorqueCurve& GetDefaultTorqueCurve()
{
    // Built once, on the first call, as a function-local static. Its maximum is 162, so the 4500
    // rpm point becomes exactly 1.
    static const TorqueCurve curve = [] {
        static constexpr double kPlotPoints[][2] = {{500, 25}, {1000, 75}, {1500, 112}, {2000, 130}, {2500, 137},
            {3000, 150}, {3500, 155}, {4000, 158}, {4500, 162}, {5000, 160}, {5500, 159}, {6000, 156.5},
            {6500, 151}, {7000, 127}, {7500, 25}, {8000, 0}};
        TorqueCurve built;
        for (const auto& point : kPlotPoints) {
            built.AddPlotPoint(point[0], point[1]);
        }
        built.NormalizeTorqueCurve();
        return built;
    }();
    return curve;
}

} // namespace Vellmara::GameState
