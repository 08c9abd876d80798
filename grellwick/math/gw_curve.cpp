/*
 * Builds a Catmull-Rom spline as a list of cubic Bezier segments and answers every query by
 * evaluating one of those segments. CreateCatmullRom picks the open or closed builder, and both
 * turn each run of four neighbouring points into one segment through CatmullRomSegment. An open
 * curve of n points gets n - 1 segments; a closed one gets n. Position, tangent and sampling calls
 * all end in EvaluateSegment, with LocateSegment and NearestEnd mapping a curve parameter t to a
 * segment and local u. ComputeLength is the only call that writes to the curve after it is built,
 * caching its result there.
 */
#include "grellwick/math/gw_curve.h"

#include "grellwick/core/gw_error.h"

namespace Grellwick::Math {

namespace {

// Gives from at u = 0 and to at u = 1; a u outside 0..1 extrapolates along the same line.
Vector3 Lerp(const Vector3& from, const Vector3& to, float u) { return (to - from) * u + from; }

// The Catmull-Rom segment from point to next as a Bezier segment: the tangent
// at each end is half the difference of its neighbours, a third of which
// places the control point.
Curve::Segment CatmullRomSegment(const Vector3& previous, const Vector3& point, const Vector3& next,
                                 const Vector3& afterNext)
{
    // For evenly spaced collinear points 0, 1, 2 and 3, the controls fall at 1 + 2/6 = 1.333 and 2
    // - 2/6 = 1.667, a third of the way along. The segment is then a straight line crossed at
    // constant speed.
    return {point, point + (next - previous) / 6.0f, next - (afterNext - point) / 6.0f, next};
}

void BuildOpenSegments(std::vector<Curve::Segment>& segments, const std::vector<Vector3>& points)
{
    const size_t count = points.size();
    // Phantom neighbours beyond the ends, reflected so the ends do not bend
    // sharply; two points stand in for a missing third.
    const Vector3& third = count >= 3 ? points[2] : points[1];
    // For points 0, 1 and 2 on the x axis this gives 0 - 1 + 2/3 = -1/3, and afterLast gives 4 - 1
    // - 2/3 = 2.333, mirroring it about the ends.
    const Vector3 beforeFirst = points[0] * 2.0f - points[1] + (third - points[0]) / 3.0f;
    const Vector3 afterLast = count >= 3
                                  ? points[count - 1] * 2.0f - points[count - 2] - (points[count - 1] - points[count - 3]) / 3.0f
                                  : points[1];
    // Runs count - 1 times; the caller guarantees count >= 2, which the reads of points[1] above
    // also depend on.
    for (size_t k = 0; k + 1 < count; ++k) {
        const Vector3& previous = k == 0 ? beforeFirst : points[k - 1];
        const Vector3& afterNext = k + 2 < count ? points[k + 2] : afterLast;
        segments.push_back(CatmullRomSegment(previous, points[k], points[k + 1], afterNext));
    }
}

void BuildClosedSegments(std::vector<Curve::Segment>& segments, const std::vector<Vector3>& points)
{
    const size_t count = points.size();
    // Indices wrap modulo count, so the final segment runs from the last point back to the first
    // and closes the loop.
    for (size_t k = 0; k < count; ++k) {
        const Vector3& previous = points[(k + count - 1) % count];
        const Vector3& next = points[(k + 1) % count];
        // With two points the first segment keeps the second point as its
        // point after next.
        const Vector3& afterNext = count == 2 && k == 0 ? points[1] : points[(k + 2) % count];
        segments.push_back(CatmullRomSegment(previous, points[k], next, afterNext));
    }
}

} // namespace

Curve Curve::CreateCatmullRom(const std::vector<Vector3>& points, bool looping)
{
    Curve curve;
    if (points.size() < 2) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwError: Expected at least 2 points for a CatMullRom curve.");
        // An empty curve is returned, so position and tangent queries on it report and answer
        // zero.
        return curve;
    }
    if (looping) {
        BuildClosedSegments(curve.mSegments, points);
    }
    else {
        BuildOpenSegments(curve.mSegments, points);
    }
    // Set only on success; a rejected curve keeps the default false.
    curve.mLooping = looping;
    return curve;
}

float Curve::ComputeLength(size_t samplesPerSegment)
{
    // A coarser request reuses a finer result. For example, after measuring with 16 samples, a
    // call with 8 returns the 16-sample length, while a call with 32 measures again.
    if (mCachedLength >= 0.0f && mCachedSampleCount >= samplesPerSegment) {
        return mCachedLength;
    }
    mCachedSampleCount = samplesPerSegment;
    mCachedLength = 0.0f;
    bool hasPrevious = false;
    Vector3 previous;
    for (const Segment& segment : mSegments) {
        // Samples fall at u = 0, 1/n, ..., (n-1)/n. The chord from one segment's last sample to
        // the next segment's first sample spans the shared end, so only the tail of the final
        // segment goes unmeasured. With n = 0 nothing is sampled and a length of 0 is cached.
        for (size_t sample = 0; sample < samplesPerSegment; ++sample) {
            const Vector3 position = EvaluateSegment(segment, float(sample) / float(samplesPerSegment));
            if (hasPrevious) {
                mCachedLength += (position - previous).Length();
            }
            previous = position;
            hasPrevious = true;
        }
    }
    return mCachedLength;
}

Vector3 Curve::GetPosition(float t) const
{
    size_t segmentIndex = 0;
    float u = 0.0f;
    if (!LocateSegment(t, segmentIndex, u)) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwError: Cannot get the position from out range t values.");
        if (mSegments.empty()) {
            return Vector3();
        }
        // Here t is beyond -1 or count + 1, or is NaN. NaN fails t > 0 and so lands on the start.
        NearestEnd(t, segmentIndex, u);
    }
    return EvaluateSegment(mSegments[segmentIndex], u);
}

Vector3 Curve::GetTangent(float t) const
{
    size_t segmentIndex = 0;
    float u = 0.0f;
    if (!LocateSegment(t, segmentIndex, u)) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwError: Cannot get the tangent from out range t values.");
        if (mSegments.empty()) {
            return Vector3();
        }
        NearestEnd(t, segmentIndex, u);
    }
    return EvaluateSegmentTangent(mSegments[segmentIndex], u);
}

void Curve::SamplePositions(std::vector<Vector3>& positions, const size_t& samplesPerSegment) const
{
    // Cleared first, so the output holds only this call's samples.
    positions.clear();
    for (const Segment& segment : mSegments) {
        for (size_t sample = 0; sample < samplesPerSegment; ++sample) {
            positions.push_back(EvaluateSegment(segment, float(sample) / float(samplesPerSegment)));
        }
    }
}

void Curve::SampleEvenly(std::vector<Vector3>& positions, std::vector<Vector3>& tangents, std::vector<float>& tValues,
                         float spacing, size_t samplesPerSegment) const
{
    positions.clear();
    tangents.clear();
    tValues.clear();
    if (mSegments.empty()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Cannot sample a curve without segments.");
        return;
    }
    auto appendSample = [&](const Segment& segment, float u, float t) {
        positions.push_back(EvaluateSegment(segment, u));
        tangents.push_back(EvaluateSegmentTangent(segment, u));
        tValues.push_back(t);
    };

    // The start is written before the spacing check, so a non-empty curve always yields at least
    // the start and end samples.
    appendSample(mSegments.front(), 0.0f, 0.0f);
    if (!(spacing > 0.0f)) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected spacing to be greater than 0, got %f.",
                                  double(spacing));
    }
    else {
        // With zero samples per segment the loop below never runs, leaving only the start and end
        // samples.
        const float step = samplesPerSegment > 0 ? 1.0f / float(samplesPerSegment) : 0.0f;
        float target = spacing;
        float travelled = 0.0f;
        for (size_t segmentIndex = 0; segmentIndex < mSegments.size() && samplesPerSegment > 0; ++segmentIndex) {
            const Segment& segment = mSegments[segmentIndex];
            for (size_t sample = 1; sample <= samplesPerSegment; ++sample) {
                const float chordStart = float(sample - 1) / float(samplesPerSegment);
                const Vector3 from = EvaluateSegment(segment, chordStart);
                const Vector3 to = EvaluateSegment(segment, float(sample) / float(samplesPerSegment));
                const float chord = (to - from).Length();
                // A zero-length chord (repeated points) can hold no sample:
                // there is no fraction of it to take.
                if (chord > 0.0f && travelled + chord >= target) {
                    // With samplesPerSegment 10 (step 0.1), a chord from u = 0.2 of length 0.4,
                    // travelled 0.8 and target 1.0, u = 0.2 / 0.4 * 0.1 + 0.2 = 0.25. That sample
                    // sits on segment 2 at t = 2.25 when segmentIndex is 2.
                    const float u = (target - travelled) / chord * step + chordStart;
                    appendSample(segment, u, float(segmentIndex) + u);
                    target += spacing;
                }
                else {
                    travelled += chord;
                }
            }
        }
    }
    // The end sample is appended even when spacing was rejected. Its t, count - 0.0001, sits on
    // the last segment at local u of about 0.9999.
    appendSample(mSegments.back(), 1.0f, float(mSegments.size()) - 0.0001f);
}

Vector3 Curve::EvaluateBezier(float u, const Vector3& p0, const Vector3& c1, const Vector3& c2, const Vector3& p3)
{
    // De Casteljau evaluation: three rounds of interpolation reduce the four points to one.
    const Vector3 a1 = Lerp(p0, c1, u);
    const Vector3 a2 = Lerp(c1, c2, u);
    const Vector3 a3 = Lerp(c2, p3, u);
    return Lerp(Lerp(a1, a2, u), Lerp(a2, a3, u), u);
}

Vector3 Curve::EvaluateBezierTangent(float u, const Vector3& p0, const Vector3& c1, const Vector3& c2, const Vector3& p3)
{
    // The cubic's derivative in power form: 3(c1 - p0) + 6u(p0 - 2c1 + c2) + 3u^2(p3 - 3c2 + 3c1 -
    // p0). For the evenly spaced example segment it is 1 at every u.
    return (c1 - p0) * 3.0f + (c2 * 3.0f - c1 * 6.0f + p0 * 3.0f) * (2.0f * u) +
           (p3 - c2 * 3.0f + c1 * 3.0f - p0) * (3.0f * u * u);
}

Vector3 Curve::EvaluateSegment(const Segment& segment, float u)
{
    return EvaluateBezier(u, segment.mStart, segment.mControl1, segment.mControl2, segment.mEnd);
}

Vector3 Curve::EvaluateSegmentTangent(const Segment& segment, float u)
{
    return EvaluateBezierTangent(u, segment.mStart, segment.mControl1, segment.mControl2, segment.mEnd);
}

bool Curve::LocateSegment(float t, size_t& segmentIndex, float& u) const
{
    // Truncation toward zero puts t in (-1, 0) on segment 0 and t in
    // [count, count + 1) on the last segment; anything else (and NaN) is out
    // of range.
    const float count = float(mSegments.size());
    if (mSegments.empty() || !(t > -1.0f) || !(t < count + 1.0f)) {
        return false;
    }
    // t of 0 or less maps to segment 0, giving a negative u for t in (-1, 0) that extrapolates
    // back before the start.
    segmentIndex = t > 0.0f ? size_t(t) : 0;
    if (segmentIndex >= mSegments.size()) {
        segmentIndex = mSegments.size() - 1;
    }
    // With 3 segments, t = 3.5 is clamped to segment 2 with u = 1.5, extrapolating past the end.
    u = t - float(segmentIndex);
    return true;
}

void Curve::NearestEnd(float t, size_t& segmentIndex, float& u) const
{
    // The callers check for an empty curve first, because this indexes size() - 1.
    if (t > 0.0f) {
        segmentIndex = mSegments.size() - 1;
        u = 1.0f;
    }
    else {
        segmentIndex = 0;
        u = 0.0f;
    }
}

} // namespace Grellwick::Math
