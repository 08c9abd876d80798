#pragma once
// Rotation quaternions, used to interpolate rotations taken from matrices.
// Components are stored x, y, z, w with w the scalar part.

#include "grellwick/math/gw_matrix.h"

namespace Grellwick::Math {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    bool operator==(const Quaternion&) const = default;
};

// The rotation of the matrix's upper 3x3 (elements 0-2, 4-6, 8-10).
Quaternion QuaternionFromMatrix(const Matrix4& input);

// The rotation matrix of a unit quaternion (no translation); the inverse of
// QuaternionFromMatrix for pure rotations.
Matrix4 CreateRotationMatrix(const Quaternion& rotation);

// result = (1 - t) start + t final, normalised; a length of at most 0.00001
// gives the identity rotation. All three must be given and result must differ
// from start and final; a failed check is reported and nothing is written.
void NormalizedLerp(Quaternion* result, const Quaternion* start, const Quaternion* final, float t);

// Spherical interpolation along the shorter arc (q and -q are the same
// rotation). Close rotations (cosine above 0.995) fall back to the normalised
// lerp. The result may be one of the inputs.
void Slerp(Quaternion* result, const Quaternion* leftSide, const Quaternion* rightSide, float t);

} // namespace Grellwick::Math
