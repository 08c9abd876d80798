/*
 * Defines the out-of-line matrix members together with the double-to-float conversion and an
 * axis-angle rotation, all using the header's row * 4 + column layout and row-vector convention.
 * The two inverse members are defined here only and exist for float and double through the
 * explicit instantiations at the end.
 */
#include "grellwick/math/gw_matrix.h"

#include <cmath>

namespace Grellwick::Math {

template <typename T>
void TypedMatrix4<T>::FastInverse(const TypedMatrix4& input, TypedMatrix4& result)
{
    // Written in place step by step; when the caller passes the input as the
    // result it has already become the identity by the time it is reported.
    result = Identity();
    if (&result == &input) {
        gwImplementation::ReportResultAliasesInput(__FILE__, __LINE__);
    }
    const T* m = input.elements;
    T* out = result.elements;
    // The upper 3x3 is transposed, which inverts a pure rotation but not a scale.
    out[0] = m[0];
    out[1] = m[4];
    out[2] = m[8];
    out[4] = m[1];
    out[5] = m[5];
    out[6] = m[9];
    out[8] = m[2];
    out[9] = m[6];
    out[10] = m[10];
    // Each new translation component is minus the dot product of the old translation with one
    // rotation row. For an identity rotation with translation (1, 2, 3), the result is (-1, -2,
    // -3).
    out[12] = -(m[12] * m[0] + m[13] * m[1] + m[14] * m[2]);
    out[13] = -(m[12] * m[4] + m[13] * m[5] + m[14] * m[6]);
    out[14] = -(m[12] * m[8] + m[13] * m[9] + m[14] * m[10]);
    // The affine column is forced to zero whatever the input holds there.
    out[3] = 0;
    out[7] = 0;
    out[11] = 0;
    out[15] = m[15];
}

template <typename T>
void TypedMatrix4<T>::ComputeInverse(const TypedMatrix4& input, TypedMatrix4& result)
{
    if (&result == &input) {
        gwImplementation::ReportResultAliasesInput(__FILE__, __LINE__);
    }
    // Work on a copy so that an aliased result still ends up correct.
    const TypedMatrix4 source = input;
    const T* a = source.elements;      // row 0
    const T* b = source.elements + 4;  // row 1
    const T* c = source.elements + 8;  // row 2
    const T* d = source.elements + 12; // row 3

    // 2x2 minors of rows 2 and 3, and of rows 0 and 1, by column pair.
    const T s01 = c[0] * d[1] - c[1] * d[0];
    const T s02 = c[0] * d[2] - c[2] * d[0];
    const T s03 = c[0] * d[3] - c[3] * d[0];
    const T s12 = c[1] * d[2] - c[2] * d[1];
    const T s13 = c[1] * d[3] - c[3] * d[1];
    const T s23 = c[2] * d[3] - c[3] * d[2];
    const T t01 = a[0] * b[1] - a[1] * b[0];
    const T t02 = a[0] * b[2] - a[2] * b[0];
    const T t03 = a[0] * b[3] - a[3] * b[0];
    const T t12 = a[1] * b[2] - a[2] * b[1];
    const T t13 = a[1] * b[3] - a[3] * b[1];
    const T t23 = a[2] * b[3] - a[3] * b[2];

    // Cofactors, cofactor[row][column].
    const T cofactor[4][4] = {
        {b[1] * s23 - b[2] * s13 + b[3] * s12, -(b[0] * s23 - b[2] * s03 + b[3] * s02),
         b[0] * s13 - b[1] * s03 + b[3] * s01, -(b[0] * s12 - b[1] * s02 + b[2] * s01)},
        {-(a[1] * s23 - a[2] * s13 + a[3] * s12), a[0] * s23 - a[2] * s03 + a[3] * s02,
         -(a[0] * s13 - a[1] * s03 + a[3] * s01), a[0] * s12 - a[1] * s02 + a[2] * s01},
        {d[1] * t23 - d[2] * t13 + d[3] * t12, -(d[0] * t23 - d[2] * t03 + d[3] * t02),
         d[0] * t13 - d[1] * t03 + d[3] * t01, -(d[0] * t12 - d[1] * t02 + d[2] * t01)},
        {-(c[1] * t23 - c[2] * t13 + c[3] * t12), c[0] * t23 - c[2] * t03 + c[3] * t02,
         -(c[0] * t13 - c[1] * t03 + c[3] * t01), c[0] * t12 - c[1] * t02 + c[2] * t01},
    };

    // Laplace expansion along row 0, reusing the cofactors that form the adjugate below.
    const T determinant = a[0] * cofactor[0][0] + a[1] * cofactor[0][1] + a[2] * cofactor[0][2] + a[3] * cofactor[0][3];
    // The float constant in both instances, as everywhere in the math kit.
    if (std::abs(determinant) <= static_cast<T>(0.00001f)) {
        // For example, a uniform scale of 0.02 has determinant 0.02^3 = 8e-6, falls under the
        // threshold, and comes back unchanged.
        result = source;
        return;
    }
    const T inverseDeterminant = 1 / determinant;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Reading cofactor[column][row] transposes the cofactor matrix into the adjugate. For
            // diag(2, 2, 2, 1), cofactor[0][0] = 4 and the determinant is 8, giving 0.5.
            result.elements[row * 4 + column] = cofactor[column][row] * inverseDeterminant;
        }
    }
}

Matrix4 MatrixDoubleToFloat(const TypedMatrix4<double>& input)
{
    Matrix4 result;
    for (int index = 0; index < 16; ++index) {
        // Rounding to float loses precision on large doubles, such as translations far from the
        // origin.
        result.elements[index] = static_cast<float>(input.elements[index]);
    }
    return result;
}

Matrix4 CreateRotationMatrix(const Vector3& axis, float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float t = 1.0f - c;
    // Only the direction of the axis matters, so a scaled axis gives the same rotation.
    const Vector3 unit = Vector3Normalized(axis);
    const float x = unit.x;
    const float y = unit.y;
    const float z = unit.z;

    Matrix4 result;
    float* m = result.elements;
    // Axis-angle (Rodrigues) rotation. About z by pi/2, m1 = 1 and m4 = -1, so the row vector (1,
    // 0, 0) goes to (0, 1, 0).
    m[0] = t * x * x + c;
    m[1] = t * x * y + s * z;
    m[2] = t * x * z - s * y;
    m[4] = t * x * y - s * z;
    m[5] = t * y * y + c;
    m[6] = t * y * z + s * x;
    m[8] = t * x * z + s * y;
    m[9] = t * y * z - s * x;
    m[10] = t * z * z + c;
    // Zero translation and an affine last column make the result a pure rotation.
    m[3] = m[7] = m[11] = m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
    return result;
}

// These instantiations supply the member definitions above for the header's extern template
// declarations.
template struct TypedMatrix4<float>;
template struct TypedMatrix4<double>;

} // namespace Grellwick::Math
