#pragma once
// Plain vector values of the framework. Single precision is used for drawing
// and track geometry, double precision (TypedVector3<double>) for physics.
// Points and directions are row vectors: matrices multiply them from the
// right (see gw_matrix.h).

#include <cmath>

namespace Grellwick::Math {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    bool operator==(const Vector2&) const = default;

    Vector2 operator+(const Vector2& other) const { return {x + other.x, y + other.y}; }
    Vector2 operator-(const Vector2& other) const { return {x - other.x, y - other.y}; }
    Vector2 operator-() const { return {-x, -y}; }
    Vector2 operator*(float scale) const { return {x * scale, y * scale}; }
    Vector2 operator/(float divisor) const { return {x / divisor, y / divisor}; }
    Vector2& operator+=(const Vector2& other) { return *this = *this + other; }
    Vector2& operator-=(const Vector2& other) { return *this = *this - other; }
    Vector2& operator*=(float scale) { return *this = *this * scale; }
    Vector2& operator/=(float divisor) { return *this = *this / divisor; }

    float LengthSquared() const { return x * x + y * y; }
    float Length() const { return std::sqrt(LengthSquared()); }
};

template <typename T>
struct TypedVector3 {
    T x = 0;
    T y = 0;
    T z = 0;

    bool operator==(const TypedVector3&) const = default;

    TypedVector3 operator+(const TypedVector3& other) const { return {x + other.x, y + other.y, z + other.z}; }
    TypedVector3 operator-(const TypedVector3& other) const { return {x - other.x, y - other.y, z - other.z}; }
    TypedVector3 operator-() const { return {-x, -y, -z}; }
    TypedVector3 operator*(T scale) const { return {x * scale, y * scale, z * scale}; }
    TypedVector3 operator/(T divisor) const { return {x / divisor, y / divisor, z / divisor}; }
    TypedVector3& operator+=(const TypedVector3& other) { return *this = *this + other; }
    TypedVector3& operator-=(const TypedVector3& other) { return *this = *this - other; }
    TypedVector3& operator*=(T scale) { return *this = *this * scale; }
    TypedVector3& operator/=(T divisor) { return *this = *this / divisor; }

    T LengthSquared() const { return x * x + y * y + z * z; }
    T Length() const { return std::sqrt(LengthSquared()); }
};

using Vector3 = TypedVector3<float>;
static_assert(sizeof(Vector3) == 12, "Vector3 is stored as three packed floats");

template <typename T>
TypedVector3<T> operator*(T scale, const TypedVector3<T>& vector)
{
    return vector * scale;
}

inline Vector2 operator*(float scale, const Vector2& vector) { return vector * scale; }

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    bool operator==(const Vector4&) const = default;
};

inline float DotProduct(const Vector2& leftSide, const Vector2& rightSide)
{
    return leftSide.x * rightSide.x + leftSide.y * rightSide.y;
}

template <typename T>
T DotProduct(const TypedVector3<T>& leftSide, const TypedVector3<T>& rightSide)
{
    return leftSide.x * rightSide.x + leftSide.y * rightSide.y + leftSide.z * rightSide.z;
}

// result = leftSide x rightSide. The result must be a third vector; aliasing
// is reported as a caller error (the product is still correct).
template <typename T>
void CrossProduct(TypedVector3<T>& result, const TypedVector3<T>& leftSide, const TypedVector3<T>& rightSide);

// The cross product by value, for expressions.
template <typename T>
TypedVector3<T> CrossProductCopy(const TypedVector3<T>& leftSide, const TypedVector3<T>& rightSide)
{
    TypedVector3<T> result;
    CrossProduct(result, leftSide, rightSide);
    return result;
}

// The unit vector, or the zero vector when the length is at most 0.00001
// (the single-precision constant, also in the double instance).
template <typename T>
TypedVector3<T> Vector3Normalized(const TypedVector3<T>& input);

extern template void CrossProduct<float>(Vector3&, const Vector3&, const Vector3&);
extern template void CrossProduct<double>(TypedVector3<double>&, const TypedVector3<double>&,
                                          const TypedVector3<double>&);
extern template Vector3 Vector3Normalized<float>(const Vector3&);
extern template TypedVector3<double> Vector3Normalized<double>(const TypedVector3<double>&);

} // namespace Grellwick::Math
