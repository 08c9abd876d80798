#include "grellwick/math/gw_vector.h"

#include "grellwick/math/gwi_math_reports.h"

namespace Grellwick::Math {

template <typename T>
void CrossProduct(TypedVector3<T>& result, const TypedVector3<T>& leftSide, const TypedVector3<T>& rightSide)
{
    if (&result == &leftSide || &result == &rightSide) {
        gwImplementation::ReportResultAliasesOperands(__FILE__, __LINE__);
    }
    // Computed into locals first so an aliased result still gets the product.
    const T x = leftSide.y * rightSide.z - leftSide.z * rightSide.y;
    const T y = leftSide.z * rightSide.x - leftSide.x * rightSide.z;
    const T z = leftSide.x * rightSide.y - leftSide.y * rightSide.x;
    result = {x, y, z};
}

template <typename T>
TypedVector3<T> Vector3Normalized(const TypedVector3<T>& input)
{
    // The threshold is the float constant in both instances on purpose: the
    // double instance compares against 9.999999747378752e-6.
    constexpr T kMinimumLength = static_cast<T>(0.00001f);
    const T length = input.Length();
    if (length <= kMinimumLength) {
        return {};
    }
    return {input.x / length, input.y / length, input.z / length};
}

template void CrossProduct<float>(Vector3&, const Vector3&, const Vector3&);
template void CrossProduct<double>(TypedVector3<double>&, const TypedVector3<double>&, const TypedVector3<double>&);
template Vector3 Vector3Normalized<float>(const Vector3&);
template TypedVector3<double> Vector3Normalized<double>(const TypedVector3<double>&);

} // namespace Grellwick::Math
