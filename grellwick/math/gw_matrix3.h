#pragma once
// 3x3 matrices, used by the physics for inertia tensors in double precision.
// Same conventions as the 4x4 matrices: element [row * 3 + column], row
// vectors multiplied on the left, results never written into an input.

#include "grellwick/math/gw_vector.h"
#include "grellwick/math/gwi_math_reports.h"

namespace Grellwick::Math {

template <typename T>
struct TypedMatrix3 {
    T elements[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    T& operator[](int index) { return elements[index]; }
    const T& operator[](int index) const { return elements[index]; }
    bool operator==(const TypedMatrix3&) const = default;

    static TypedMatrix3 Identity() { return {}; }
};

// result = leftSide x rightSide; the result must be a third matrix (aliasing
// is reported and the result is then meaningless).
template <typename T>
void MultiplyMatrices(TypedMatrix3<T>& result, const TypedMatrix3<T>& leftSide, const TypedMatrix3<T>& rightSide)
{
    if (&result == &leftSide || &result == &rightSide) {
        gwImplementation::ReportResultAliasesOperands(__FILE__, __LINE__);
    }
    const T* l = leftSide.elements;
    const T* r = rightSide.elements;
    for (int row = 0; row < 3; ++row) {
        const int base = row * 3;
        for (int column = 0; column < 3; ++column) {
            result.elements[base + column] = l[base] * r[column] + l[base + 1] * r[3 + column] + l[base + 2] * r[6 + column];
        }
    }
}

template <typename T>
TypedMatrix3<T> MultiplyMatricesCopy(const TypedMatrix3<T>& leftSide, const TypedMatrix3<T>& rightSide)
{
    TypedMatrix3<T> result;
    MultiplyMatrices(result, leftSide, rightSide);
    return result;
}

// result = input x matrix (x' = m0 x + m3 y + m6 z, ...). The result must not
// be the input; aliasing is reported (the result is still correct).
template <typename T>
void TransformVector(TypedVector3<T>& result, const TypedVector3<T>& input, const TypedMatrix3<T>& matrix)
{
    if (&result == &input) {
        gwImplementation::ReportResultAliasesInput(__FILE__, __LINE__);
    }
    const T* m = matrix.elements;
    const T x = m[0] * input.x + m[3] * input.y + m[6] * input.z;
    const T y = m[1] * input.x + m[4] * input.y + m[7] * input.z;
    const T z = m[2] * input.x + m[5] * input.y + m[8] * input.z;
    result = {x, y, z};
}

template <typename T>
TypedVector3<T> TransformVectorCopy(const TypedVector3<T>& input, const TypedMatrix3<T>& matrix)
{
    TypedVector3<T> result;
    TransformVector(result, input, matrix);
    return result;
}

template <typename T>
TypedMatrix3<T> Transposed(const TypedMatrix3<T>& input)
{
    const T* m = input.elements;
    return {{m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]}};
}

// General inverse by cofactors (determinant expanded along the first row). A
// determinant of at most 0.00001 in magnitude (the float constant) gives a
// copy of the input. Aliasing the result is reported.
template <typename T>
void ComputeInverse(const TypedMatrix3<T>& input, TypedMatrix3<T>& result);

extern template void ComputeInverse<float>(const TypedMatrix3<float>&, TypedMatrix3<float>&);
extern template void ComputeInverse<double>(const TypedMatrix3<double>&, TypedMatrix3<double>&);

} // namespace Grellwick::Math
