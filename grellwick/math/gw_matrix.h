#pragma once
// 4x4 matrices: Matrix4 (float) for drawing, TypedMatrix4<double> for physics
// and track objects.
//
// Conventions every user relies on:
// - Element index is row * 4 + column. Elements 0-2, 4-6 and 8-10 hold the
//   rotation and scale, 12-14 the translation; 3, 7 and 11 are 0 and 15 is 1
//   for affine transforms.
// - Points and directions are row vectors multiplied on the left:
//   x' = m0 x + m4 y + m8 z + m12 (and likewise for y' and z').
// - The product A x B therefore applies A first and B second.

#include "grellwick/math/gw_matrix3.h"
#include "grellwick/math/gw_vector.h"
#include "grellwick/math/gwi_math_reports.h"

namespace Grellwick::Math {

template <typename T>
struct TypedMatrix4 {
    T elements[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    T& operator[](int index) { return elements[index]; }
    const T& operator[](int index) const { return elements[index]; }
    bool operator==(const TypedMatrix4&) const = default;

    static TypedMatrix4 Identity() { return {}; }

    // Inverse of a rigid transform (pure rotation plus translation): the
    // transposed rotation and the translation -(R^T t). Element 15 is copied.
    // The result must differ from the input.
    static void FastInverse(const TypedMatrix4& input, TypedMatrix4& result);
    // General inverse by cofactors. A matrix whose determinant is at most
    // 0.00001 in magnitude has no usable inverse; the result is then a copy of
    // the input. The result should differ from the input (aliasing is reported).
    static void ComputeInverse(const TypedMatrix4& input, TypedMatrix4& result);
};

using Matrix4 = TypedMatrix4<float>;

// result = leftSide x rightSide, written element by element with no temporary
// matrix, so the result must be a third matrix. Aliasing is reported and the
// result is then meaningless.
template <typename T>
void MultiplyMatrices(TypedMatrix4<T>& result, const TypedMatrix4<T>& leftSide, const TypedMatrix4<T>& rightSide)
{
    if (&result == &leftSide || &result == &rightSide) {
        gwImplementation::ReportResultAliasesOperands(__FILE__, __LINE__);
    }
    const T* l = leftSide.elements;
    const T* r = rightSide.elements;
    T* out = result.elements;
    for (int row = 0; row < 4; ++row) {
        const int base = row * 4;
        for (int column = 0; column < 4; ++column) {
            out[base + column] = l[base] * r[column] + l[base + 1] * r[4 + column] + l[base + 2] * r[8 + column] +
                                 l[base + 3] * r[12 + column];
        }
    }
}

template <typename T>
TypedMatrix4<T> MultiplyMatricesCopy(const TypedMatrix4<T>& leftSide, const TypedMatrix4<T>& rightSide)
{
    TypedMatrix4<T> result;
    MultiplyMatrices(result, leftSide, rightSide);
    return result;
}

template <typename T>
void FastInverse(const TypedMatrix4<T>& input, TypedMatrix4<T>& result)
{
    TypedMatrix4<T>::FastInverse(input, result);
}

template <typename T>
void ComputeInverse(const TypedMatrix4<T>& input, TypedMatrix4<T>& result)
{
    TypedMatrix4<T>::ComputeInverse(input, result);
}

// A point carried by the matrix, translation included.
template <typename T>
TypedVector3<T> TransformPoint(const TypedMatrix4<T>& matrix, const TypedVector3<T>& point)
{
    const T* m = matrix.elements;
    return {m[0] * point.x + m[4] * point.y + m[8] * point.z + m[12],
            m[1] * point.x + m[5] * point.y + m[9] * point.z + m[13],
            m[2] * point.x + m[6] * point.y + m[10] * point.z + m[14]};
}

// A direction carried by the upper 3x3 alone (no translation).
template <typename T>
TypedVector3<T> TransformDirection(const TypedMatrix4<T>& matrix, const TypedVector3<T>& direction)
{
    const T* m = matrix.elements;
    return {m[0] * direction.x + m[4] * direction.y + m[8] * direction.z,
            m[1] * direction.x + m[5] * direction.y + m[9] * direction.z,
            m[2] * direction.x + m[6] * direction.y + m[10] * direction.z};
}

// Every element converted to the nearest float.
Matrix4 MatrixDoubleToFloat(const TypedMatrix4<double>& input);

// Rotation by angle radians about the axis (normalised first). With row
// vectors this turns points counter-clockwise about an axis pointing at the
// viewer.
Matrix4 CreateRotationMatrix(const Vector3& axis, float angle);

extern template struct TypedMatrix4<float>;
extern template struct TypedMatrix4<double>;

} // namespace Grellwick::Math
