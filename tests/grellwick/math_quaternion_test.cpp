// Quaternions: taken from rotation matrices, turned back into matrices, and
// interpolated.
#include "grellwick/math/gw_quaternion.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Grellwick::Math;
using VellmaraTest::ErrorRecorder;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Compares component by component, so q and -q fail to match even though they are the same
// rotation.
void ExpectQuaternionNear(const Quaternion& actual, const Quaternion& expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// The quaternion of a rotation by angle radians about a unit axis.
Quaternion AxisAngle(const Vector3& axis, float angle)
{
    // Half-angle form, with w given last in brace order (x, y, z, w).
    const float s = std::sin(angle / 2);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)};
}

} // namespace

TEST(QuaternionTest, FromMatrixPicksTheLargestComponent)
{
    // Both the default Matrix4 and the default Quaternion are the identity.
    ExpectQuaternionNear(QuaternionFromMatrix(Matrix4{}), Quaternion{0, 0, 0, 1});

    // A half turn about x: exactly diag(1, -1, -1).
    const Matrix4 halfTurnX{{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}};
    // The trace of each half turn is -1, so w is zero and the x, y or z component has to come from
    // the largest diagonal entry.
    ExpectQuaternionNear(QuaternionFromMatrix(halfTurnX), Quaternion{1, 0, 0, 0});
    const Matrix4 halfTurnY{{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}};
    ExpectQuaternionNear(QuaternionFromMatrix(halfTurnY), Quaternion{0, 1, 0, 0});
    const Matrix4 halfTurnZ{{-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    ExpectQuaternionNear(QuaternionFromMatrix(halfTurnZ), Quaternion{0, 0, 1, 0});

    // The translation does not matter.
    Matrix4 moved = CreateRotationMatrix(Vector3{0, 0, 1}, kPi / 2);
    // Element 12 holds the x translation.
    moved[12] = 7;
    ExpectQuaternionNear(QuaternionFromMatrix(moved), AxisAngle({0, 0, 1}, kPi / 2));
}

TEST(QuaternionTest, MatrixRoundTripAgreesWithAxisAngleRotation)
{
    const Vector3 axis = Vector3Normalized(Vector3{1, -2, 0.5f});
    // The angles include a negative one and one near pi.
    for (float angle : {0.3f, 1.5f, 2.9f, -2.0f}) {
        const Matrix4 rotation = CreateRotationMatrix(axis, angle);
        const Quaternion quaternion = QuaternionFromMatrix(rotation);
        // The quaternion overload of CreateRotationMatrix. Matrices are compared because q and -q
        // both give the same one.
        const Matrix4 back = CreateRotationMatrix(quaternion);
        for (int index = 0; index < 16; ++index) {
            EXPECT_NEAR(back[index], rotation[index], 1e-5f) << "angle " << angle << " element " << index;
        }
    }
}

TEST(QuaternionTest, SlerpFollowsTheShorterArc)
{
    const Quaternion identity;
    const Quaternion quarterTurn = AxisAngle({0, 0, 1}, kPi / 2);
    Quaternion result;

    // Halfway along a quarter turn is an eighth turn, pi/4.
    Slerp(&result, &identity, &quarterTurn, 0.5f);
    ExpectQuaternionNear(result, AxisAngle({0, 0, 1}, kPi / 4));
    Slerp(&result, &identity, &quarterTurn, 1.0f);
    ExpectQuaternionNear(result, quarterTurn);

    // -q is the same rotation as q: the path does not go the long way round.
    const Quaternion negatedIdentity{0, 0, 0, -1};
    // negatedIdentity is -1 times the identity, and the midpoint is still the positive pi/4
    // quaternion.
    Slerp(&result, &negatedIdentity, &quarterTurn, 0.5f);
    ExpectQuaternionNear(result, AxisAngle({0, 0, 1}, kPi / 4));

    // Between q and -q: the nearly-parallel path, never a zero quaternion.
    const Quaternion negatedQuarterTurn{-quarterTurn.x, -quarterTurn.y, -quarterTurn.z, -quarterTurn.w};
    Slerp(&result, &quarterTurn, &negatedQuarterTurn, 0.5f);
    ExpectQuaternionNear(result, negatedQuarterTurn);

    // The result may be one of the inputs.
    Quaternion start = identity;
    // Slerp accepts a result that is also its start, unlike NormalizedLerp.
    Slerp(&start, &start, &quarterTurn, 0.5f);
    ExpectQuaternionNear(start, AxisAngle({0, 0, 1}, kPi / 4));
}

TEST(QuaternionTest, NormalizedLerpNormalisesOrFallsBackToIdentity)
{
    ErrorRecorder errors;
    const Quaternion start{1, 0, 0, 0};
    const Quaternion final{0, 1, 0, 0};
    Quaternion result;
    NormalizedLerp(&result, &start, &final, 0.5f);
    // The midpoint (0.5, 0.5, 0, 0) has length sqrt(0.5), so normalising gives sqrt(0.5) in x and
    // y.
    ExpectQuaternionNear(result, Quaternion{std::sqrt(0.5f), std::sqrt(0.5f), 0, 0});

    const Quaternion opposite{-1, 0, 0, 0};
    // Opposite inputs meet at zero, which cannot be normalised, so the identity comes back without
    // a report.
    NormalizedLerp(&result, &start, &opposite, 0.5f);
    EXPECT_EQ(result, Quaternion{});
    EXPECT_TRUE(errors.Empty());
}

TEST(QuaternionTest, MissingOrAliasedParametersAreReported)
{
    ErrorRecorder errors;
    Quaternion value;
    Quaternion result{1, 2, 3, 4};
    // Each call raises one report. Slerp's messages name its operands leftSide and rightSide.
    NormalizedLerp(&result, nullptr, &value, 0.5f);
    NormalizedLerp(&result, &value, nullptr, 0.5f);
    NormalizedLerp(nullptr, &value, &value, 0.5f);
    // value is both result and start.
    NormalizedLerp(&value, &value, &result, 0.5f);
    Slerp(&result, nullptr, &value, 0.5f);
    Slerp(&result, &value, nullptr, 0.5f);
    Slerp(nullptr, &value, &value, 0.5f);

    const std::vector<std::string> expected = {
        "gwExternalError: Invalid parameter for start, expected valid pointer.",
        "gwExternalError: Invalid parameter for final, expected valid pointer.",
        "gwExternalError: Invalid parameter for result, expected valid pointer.",
        "gwExternalError: Invalid parameter for result, expected different location than start or final.",
        "gwExternalError: Invalid parameter for leftSide, expected valid pointer.",
        "gwExternalError: Invalid parameter for rightSide, expected valid pointer.",
        "gwExternalError: Invalid parameter for result, expected valid pointer.",
    };
    EXPECT_EQ(errors.Messages(), expected);
    // None of the failing calls wrote to result.
    EXPECT_EQ(result, (Quaternion{1, 2, 3, 4}));
}
