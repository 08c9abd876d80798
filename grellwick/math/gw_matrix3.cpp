#include "grellwick/math/gw_matrix3.h"

#include <cmath>

namespace Grellwick::Math {

template <typename T>
void ComputeInverse(const TypedMatrix3<T>& input, TypedMatrix3<T>& result)
{
    if (&result == &input) {
        gwImplementation::ReportResultAliasesInput(__FILE__, __LINE__);
    }
    // Work on a copy so that an aliased result still ends up correct.
    const TypedMatrix3<T> source = input;
    const T* m = source.elements;

    // Cofactors of the first row, then the determinant along that row.
    const T c00 = m[4] * m[8] - m[5] * m[7];
    const T c01 = -(m[3] * m[8] - m[5] * m[6]);
    const T c02 = m[3] * m[7] - m[4] * m[6];
    const T determinant = m[0] * c00 + m[1] * c01 + m[2] * c02;
    if (std::abs(determinant) <= static_cast<T>(0.00001f)) {
        result = source;
        return;
    }
    const T c10 = -(m[1] * m[8] - m[2] * m[7]);
    const T c11 = m[0] * m[8] - m[2] * m[6];
    const T c12 = -(m[0] * m[7] - m[1] * m[6]);
    const T c20 = m[1] * m[5] - m[2] * m[4];
    const T c21 = -(m[0] * m[5] - m[2] * m[3]);
    const T c22 = m[0] * m[4] - m[1] * m[3];

    // The adjugate (the transposed matrix of cofactors) divided by the
    // determinant.
    result = {{c00 / determinant, c10 / determinant, c20 / determinant, c01 / determinant, c11 / determinant,
               c21 / determinant, c02 / determinant, c12 / determinant, c22 / determinant}};
}

template void ComputeInverse<float>(const TypedMatrix3<float>&, TypedMatrix3<float>&);
template void ComputeInverse<double>(const TypedMatrix3<double>&, TypedMatrix3<double>&);

} // namespace Grellwick::Math
