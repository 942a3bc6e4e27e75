#include "math/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "math_expect.h"

namespace {

// Elementary rotations of the row-vector convention, built element by element.
Matrix4 Ry(float a) {
    Matrix4 m = IdentityMatrix();
    m.At(1, 1) = std::cos(a), m.At(1, 3) = -std::sin(a);
    m.At(3, 1) = std::sin(a), m.At(3, 3) = std::cos(a);
    return m;
}
Matrix4 Rx(float a) {
    Matrix4 m = IdentityMatrix();
    m.At(2, 2) = std::cos(a), m.At(2, 3) = std::sin(a);
    m.At(3, 2) = -std::sin(a), m.At(3, 3) = std::cos(a);
    return m;
}
Matrix4 Rz(float a) {
    Matrix4 m = IdentityMatrix();
    m.At(1, 1) = std::cos(a), m.At(1, 2) = std::sin(a);
    m.At(2, 1) = -std::sin(a), m.At(2, 2) = std::cos(a);
    return m;
}

// The upper-left 3 x 3 block of m inside an identity.
Matrix4 RotationPart(const Matrix4& m) {
    Matrix4 r = IdentityMatrix();
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            r.At(i, j) = m.At(i, j);
        }
    }
    return r;
}

TEST(Matrix, ElementsAreRowMajorInTheD3DMatrixOrder) {
    const Matrix4 m = NumberedMatrix();
    EXPECT_EQ(m.m[0], 11.0f);
    EXPECT_EQ(m.m[1], 12.0f);
    EXPECT_EQ(m.m[4], 21.0f);
    EXPECT_EQ(m.m[15], 44.0f);
    const D3DMATRIX d = ToD3DMatrix(m);
    EXPECT_EQ(d._11, 11.0f);
    EXPECT_EQ(d._12, 12.0f);
    EXPECT_EQ(d._21, 21.0f);
    EXPECT_EQ(d._34, 34.0f);
    EXPECT_EQ(d._41, 41.0f);
    EXPECT_EQ(d._44, 44.0f);
}

TEST(Matrix, BuildersPutTheirValuesInTheDocumentedElements) {
    Matrix4 expected = IdentityMatrix();
    expected.At(4, 1) = 1, expected.At(4, 2) = 2, expected.At(4, 3) = 3;
    ExpectMatrixEqual(TranslationMatrix(1, 2, 3), expected);
    ExpectMatrixEqual(TranslationMatrix(Vector3(1, 2, 3)), expected);

    expected = IdentityMatrix();
    expected.At(1, 1) = expected.At(2, 2) = expected.At(3, 3) = 2.5f;
    ExpectMatrixEqual(UniformScalingMatrix(2.5f), expected);

    expected = IdentityMatrix();
    expected.At(1, 1) = 0.5f, expected.At(2, 2) = 0.25f, expected.At(3, 3) = -1.0f;
    ExpectMatrixEqual(ReciprocalScalingMatrix(Vector3(2, 4, -1)), expected);

    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(ZeroMatrix().m[n], 0.0f);
        EXPECT_EQ(IdentityMatrix().m[n], n % 5 == 0 ? 1.0f : 0.0f);
    }
}

TEST(Matrix, MultiplyIsTheRowByColumnProduct) {
    const Matrix4 a = NumberedMatrix();
    Matrix4 b = IdentityMatrix();
    b.At(1, 2) = 2.0f;  // column 2 gains twice column 1
    const Matrix4 p = Multiply(a, b);
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(p.At(r, 1), a.At(r, 1));
        EXPECT_EQ(p.At(r, 2), a.At(r, 2) + 2.0f * a.At(r, 1));
        EXPECT_EQ(p.At(r, 3), a.At(r, 3));
    }
}

TEST(Matrix, MultiplyAppliesTheLeftOperandFirst) {
    const Matrix4 t = TranslationMatrix(1, 2, 3);
    const Matrix4 s = UniformScalingMatrix(2.0f);
    ExpectVectorNear(TransformPoint(Vector3(0.0f), Multiply(t, s)), Vector3(2, 4, 6), 0.0f);
    ExpectVectorNear(TransformPoint(Vector3(0.0f), Multiply(s, t)), Vector3(1, 2, 3), 0.0f);
}

TEST(Matrix, MultiplyIntoItsOwnOperandMatchesAFreshDestination) {
    const Matrix4 a = Multiply(RotationMatrix(0.3f, -0.7f, 1.1f), TranslationMatrix(4, -5, 6));
    const Matrix4 b = NumberedMatrix();
    const Matrix4 fresh = Multiply(a, b);

    Matrix4 intoA = a;
    Multiply(intoA, b, &intoA);
    ExpectMatrixEqual(intoA, fresh);

    Matrix4 intoB = b;
    Multiply(a, intoB, &intoB);
    ExpectMatrixEqual(intoB, fresh);

    Matrix4 square = b;
    Multiply(square, square, &square);
    ExpectMatrixEqual(square, Multiply(b, b));

    Matrix4 assigned = a;
    assigned = Multiply(assigned, b);
    ExpectMatrixEqual(assigned, fresh);
}

TEST(Matrix, RotationMatrixIsYawThenPitchThenNegatedRoll) {
    struct Case {
        float yaw, pitch, roll;
    };
    const Case cases[] = {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}, {1.2f, -0.4f, 2.9f}};
    for (const Case& c : cases) {
        const Matrix4 expected = Multiply(Multiply(Ry(c.yaw), Rx(c.pitch)), Rz(-c.roll));
        ExpectMatrixNear(RotationMatrix(c.yaw, c.pitch, c.roll), expected, 1e-6f);
    }
    ExpectMatrixEqual(RotationMatrix(0, 0, 0), IdentityMatrix());
    ExpectVectorNear(TransformPoint(Vector3(0, 1, 0), RotationMatrix(0, 1.570795f, 0)),
                     Vector3(0, 0, 1), 1e-5f);
}

TEST(Matrix, ProjectionMatchesTheFieldOfViewFormula) {
    struct Case {
        float fov, nearZ, farZ, xScale;
    };
    const Case cases[] = {{45, 0.5f, 1000, 0.7f}, {60, 1, 100, 0.75f}, {90, 0.1f, 50, 1}};
    for (const Case& c : cases) {
        const Matrix4 p = ProjectionMatrix(c.fov, c.nearZ, c.farZ, c.xScale);
        const double half = 0.5 * c.fov * 3.14159 / 180.0;
        const double cot = 1.0 / std::tan(half);
        const double q = c.farZ / (static_cast<double>(c.farZ) - c.nearZ);
        Matrix4 expected = ZeroMatrix();
        expected.At(1, 1) = static_cast<float>(c.xScale * cot);
        expected.At(2, 2) = static_cast<float>(cot);
        expected.At(3, 3) = static_cast<float>(q);
        expected.At(3, 4) = 1.0f;
        expected.At(4, 3) = static_cast<float>(-q * c.nearZ);
        ExpectMatrixNear(p, expected, 2e-5f);
        // Depth: nearZ lands on 0 and farZ on 1 once divided by w = z.
        EXPECT_NEAR(TransformPoint(Vector3(0, 0, c.nearZ), p).z, 0.0f, 1e-5f);
        EXPECT_NEAR(TransformPoint(Vector3(0, 0, c.farZ), p).z, 1.0f, 1e-5f);
    }
    const Matrix4 p = ProjectionMatrix(45, 0.5f, 1000, 0.7f);
    EXPECT_NEAR(p.At(1, 1), 1.68995f, 1e-5f);
    EXPECT_NEAR(p.At(2, 2), 2.41422f, 1e-5f);
    EXPECT_NEAR(p.At(3, 3), 1.00050f, 1e-5f);
    EXPECT_NEAR(p.At(4, 3), -0.50025f, 1e-5f);
    EXPECT_EQ(p.At(3, 4), 1.0f);
    EXPECT_EQ(p.At(4, 4), 0.0f);
}

TEST(Matrix, ProjectionUsesTheShowsPiForDegrees) {
    // With 3.14159 a 90-degree field of view gives cot(45 - 0.00008 degrees), about
    // 1 + 1.3e-6, eleven float steps above the 1 that the exact pi would give.
    const Matrix4 p = ProjectionMatrix(90, 1, 2, 1);
    EXPECT_GT(p.At(2, 2), 1.0000008f);
    EXPECT_NEAR(p.At(2, 2), static_cast<float>(1.0 / std::tan(0.25 * 3.14159)), 2e-7f);
}

struct LookAtCase {
    Vector3 eye, target;
    float rollDegrees;
    Vector3 point, expected;
};

TEST(Matrix, LookAtMovesTheEyeToTheOriginAndTheTargetOntoPlusZ) {
    const LookAtCase cases[] = {
        {{0, 0, -10}, {0, 0, 0}, 0, {0, 0, 0}, {0, 0, 10}},
        {{0, 0, 0}, {10, 0, 0}, 0, {10, 0, 0}, {0, 0, 10}},
        {{0, 0, 0}, {0, 10, 0}, 0, {0, 10, 0}, {0, 0, 10}},
        {{0, 0, 0}, {-3, 0, 0}, 0, {-3, 0, 0}, {0, 0, 3}},
        {{1, 2, 3}, {4, -2, 15}, 0, {4, -2, 15}, {0, 0, 13}},
        {{1, 2, 3}, {4, -2, 15}, 37, {4, -2, 15}, {0, 0, 13}},
        {{1, 2, 3}, {4, -2, 15}, 37, {1, 2, 3}, {0, 0, 0}},
        // Looking along +z, a roll of +90 degrees is Rz(+90 degrees): up becomes -x.
        {{0, 0, 0}, {0, 0, 5}, 90, {0, 1, 0}, {-1, 0, 0}},
        {{0, 0, 0}, {0, 0, 5}, -90, {0, 1, 0}, {1, 0, 0}},
        // Looking along +x, the world's +z is on the camera's left.
        {{0, 0, 0}, {10, 0, 0}, 0, {0, 0, 1}, {-1, 0, 0}},
    };
    for (const LookAtCase& c : cases) {
        const Matrix4 view = LookAtMatrix(c.eye, c.target, c.rollDegrees);
        ExpectVectorNear(TransformPoint(c.point, view), c.expected, 2e-5f);
    }
    ExpectMatrixNear(LookAtMatrix({0, 0, -10}, {0, 0, 0}, 0), TranslationMatrix(0, 0, 10), 0.0f);
}

TEST(Matrix, LookAtIsTranslationThenTheRotationOfItsAngles) {
    const Vector3 eye(1, 2, 3);
    const Vector3 target(-4, 6, 9);
    const Vector3 d = Subtract(target, eye);
    const float yaw = -std::atan2(d.x, d.z);
    const float pitch = std::asin(d.y / Length(d));
    const float roll = -25.0f * 3.14159f / 180.0f;
    const Matrix4 expected =
        Multiply(TranslationMatrix(Negate(eye)), RotationMatrix(yaw, pitch, roll));
    ExpectMatrixNear(LookAtMatrix(eye, target, 25.0f), expected, 1e-6f);
}

TEST(Matrix, OrientationUndoesTheLookAtRotation) {
    struct Case {
        Vector3 eye, target;
        float roll;
    };
    const Case cases[] = {
        {{0, 0, -10}, {0, 0, 0}, 0},    {{1, 2, 3}, {4, -2, 15}, 37},
        {{5, 5, 5}, {-5, 8, -2}, -120}, {{0, 0, 0}, {0, 9, 0.5f}, 10},
        {{0, 0, 0}, {-1, -1, -1}, 200},
    };
    for (const Case& c : cases) {
        const Matrix4 o = OrientationMatrix(c.eye, c.target, c.roll);
        const Matrix4 r = RotationPart(LookAtMatrix(c.eye, c.target, c.roll));
        ExpectMatrixNear(Multiply(o, r), IdentityMatrix(), 1e-5f);
        // Local z turns towards the target; there is no translation.
        ExpectVectorNear(TransformPoint(Vector3(0, 0, 1), o), Normalize(Subtract(c.target, c.eye)),
                         1e-5f);
        ExpectVectorNear(TransformPoint(Vector3(0.0f), o), Vector3(0.0f), 0.0f);
    }
}

TEST(Matrix, InverseAffineInvertsRotationAndTranslation) {
    const Matrix4 m[] = {
        Multiply(RotationMatrix(0.4f, 1.0f, -2.0f), TranslationMatrix(3, -4, 5)),
        Multiply(UniformScalingMatrix(2.0f), TranslationMatrix(1, 1, 1)),
        TranslationMatrix(7, 8, 9),
    };
    for (const Matrix4& a : m) {
        ExpectMatrixNear(Multiply(a, InverseAffine(a)), IdentityMatrix(), 1e-5f);
        ExpectMatrixNear(Multiply(InverseAffine(a), a), IdentityMatrix(), 1e-5f);
    }
    // The fourth column of the operand plays no part.
    Matrix4 a = m[0];
    a.At(1, 4) = 5, a.At(2, 4) = -3, a.At(3, 4) = 2, a.At(4, 4) = 9;
    ExpectMatrixEqual(InverseAffine(a), InverseAffine(m[0]));
    // A rotation's inverse is its transpose.
    const Matrix4 r = RotationMatrix(0.3f, 0.2f, 0.1f);
    const Matrix4 inv = InverseAffine(r);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            EXPECT_NEAR(inv.At(i, j), r.At(j, i), 1e-6f);
        }
    }
}

TEST(Matrix, SwapYZExchangesColumnsThenRowsInPlace) {
    const Matrix4 original = NumberedMatrix();
    Matrix4 m = original;
    SwapYZ(m);
    const int swapped[5] = {0, 1, 3, 2, 4};
    for (int r = 1; r <= 4; ++r) {
        for (int c = 1; c <= 4; ++c) {
            EXPECT_EQ(m.At(r, c), original.At(swapped[r], swapped[c]));
        }
    }
    SwapYZ(m);
    ExpectMatrixEqual(m, original);
}

TEST(Matrix, TransformPointDividesByW) {
    ExpectVectorNear(TransformPoint(Vector3(1, 2, 3), TranslationMatrix(1, 1, 1)), Vector3(2, 3, 4),
                     0.0f);
    Matrix4 halfW = IdentityMatrix();
    halfW.At(4, 4) = 2.0f;
    ExpectVectorNear(TransformPoint(Vector3(2, 4, 6), halfW), Vector3(1, 2, 3), 0.0f);
    Matrix4 noW = NumberedMatrix();
    for (int r = 1; r <= 4; ++r) {
        noW.At(r, 4) = 0.0f;
    }
    ExpectVectorNear(TransformPoint(Vector3(1, 2, 3), noW), Vector3(0.0f), 0.0f);
}

TEST(Matrix, TransformVertexMovesThePositionAndTurnsAndRenormalisesTheNormal) {
    const Matrix4 m =
        Multiply(Multiply(UniformScalingMatrix(3.0f), RotationMatrix(1.570795f, 0, 0)),
                 TranslationMatrix(10, 20, 30));
    D3DVERTEX v;
    v.x = 1, v.y = 0, v.z = 0, v.nx = 1, v.ny = 0, v.nz = 0, v.tu = 0.25f, v.tv = 0.75f;
    const D3DVERTEX r = TransformVertex(v, m);
    // A quarter turn of yaw takes +x to -z (row 1 of the rotation is (0, 0, -1));
    // the scaling lengthens the normal, which comes back to unit length, and the
    // translation moves only the position.
    EXPECT_NEAR(r.x, 10.0f, 1e-5f);
    EXPECT_NEAR(r.y, 20.0f, 1e-5f);
    EXPECT_NEAR(r.z, 27.0f, 1e-5f);
    EXPECT_NEAR(r.nx, 0.0f, 1e-5f);
    EXPECT_NEAR(r.ny, 0.0f, 1e-5f);
    EXPECT_NEAR(r.nz, -1.0f, 1e-6f);
    EXPECT_NEAR(r.nx * r.nx + r.ny * r.ny + r.nz * r.nz, 1.0f, 1e-6f);
    EXPECT_EQ(r.tu, 0.25f);
    EXPECT_EQ(r.tv, 0.75f);

    D3DVERTEX written;
    TransformVertex(v, m, &written);
    EXPECT_EQ(0, std::memcmp(&written, &r, sizeof r));
    D3DVERTEX inPlace = v;
    TransformVertex(inPlace, m, &inPlace);
    EXPECT_EQ(0, std::memcmp(&inPlace, &r, sizeof r));
}

TEST(Matrix, TransformVertexKeepsAZeroNormalAndDoesNotDivideByW) {
    Matrix4 m = TranslationMatrix(1, 1, 1);
    m.At(4, 4) = 4.0f;
    D3DVERTEX v;
    v.x = 2, v.y = 2, v.z = 2, v.nx = 0, v.ny = 0, v.nz = 0, v.tu = 0, v.tv = 0;
    const D3DVERTEX r = TransformVertex(v, m);
    EXPECT_EQ(r.x, 3.0f);
    EXPECT_EQ(r.nx, 0.0f);
    EXPECT_EQ(r.ny, 0.0f);
    EXPECT_EQ(r.nz, 0.0f);
}

}  // namespace
