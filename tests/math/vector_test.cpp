#include "math/vector.h"

#include <gtest/gtest.h>

#include <cmath>

#include "math_expect.h"

namespace {

TEST(Vector, NormalizeScalesToUnitLengthAndKeepsTheZeroVector) {
    struct Case {
        Vector3 in;
        Vector3 expected;
    };
    const Case cases[] = {
        {Vector3(0.0f), Vector3(0.0f)},
        {Vector3(3.0f, 0.0f, 4.0f), Vector3(0.6f, 0.0f, 0.8f)},
        {Vector3(0.0f, -2.0f, 0.0f), Vector3(0.0f, -1.0f, 0.0f)},
        {Vector3(1.0f, 1.0f, 1.0f), Vector3(0.57735027f, 0.57735027f, 0.57735027f)},
    };
    for (const Case& c : cases) {
        const Vector3 n = Normalize(c.in);
        ExpectVectorNear(n, c.expected, 1e-6f);
        EXPECT_FALSE(std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z));
    }
}

TEST(Vector, LengthDotCrossOfKnownVectors) {
    EXPECT_FLOAT_EQ(Length(Vector3(3.0f, 4.0f, 12.0f)), 13.0f);
    EXPECT_FLOAT_EQ(Dot(Vector3(1.0f, 2.0f, 3.0f), Vector3(4.0f, -5.0f, 6.0f)), 12.0f);
    // Basis order of a left-handed frame: x cross y is z, the operands do not commute.
    ExpectVectorNear(Cross(Vector3(1, 0, 0), Vector3(0, 1, 0)), Vector3(0, 0, 1), 0.0f);
    ExpectVectorNear(Cross(Vector3(0, 1, 0), Vector3(1, 0, 0)), Vector3(0, 0, -1), 0.0f);
    ExpectVectorNear(Cross(Vector3(1, 2, 3), Vector3(4, 5, 6)), Vector3(-3, 6, -3), 0.0f);
}

TEST(Vector, ArithmeticKeepsOperandOrder) {
    const Vector3 a(1.0f, 2.0f, 3.0f);
    const Vector3 b(5.0f, 7.0f, 11.0f);
    ExpectVectorNear(Subtract(b, a), Vector3(4, 5, 8), 0.0f);
    ExpectVectorNear(Add(a, b), Vector3(6, 9, 14), 0.0f);
    ExpectVectorNear(Negate(a), Vector3(-1, -2, -3), 0.0f);
    ExpectVectorNear(Scale(2.0f, a), Vector3(2, 4, 6), 0.0f);
    ExpectVectorNear(Scale(a, 2.0f), Scale(2.0f, a), 0.0f);
    ExpectVectorNear(Vector3(2.5f), Vector3(2.5f, 2.5f, 2.5f), 0.0f);
}

TEST(Vector, LerpBlendsEveryComponent) {
    const Vector3 a(0.0f, 10.0f, -4.0f);
    const Vector3 b(2.0f, 20.0f, 4.0f);
    ExpectVectorNear(Lerp(a, b, 0.0f), a, 0.0f);
    ExpectVectorNear(Lerp(a, b, 1.0f), b, 0.0f);
    ExpectVectorNear(Lerp(a, b, 0.25f), Vector3(0.5f, 12.5f, -2.0f), 1e-6f);
}

TEST(Vector, LerpVertexBlendsAllEightFloatsWithoutRenormalising) {
    D3DVERTEX a;
    a.x = 0, a.y = 0, a.z = 0, a.nx = 1, a.ny = 0, a.nz = 0, a.tu = 0, a.tv = 1;
    D3DVERTEX b;
    b.x = 4, b.y = 8, b.z = -2, b.nx = 0, b.ny = 1, b.nz = 0, b.tu = 1, b.tv = 0;
    const D3DVERTEX r = LerpVertex(a, b, 0.5f);
    const float expected[8] = {2, 4, -1, 0.5f, 0.5f, 0, 0.5f, 0.5f};
    const float actual[8] = {r.x, r.y, r.z, r.nx, r.ny, r.nz, r.tu, r.tv};
    for (int n = 0; n < 8; ++n) {
        EXPECT_FLOAT_EQ(actual[n], expected[n]) << "float " << n;
    }
}

}  // namespace
