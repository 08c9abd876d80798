#pragma once
// A 3D path of cubic Bezier segments built as a Catmull-Rom spline through a
// list of points, open or closed: racetrack centre lines and other paths. The
// curve parameter t runs over whole segments: t = k + u is the local
// parameter u (0..1) of segment k.

#include "grellwick/core/gw_defines.h"
#include "grellwick/math/gw_vector.h"

#include <vector>

namespace Grellwick::Math {

class Curve {
public:
    // Consecutive segments share their end and start points.
    struct Segment {
        Vector3 mStart;
        Vector3 mControl1;
        Vector3 mControl2;
        Vector3 mEnd;
    };

    Curve() = default;

    // Needs at least 2 points; fewer are reported and give an empty curve.
    static Curve CreateCatmullRom(const std::vector<Vector3>& points, bool looping);

    // Length of the polyline through samplesPerSegment samples of every
    // segment (the end point of the last segment is not sampled). The result
    // is kept and reused while no finer measurement is asked for.
    float ComputeLength(size_t samplesPerSegment);

    // t from -1 to the segment count + 1; values just outside 0..count
    // extrapolate the first or last segment. Further out the call is reported
    // and answers the nearest end of the curve (zero for an empty curve).
    Vector3 GetPosition(float t) const;
    // The derivative with respect to the local parameter, not normalised.
    Vector3 GetTangent(float t) const;

    // samplesPerSegment points of each segment, evenly in t.
    void SamplePositions(std::vector<Vector3>& positions, const size_t& samplesPerSegment) const;
    // Points about every spacing units along the curve, measured on chords of
    // 1 / samplesPerSegment of a segment; the first is the start, the last the
    // end point at t = segment count - 0.0001. A chord receives at most one
    // sample and is then not counted, so each gap is one spacing plus that
    // chord: pick samplesPerSegment so chords are short against the spacing.
    void SampleEvenly(std::vector<Vector3>& positions, std::vector<Vector3>& tangents, std::vector<float>& tValues,
                      float spacing, size_t samplesPerSegment) const;

    static Vector3 EvaluateBezier(float u, const Vector3& p0, const Vector3& c1, const Vector3& c2, const Vector3& p3);
    static Vector3 EvaluateBezierTangent(float u, const Vector3& p0, const Vector3& c1, const Vector3& c2,
                                         const Vector3& p3);

    const std::vector<Segment>& GetSegments() const { return mSegments; }
    size_t GetSegmentCount() const { return mSegments.size(); }
    bool IsLooping() const { return mLooping; }

private:
    static Vector3 EvaluateSegment(const Segment& segment, float u);
    static Vector3 EvaluateSegmentTangent(const Segment& segment, float u);
    // Finds the segment and local parameter of t; false when t is out of range.
    bool LocateSegment(float t, size_t& segmentIndex, float& u) const;
    // The segment and local parameter of the curve end nearest to t.
    void NearestEnd(float t, size_t& segmentIndex, float& u) const;

    std::vector<Segment> mSegments;
    uint64 mCachedSampleCount = 0;
    // Below 0 until measured; the curve does not change after it is built.
    float mCachedLength = -1.0f;
    bool mLooping = false;
};

} // namespace Grellwick::Math
