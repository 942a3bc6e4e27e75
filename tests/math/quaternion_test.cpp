#include "math/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "math_expect.h"

namespace {

// Rotation by angle about a unit axis in the row-vector convention, written out
// from the axis-angle formula.
Matrix4 AxisAngleMatrix(float ax, float ay, float az, float angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double k = 1.0 - c;
    Matrix4 m = IdentityMatrix();
    m.At(1, 1) = static_cast<float>(k * ax * ax + c);
    m.At(1, 2) = static_cast<float>(k * ax * ay + s * az);
    m.At(1, 3) = static_cast<float>(k * ax * az - s * ay);
    m.At(2, 1) = static_cast<float>(k * ax * ay - s * az);
    m.At(2, 2) = static_cast<float>(k * ay * ay + c);
    m.At(2, 3) = static_cast<float>(k * ay * az + s * ax);
    m.At(3, 1) = static_cast<float>(k * ax * az + s * ay);
    m.At(3, 2) = static_cast<float>(k * ay * az - s * ax);
    m.At(3, 3) = static_cast<float>(k * az * az + c);
    return m;
}

struct AxisAngle {
    float ax, ay, az, angle;
};

const AxisAngle kRotations[] = {
    {1, 0, 0, 0.7f},          {0, 1, 0, 1.570795f},       {0, 0, 1, -2.2f},
    {0.6f, 0.0f, 0.8f, 3.0f}, {0.48f, 0.6f, 0.64f, 0.1f}, {-0.6f, 0.48f, 0.64f, 5.5f},
};

TEST(Quaternion, FromAxisAngleNegatesTheVectorPart) {
    ExpectQuaternionNear(FromAxisAngle(0, 1, 0, 1.570795f),
                         Quaternion(0.7071068f, 0, -0.7071068f, 0), 1e-6f);
    // The axis is not normalised.
    const float s = std::sin(0.5f);
    ExpectQuaternionNear(FromAxisAngle(2, 0, 0, 1.0f), Quaternion(std::cos(0.5f), -2 * s, 0, 0),
                         1e-6f);
}

TEST(Quaternion, ToMatrixOfFromAxisAngleIsTheAxisAngleRotation) {
    for (const AxisAngle& r : kRotations) {
        const Matrix4 m = ToMatrix(FromAxisAngle(r.ax, r.ay, r.az, r.angle));
        ExpectMatrixNear(m, AxisAngleMatrix(r.ax, r.ay, r.az, r.angle), 2e-6f);
    }
    ExpectVectorNear(TransformPoint(Vector3(1, 0, 0), ToMatrix(FromAxisAngle(0, 1, 0, 1.570795f))),
                     Vector3(0, 0, -1), 1e-5f);
}

TEST(Quaternion, RotationAboutYMatchesRotationMatrixYaw) {
    const float angles[] = {0.0f, 0.3f, 1.570795f, -2.5f, 4.0f};
    for (float a : angles) {
        ExpectMatrixNear(ToMatrix(FromAxisAngle(0, 1, 0, a)), RotationMatrix(a, 0, 0), 2e-6f);
    }
}

TEST(Quaternion, MatrixOfAProductIsTheProductOfTheMatrices) {
    for (const AxisAngle& ra : kRotations) {
        for (const AxisAngle& rb : kRotations) {
            const Quaternion a = FromAxisAngle(ra.ax, ra.ay, ra.az, ra.angle);
            const Quaternion b = FromAxisAngle(rb.ax, rb.ay, rb.az, rb.angle);
            ExpectMatrixNear(ToMatrix(Multiply(a, b)), Multiply(ToMatrix(a), ToMatrix(b)), 5e-6f);
        }
    }
}

TEST(Quaternion, HamiltonProductOfBasisUnits) {
    const Quaternion i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1);
    ExpectQuaternionNear(Multiply(i, j), k, 0.0f);
    ExpectQuaternionNear(Multiply(j, i), Negate(k), 0.0f);
    ExpectQuaternionNear(Multiply(j, k), i, 0.0f);
    ExpectQuaternionNear(Multiply(i, i), Quaternion(-1, 0, 0, 0), 0.0f);
    const Quaternion q(0.5f, -0.5f, 0.5f, 0.5f);
    ExpectQuaternionNear(Multiply(Quaternion(1, 0, 0, 0), q), q, 0.0f);
    ExpectQuaternionNear(Multiply(q, Quaternion(1, 0, 0, 0)), q, 0.0f);
}

TEST(Quaternion, ComponentOperations) {
    const Quaternion a(1, 2, 3, 4), b(-1, 0.5f, 2, 1);
    ExpectQuaternionNear(Add(a, b), Quaternion(0, 2.5f, 5, 5), 0.0f);
    ExpectQuaternionNear(Scale(2, a), Quaternion(2, 4, 6, 8), 0.0f);
    ExpectQuaternionNear(Negate(a), Quaternion(-1, -2, -3, -4), 0.0f);
    EXPECT_EQ(Dot(a, b), -1 + 1 + 6 + 4.0f);
    ExpectQuaternionNear(Quaternion(0.0f), Quaternion(0, 0, 0, 0), 0.0f);
    ExpectMatrixEqual(ToMatrix(Quaternion(1, 0, 0, 0)), IdentityMatrix());
}

TEST(Quaternion, SlerpOfEqualEndsReturnsThemForEveryT) {
    const Quaternion a = FromAxisAngle(0.6f, 0.0f, 0.8f, 1.3f);
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        ExpectQuaternionNear(Slerp(a, a, t), a, 1e-6f);
    }
}

TEST(Quaternion, SlerpEndsAndMidpointFollowTheArc) {
    const Quaternion a = FromAxisAngle(0, 1, 0, 0.4f);
    const Quaternion b = FromAxisAngle(0, 1, 0, 1.6f);
    ExpectQuaternionNear(Slerp(a, b, 0.0f), a, 1e-6f);
    ExpectQuaternionNear(Slerp(a, b, 1.0f), b, 1e-6f);
    ExpectQuaternionNear(Slerp(a, b, 0.5f), FromAxisAngle(0, 1, 0, 1.0f), 1e-6f);
    ExpectQuaternionNear(Slerp(a, b, 0.25f), FromAxisAngle(0, 1, 0, 0.7f), 1e-6f);
}

TEST(Quaternion, SlerpBlendsLinearlyWhenTheArcIsTiny) {
    // Dot product 0.9999999: sin(theta) is below 0.001.
    const Quaternion a(1, 0, 0, 0);
    const float y = std::sqrt(1.0f - 0.9999999f * 0.9999999f);
    const Quaternion b(0.9999999f, 0, y, 0);
    ASSERT_LT(std::sin(std::acos(Dot(a, b))), 0.001f);
    for (float t : {0.25f, 0.5f, 0.9f}) {
        const Quaternion r = Slerp(a, b, t);
        EXPECT_EQ(r.w, (1 - t) * a.w + t * b.w);
        EXPECT_EQ(r.y, t * b.y);
    }
}

TEST(Quaternion, SlerpTakesTheLongArcWhenTheDotProductIsNegative) {
    // b is a rotation of 1.2 pi about y: Dot(a, b) = cos(0.6 pi) < 0.
    const Quaternion a(1, 0, 0, 0);
    const float phi = 0.6f * 3.14159265f;
    const Quaternion b(std::cos(phi), 0, std::sin(phi), 0);
    // The long arc passes through angle 0.3 pi; the short one would go via -0.2 pi.
    const Quaternion mid = Slerp(a, b, 0.5f);
    ExpectQuaternionNear(
        mid, Quaternion(std::cos(0.3f * 3.14159265f), 0, std::sin(0.3f * 3.14159265f), 0), 1e-5f);
    EXPECT_GT(mid.y, 0.0f);
    // The opposite quaternion is the same rotation, yet the blend does not stay at q.
    const Quaternion q = FromAxisAngle(0.6f, 0.0f, 0.8f, 1.0f);
    const Quaternion r = Slerp(q, Negate(q), 0.5f);
    EXPECT_LT(Dot(r, q), 0.5f);
}

TEST(Quaternion, SlerpIsNotRenormalised) {
    const Quaternion a(2, 0, 0, 0);
    const Quaternion b(2, 0, 0, 0);
    ExpectQuaternionNear(Slerp(a, b, 0.5f), Quaternion(2, 0, 0, 0), 1e-6f);
}

}  // namespace
