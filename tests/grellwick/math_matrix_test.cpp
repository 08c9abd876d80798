// Vectors, 4x4 and 3x3 matrices: products, inverses, normalisation and the
// reports made when a result would overwrite one of its own inputs.
#include "grellwick/math/gw_matrix.h"
#include "grellwick/math/gw_matrix3.h"
#include "grellwick/math/gw_vector.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Grellwick::Math;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::Translation;

namespace {

// Expected whether the result aliases the left operand or the right one, as
// ProductIntoAnOperandIsReported shows.
const char* const kOperandsAliased =
    "gwExternalError: Invalid parameter; expected result to be different than leftSide and rightSide";
// Reported by FastInverse, ComputeInverse and TransformVector when the output is also the input.
const char* const kInputAliased = "gwExternalError: Invalid parameter, expected result to be different than input.";

// A default matrix is the identity, so setting elements 0, 5 and 10 scales x, y and z and leaves
// element 15 at 1.
template <typename T>
TypedMatrix4<T> Scale(T factor)
{
    TypedMatrix4<T> matrix;
    matrix[0] = matrix[5] = matrix[10] = factor;
    return matrix;
}

// A rotation of the given radians about z, written out by hand so the tests do
// not lean on CreateRotationMatrix.
template <typename T>
TypedMatrix4<T> RotationAboutZ(T angle)
{
    // Starts from the identity. Elements 1 and 4 hold +sin and -sin, so with row vectors (1, 0, 0)
    // turns counter-clockwise to (0, 1, 0).
    TypedMatrix4<T> matrix;
    matrix[0] = std::cos(angle);
    matrix[1] = std::sin(angle);
    matrix[4] = -std::sin(angle);
    matrix[5] = std::cos(angle);
    return matrix;
}

// An arbitrary well-conditioned matrix with no zero elements.
template <typename T>
TypedMatrix4<T> General()
{
    // Elements 3, 7 and 11 are nonzero here, so this matrix is not affine until
    // ProductAppliesTheLeftOperandFirst zeroes them.
    return {{2, 1, 3, 0.5, -1, 4, 1, 2, 0.5, -2, 5, 1, 3, 1, -1, 6}};
}

template <typename T>
void ExpectMatrixNear(const TypedMatrix4<T>& actual, const TypedMatrix4<T>& expected, double tolerance)
{
    // Each of the 16 elements is checked on its own, so a failure names the element.
    for (int index = 0; index < 16; ++index) {
        EXPECT_NEAR(actual[index], expected[index], tolerance) << "element " << index;
    }
}

template <typename T>
void ExpectVectorNear(const TypedVector3<T>& actual, const TypedVector3<T>& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

template <typename T>
class MatrixTest : public testing::Test {};
using Precisions = testing::Types<float, double>;
// Every TYPED_TEST below runs once with float and once with double.
TYPED_TEST_SUITE(MatrixTest, Precisions);

} // namespace

TEST(VectorTest, NormalizedGivesUnitVectorOrZeroBelowThreshold)
{
    struct Case {
        Vector3 input;
        Vector3 expected;
    };
    // Worked: (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0). A length of 9e-6 is under the
    // threshold and gives zero. The zero vector also gives zero instead of dividing by zero.
    const Case cases[] = {
        {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{0, 0, 0.000009f}, {0, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{0, -2, 0}, {0, -1, 0}},
    };
    for (const Case& test : cases) {
        ExpectVectorNear(Vector3Normalized(test.input), test.expected, 1e-6);
        // The same cases run again in double precision.
        const TypedVector3<double> input{test.input.x, test.input.y, test.input.z};
        const TypedVector3<double> expected{test.expected.x, test.expected.y, test.expected.z};
        ExpectVectorNear(Vector3Normalized(input), expected, 1e-6);
    }
}

TEST(VectorTest, DoubleNormalizationComparesAgainstTheFloatThreshold)
{
    // 0.00001 as a float is 9.999999747378752e-6: a double length of exactly
    // 1e-5 lies above it and is normalised, the float constant itself is not.
    EXPECT_EQ(Vector3Normalized(TypedVector3<double>{1e-5, 0, 0}), (TypedVector3<double>{1, 0, 0}));
    // A length equal to the threshold gives the zero vector, so only a length strictly above it is
    // normalised.
    EXPECT_EQ(Vector3Normalized(TypedVector3<double>{0, static_cast<double>(0.00001f), 0}), (TypedVector3<double>{}));
}

TEST(VectorTest, CrossProductFollowsTheRightHandRuleAndReportsAliasing)
{
    ErrorRecorder errors;
    Vector3 result;
    // x cross y is z.
    CrossProduct(result, Vector3{1, 0, 0}, Vector3{0, 1, 0});
    EXPECT_EQ(result, (Vector3{0, 0, 1}));
    // Worked: (3*7 - 4*6, 4*5 - 2*7, 2*6 - 3*5) = (-3, 6, -3), and the dot product is 10 + 18 + 28
    // = 56.
    EXPECT_EQ(CrossProductCopy(TypedVector3<double>{2, 3, 4}, TypedVector3<double>{5, 6, 7}),
              (TypedVector3<double>{-3, 6, -3}));
    EXPECT_DOUBLE_EQ(DotProduct(TypedVector3<double>{2, 3, 4}, TypedVector3<double>{5, 6, 7}), 56.0);
    EXPECT_TRUE(errors.Empty());

    TypedVector3<double> aliased{0, 1, 0};
    // The result is also the left operand. The aliasing is reported, yet the correct product (0,
    // 1, 0) x (0, 0, 1) = (1, 0, 0) is still written.
    CrossProduct(aliased, aliased, TypedVector3<double>{0, 0, 1});
    ASSERT_EQ(errors.Count(), 1u);
    EXPECT_EQ(errors.Messages()[0], kOperandsAliased);
    EXPECT_EQ(aliased, (TypedVector3<double>{1, 0, 0}));
}

TYPED_TEST(MatrixTest, IdentityIsNeutralOnBothSides)
{
    // A default-constructed matrix is the identity.
    const TypedMatrix4<TypeParam> identity;
    const TypedMatrix4<TypeParam> general = General<TypeParam>();
    EXPECT_EQ(MultiplyMatricesCopy(identity, general), general);
    EXPECT_EQ(MultiplyMatricesCopy(general, identity), general);
}

TYPED_TEST(MatrixTest, ProductAppliesTheLeftOperandFirst)
{
    using Vector = TypedVector3<TypeParam>;
    const TypedMatrix4<TypeParam> translate = Translation<TypeParam>(1, 2, 3);
    const TypedMatrix4<TypeParam> rotate = RotationAboutZ<TypeParam>(std::numbers::pi_v<TypeParam> / 2);

    TypedMatrix4<TypeParam> product;
    MultiplyMatrices(product, translate, rotate);
    // (1, 0, 0) moves to (2, 2, 3), then turns about z to (-2, 2, 3).
    ExpectVectorNear(TransformPoint(product, Vector{1, 0, 0}), Vector{-2, 2, 3}, 1e-5);
    // TransformDirection ignores translation, so (1, 0, 0) is only turned, to (0, 1, 0).
    ExpectVectorNear(TransformDirection(product, Vector{1, 0, 0}), Vector{0, 1, 0}, 1e-6);

    // Any affine matrix composes the same way.
    TypedMatrix4<TypeParam> affine = General<TypeParam>();
    // Zeroing elements 3, 7 and 11 and setting element 15 to 1 makes General affine. The check
    // then shows that affine times product applies affine first.
    affine[3] = affine[7] = affine[11] = 0;
    affine[15] = 1;
    const Vector point{0.5, -1, 2};
    ExpectVectorNear(TransformPoint(MultiplyMatricesCopy(affine, product), point),
                     TransformPoint(product, TransformPoint(affine, point)), 1e-4);
}

TYPED_TEST(MatrixTest, ProductIntoAnOperandIsReported)
{
    ErrorRecorder errors;
    TypedMatrix4<TypeParam> left = General<TypeParam>();
    const TypedMatrix4<TypeParam> right = Scale<TypeParam>(2);
    // Aliasing the left operand and aliasing the right operand each give one report with the same
    // message.
    MultiplyMatrices(left, left, right);
    TypedMatrix4<TypeParam> other = General<TypeParam>();
    MultiplyMatrices(other, right, other);
    ASSERT_EQ(errors.Count(), 2u);
    EXPECT_EQ(errors.Messages()[0], kOperandsAliased);
    EXPECT_EQ(errors.Messages()[1], kOperandsAliased);
}

TYPED_TEST(MatrixTest, FastInverseUndoesRigidTransforms)
{
    ErrorRecorder errors;
    TypedMatrix4<TypeParam> inverse;
    FastInverse(Translation<TypeParam>(1, 2, 3), inverse);
    // A pure translation inverts exactly to its negation, so exact equality is used.
    EXPECT_EQ(inverse, Translation<TypeParam>(-1, -2, -3));

    const TypeParam quarterTurn = std::numbers::pi_v<TypeParam> / 2;
    FastInverse(RotationAboutZ<TypeParam>(quarterTurn), inverse);
    // Inverting a rotation gives the rotation by the negated angle.
    ExpectMatrixNear(inverse, RotationAboutZ<TypeParam>(-quarterTurn), 1e-6);

    // A rotation with a translation: inverse x original is the identity.
    const TypedMatrix4<TypeParam> rigid = MultiplyMatricesCopy(RotationAboutZ<TypeParam>(0.3), Translation<TypeParam>(4, -5, 6));
    FastInverse(rigid, inverse);
    ExpectMatrixNear(MultiplyMatricesCopy(rigid, inverse), TypedMatrix4<TypeParam>{}, 1e-5);
    EXPECT_TRUE(errors.Empty());

    // Element 15 is copied, not forced to 1.
    TypedMatrix4<TypeParam> projective;
    projective[15] = 2;
    FastInverse(projective, inverse);
    // FastInverse therefore fits only matrices whose element 15 is already 1.
    EXPECT_EQ(inverse[15], 2);
}

TYPED_TEST(MatrixTest, FastInverseInPlaceIsReported)
{
    ErrorRecorder errors;
    TypedMatrix4<TypeParam> matrix = Translation<TypeParam>(1, 2, 3);
    // The static form with the same matrix as input and output gives one report. The test does not
    // check the result.
    TypedMatrix4<TypeParam>::FastInverse(matrix, matrix);
    ASSERT_EQ(errors.Count(), 1u);
    EXPECT_EQ(errors.Messages()[0], kInputAliased);
}

TYPED_TEST(MatrixTest, ComputeInverseInvertsGeneralMatrices)
{
    ErrorRecorder errors;
    TypedMatrix4<TypeParam> inverse;
    ComputeInverse(Scale<TypeParam>(2), inverse);
    // Powers of two invert exactly, so 2 becomes 0.5 with no tolerance needed.
    EXPECT_EQ(inverse, Scale<TypeParam>(0.5));

    const TypedMatrix4<TypeParam> general = General<TypeParam>();
    TypedMatrix4<TypeParam>::ComputeInverse(general, inverse);
    // The inverse is checked on both sides of the product.
    ExpectMatrixNear(MultiplyMatricesCopy(general, inverse), TypedMatrix4<TypeParam>{}, 1e-5);
    ExpectMatrixNear(MultiplyMatricesCopy(inverse, general), TypedMatrix4<TypeParam>{}, 1e-5);
    EXPECT_TRUE(errors.Empty());
}

TYPED_TEST(MatrixTest, ComputeInverseOfASingularMatrixIsACopy)
{
    ErrorRecorder errors;
    TypedMatrix4<TypeParam> zeroRow = General<TypeParam>();
    // Zeroing elements 4 to 7 gives a zero determinant. ComputeInverse then leaves a copy of the
    // input and raises no report.
    zeroRow[4] = zeroRow[5] = zeroRow[6] = zeroRow[7] = 0;
    TypedMatrix4<TypeParam> inverse;
    ComputeInverse(zeroRow, inverse);
    EXPECT_EQ(inverse, zeroRow);

    // A scale by 0.02 has determinant 8e-6, under the 0.00001 threshold.
    ComputeInverse(Scale<TypeParam>(0.02), inverse);
    EXPECT_EQ(inverse, Scale<TypeParam>(0.02));
    // Neither singular case raises a report.
    EXPECT_TRUE(errors.Empty());
}

TYPED_TEST(MatrixTest, ComputeInverseInPlaceIsReportedAndStillInverts)
{
    ErrorRecorder errors;
    TypedMatrix4<TypeParam> matrix = Scale<TypeParam>(4);
    // In-place inversion is reported, but the inverse 0.25 is still written.
    ComputeInverse(matrix, matrix);
    ASSERT_EQ(errors.Count(), 1u);
    EXPECT_EQ(errors.Messages()[0], kInputAliased);
    EXPECT_EQ(matrix, Scale<TypeParam>(0.25));
}

TEST(MatrixConversionTest, DoubleToFloatRoundsEachElementToNearest)
{
    TypedMatrix4<double> input = General<double>();
    // 0.1 is not exact in float, and 1 + 1e-12 collapses to 1.0f. Comparing with static_cast
    // checks that each element is rounded to nearest.
    input[3] = 0.1;
    input[12] = 1.0 + 1e-12;
    const Matrix4 output = MatrixDoubleToFloat(input);
    for (int index = 0; index < 16; ++index) {
        EXPECT_EQ(output[index], static_cast<float>(input[index])) << "element " << index;
    }
    // Element 3 comes out as the float literal 0.1f.
    EXPECT_EQ(output[3], 0.1f);
}

TEST(RotationMatrixTest, TurnsCounterClockwiseAboutANormalisedAxis)
{
    const float quarterTurn = std::numbers::pi_v<float> / 2;
    // The axis has length 2 and is normalised first. A quarter turn about z takes (1, 0, 0) to (0,
    // 1, 0).
    const Matrix4 aboutZ = CreateRotationMatrix(Vector3{0, 0, 2}, quarterTurn);
    ExpectVectorNear(TransformPoint(aboutZ, Vector3{1, 0, 0}), Vector3{0, 1, 0}, 1e-6);
    // The result has no translation, and element 15 is 1.
    EXPECT_EQ(aboutZ[15], 1.0f);
    EXPECT_EQ(aboutZ[12], 0.0f);

    // About x, a quarter turn takes y to z.
    const Matrix4 aboutX = CreateRotationMatrix(Vector3{3, 0, 0}, quarterTurn);
    ExpectVectorNear(TransformPoint(aboutX, Vector3{0, 1, 0}), Vector3{0, 0, 1}, 1e-6);

    // A rotation is rigid, so the fast inverse turns it back.
    const Matrix4 skewAxis = CreateRotationMatrix(Vector3{1, 2, 3}, 0.7f);
    Matrix4 inverse;
    Matrix4::FastInverse(skewAxis, inverse);
    // The axis (1, 2, 3) is not unit length, and the result is still rigid enough that FastInverse
    // undoes it.
    ExpectMatrixNear(MultiplyMatricesCopy(skewAxis, inverse), Matrix4{}, 1e-6);
}

TEST(Matrix3Test, ProductTransformAndInverse)
{
    ErrorRecorder errors;
    using Matrix = TypedMatrix3<double>;
    using Vector = TypedVector3<double>;
    // Nine elements in index order.
    const Matrix general{{2, 1, 3, -1, 4, 1, 0.5, -2, 5}};
    const Matrix diagonal{{2, 0, 0, 0, 3, 0, 0, 0, 4}};

    EXPECT_EQ(MultiplyMatricesCopy(Matrix{}, general), general);
    // Worked: multiplying on the right by diag(2, 3, 4) scales element i by the factor at i % 3,
    // so element 0 is 2*2 = 4, element 4 is 4*3 = 12 and element 7 is -2*3 = -6.
    EXPECT_EQ(MultiplyMatricesCopy(general, diagonal), (Matrix{{4, 3, 12, -2, 12, 4, 1, -6, 20}}));

    // Row vector on the left: x' = m0 x + m3 y + m6 z.
    EXPECT_EQ(TransformVectorCopy(Vector{1, 2, 3}, general), (Vector{1.5, 3, 20}));

    Matrix inverse;
    ComputeInverse(general, inverse);
    const Matrix product = MultiplyMatricesCopy(general, inverse);
    // Doubles allow the tight 1e-12 tolerance.
    for (int index = 0; index < 9; ++index) {
        EXPECT_NEAR(product[index], Matrix{}[index], 1e-12) << "element " << index;
    }
    // Transposing swaps the elements at i*3+j and j*3+i, so elements 1 and 3 trade 1 and -1.
    EXPECT_EQ(Transposed(general), (Matrix{{2, -1, 0.5, 1, 4, -2, 3, 1, 5}}));
    EXPECT_TRUE(errors.Empty());
}

TEST(Matrix3Test, InertiaLikeDiagonalsInvertOrStayCopiedUnderTheThreshold)
{
    using Matrix = TypedMatrix3<double>;
    // The determinant 0.4^3 = 0.064 is above the threshold, so each diagonal element inverts to
    // 1/0.4 = 2.5.
    const double unitTensor = 0.4 * 1.0;
    Matrix inverse;
    ComputeInverse(Matrix{{unitTensor, 0, 0, 0, unitTensor, 0, 0, 0, unitTensor}}, inverse);
    EXPECT_DOUBLE_EQ(inverse[0], 2.5);
    EXPECT_DOUBLE_EQ(inverse[4], 2.5);
    EXPECT_DOUBLE_EQ(inverse[8], 2.5);

    // A light body: 0.4 x 0.05 = 0.02 on the diagonal, determinant 8e-6.
    const Matrix light{{0.02, 0, 0, 0, 0.02, 0, 0, 0, 0.02}};
    ComputeInverse(light, inverse);
    // Under the threshold the input is copied unchanged.
    EXPECT_EQ(inverse, light);
}

TEST(Matrix3Test, AliasedResultsAreReported)
{
    ErrorRecorder errors;
    // The diagonal holds 2, 4 and 8, and other is the identity.
    TypedMatrix3<double> matrix{{2, 0, 0, 0, 4, 0, 0, 0, 8}};
    const TypedMatrix3<double> other;
    // Both aliased products are reported. Multiplying by the identity leaves the matrix as it was.
    MultiplyMatrices(matrix, matrix, other);
    MultiplyMatrices(matrix, other, matrix);
    // The in-place inverse is reported and still inverts, giving 0.5, 0.25 and 0.125.
    ComputeInverse(matrix, matrix);
    TypedVector3<double> vector{1, 1, 1};
    // The in-place transform is reported, and multiplying by the identity leaves (1, 1, 1).
    TransformVector(vector, vector, other);

    // Reports come in call order. The inverse and the transform both use the input message.
    const std::vector<std::string> expected = {kOperandsAliased, kOperandsAliased, kInputAliased, kInputAliased};
    EXPECT_EQ(errors.Messages(), expected);
    EXPECT_EQ(matrix, (TypedMatrix3<double>{{0.5, 0, 0, 0, 0.25, 0, 0, 0, 0.125}}));
    EXPECT_EQ(vector, (TypedVector3<double>{1, 1, 1}));
}
