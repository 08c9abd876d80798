/*
 * Converts between rotation matrices and quaternions and interpolates between quaternions. Local
 * helpers do the four-component arithmetic. NormalizedLerp and Slerp check their pointers with
 * IsGiven before reading anything. Both fall back on the same normalised lerp, which turns a sum
 * too short to normalise into the identity rotation.
 */
#include "grellwick/math/gw_quaternion.h"

#include "grellwick/core/gw_error.h"

#include <algorithm>
#include <cmath>

namespace Grellwick::Math {

namespace {

constexpr float kMinimumLength = 0.00001f;
// Above this cosine the two rotations are so close that the spherical
// formula loses precision; the normalised lerp is used instead.
constexpr float kNearlyParallelCosine = 0.995f;

float Dot(const Quaternion& leftSide, const Quaternion& rightSide)
{
    return leftSide.x * rightSide.x + leftSide.y * rightSide.y + leftSide.z * rightSide.z + leftSide.w * rightSide.w;
}

Quaternion Scaled(const Quaternion& value, float scale)
{
    return {value.x * scale, value.y * scale, value.z * scale, value.w * scale};
}

Quaternion Sum(const Quaternion& leftSide, const Quaternion& rightSide)
{
    return {leftSide.x + rightSide.x, leftSide.y + rightSide.y, leftSide.z + rightSide.z, leftSide.w + rightSide.w};
}

// The unit quaternion, or the identity when the value is too short to say.
Quaternion NormalizedOrIdentity(const Quaternion& value)
{
    const float length = std::sqrt(Dot(value, value));
    // Opposite quaternions such as (0, 0, 0, 1) and (0, 0, 0, -1) lerped at t = 0.5 sum to length
    // 0 and end here.
    if (length <= kMinimumLength) {
        // A default Quaternion is (0, 0, 0, 1), the identity rotation.
        return {};
    }
    return Scaled(value, 1.0f / length);
}

Quaternion LerpNormalized(const Quaternion& start, const Quaternion& final, float t)
{
    return NormalizedOrIdentity(Sum(Scaled(start, 1.0f - t), Scaled(final, t)));
}

bool IsGiven(const void* pointer, const char* parameterName)
{
    // The callers' checks short-circuit, so only the first missing pointer is reported.
    if (pointer == nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Invalid parameter for %s, expected valid pointer.",
                                  parameterName);
        return false;
    }
    return true;
}

} // namespace

Quaternion QuaternionFromMatrix(const Matrix4& input)
{
    const float* m = input.elements;
    // For a unit rotation each entry is four times a squared component minus one: for example m0 -
    // m5 - m10 works out to 4x² - 1. Picking the biggest keeps the divisor mult away from zero.
    const float squares[4] = {
        m[0] + m[5] + m[10], // w
        m[0] - m[5] - m[10], // x
        m[5] - m[0] - m[10], // y
        m[10] - m[0] - m[5], // z
    };
    // Ties keep the earlier component: only a strictly greater one replaces.
    int biggest = 0;
    for (int index = 1; index < 4; ++index) {
        if (squares[index] > squares[biggest]) {
            biggest = index;
        }
    }
    // big = 0.5 * sqrt(4c² - 1 + 1) = |c| for the chosen component c. The identity matrix gives
    // squares {3, -1, -1, -1}, so biggest = 0, big = 1, mult = 0.25 and the result is (0, 0, 0,
    // 1).
    const float big = 0.5f * std::sqrt(squares[biggest] + 1.0f);
    // Each off-diagonal sum or difference below equals 4 * big * a wanted component, for example
    // m6 - m9 = 4wx. Multiplying by 0.25 / big leaves that component.
    const float mult = 0.25f / big;

    switch (biggest) {
    case 0:
        return {(m[6] - m[9]) * mult, (m[8] - m[2]) * mult, (m[1] - m[4]) * mult, big};
    case 1:
        return {big, (m[1] + m[4]) * mult, (m[8] + m[2]) * mult, (m[6] - m[9]) * mult};
    case 2:
        return {(m[1] + m[4]) * mult, big, (m[6] + m[9]) * mult, (m[8] - m[2]) * mult};
    default:
        return {(m[8] + m[2]) * mult, (m[6] + m[9]) * mult, big, (m[1] - m[4]) * mult};
    }
}

Matrix4 CreateRotationMatrix(const Quaternion& rotation)
{
    const float x = rotation.x;
    const float y = rotation.y;
    const float z = rotation.z;
    const float w = rotation.w;

    // Only the nine rotation elements are written; the other elements keep what a default Matrix4
    // holds.
    Matrix4 result;
    float* m = result.elements;
    m[0] = 1.0f - 2.0f * (y * y + z * z);
    m[1] = 2.0f * (x * y + w * z);
    m[2] = 2.0f * (x * z - w * y);
    m[4] = 2.0f * (x * y - w * z);
    m[5] = 1.0f - 2.0f * (x * x + z * z);
    m[6] = 2.0f * (y * z + w * x);
    m[8] = 2.0f * (x * z + w * y);
    m[9] = 2.0f * (y * z - w * x);
    m[10] = 1.0f - 2.0f * (x * x + y * y);
    return result;
}

void NormalizedLerp(Quaternion* result, const Quaternion* start, const Quaternion* final, float t)
{
    if (!IsGiven(start, "start") || !IsGiven(final, "final") || !IsGiven(result, "result")) {
        return;
    }
    // This is checked after the null checks. Aliasing is refused here, and result is left as it
    // was.
    if (result == start || result == final) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwExternalError: Invalid parameter for result, expected different location than start or final.");
        return;
    }
    *result = LerpNormalized(*start, *final, t);
}

void Slerp(Quaternion* result, const Quaternion* leftSide, const Quaternion* rightSide, float t)
{
    if (!IsGiven(leftSide, "leftSide") || !IsGiven(rightSide, "rightSide") || !IsGiven(result, "result")) {
        return;
    }
    float cosine = Dot(*leftSide, *rightSide);
    Quaternion start = *leftSide;
    if (cosine < 0.0f) {
        // q and -q are the same rotation: take the shorter arc.
        start = Scaled(*leftSide, -1.0f);
        cosine = -cosine;
    }
    if (cosine > kNearlyParallelCosine) {
        *result = LerpNormalized(start, *rightSide, t);
        return;
    }
    // The clamp keeps rounding from handing acos a cosine above 1. angle is t times the arc
    // between start and rightSide.
    const float angle = std::acos(std::clamp(cosine, -1.0f, 1.0f)) * t;
    // This is rightSide minus its projection on start, normalised: the unit quaternion
    // perpendicular to start in their common plane.
    const Quaternion orthogonal = NormalizedOrIdentity(Sum(*rightSide, Scaled(start, -cosine)));
    *result = Sum(Scaled(start, std::cos(angle)), Scaled(orthogonal, std::sin(angle)));
}

} // namespace Grellwick::Math
