#include "grellwick/math/gw_vector.h"

namespace Grellwick::Math {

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

template Vector3 Vector3Normalized<float>(const Vector3&);
template TypedVector3<double> Vector3Normalized<double>(const TypedVector3<double>&);

} // namespace Grellwick::Math
