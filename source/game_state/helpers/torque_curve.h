#pragma once
// An engine's torque over its speed: plot points of (rpm, torque) that are
// normalised once (sorted by speed, torques divided by the largest) and then
// read with linear interpolation between neighbours.

#include <vector>

namespace Vellmara::GameState {

class TorqueCurve {
public:
    // Refused with a report once normalised, for negative values, and within
    // 0.1 rpm of an existing point.
    void AddPlotPoint(double engineSpeed, double torque);
    void NormalizeTorqueCurve();
    // Torque at the engine speed: the first point's below the curve, the last
    // point's above it. 0 after a report when not normalised.
    double GetOutputValue(double engineSpeed) const;

    double GetMaximumTorque() const { return mMaximumTorque; }
    bool IsNormalized() const { return mNormalized; }

private:
    struct PlotPoint {
        double engineSpeed; // rpm
        double torque;      // N m, a fraction of the maximum once normalised
    };

    std::vector<PlotPoint> mPlotPoints;
    double mMaximumTorque = 0.0;
    bool mNormalized = false;
};

// The racecar engine's curve, normalised: 25 N m at 500 rpm or less, 162 at
// 4500 rpm, 0 from 8000 rpm.
const TorqueCurve& GetDefaultTorqueCurve();

} // namespace Vellmara::GameState
