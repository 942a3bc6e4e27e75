// Comparison helpers shared by the math tests.
#pragma once

#include <gtest/gtest.h>

#include "math/matrix.h"
#include "math/quaternion.h"
#include "math/vector.h"

inline void ExpectVectorNear(const Vector3& actual, const Vector3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected, float tolerance) {
    for (int r = 1; r <= 4; ++r) {
        for (int c = 1; c <= 4; ++c) {
            EXPECT_NEAR(actual.At(r, c), expected.At(r, c), tolerance)
                << "element (" << r << ", " << c << ")";
        }
    }
}

inline void ExpectMatrixEqual(const Matrix4& actual, const Matrix4& expected) {
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(actual.m[n], expected.m[n]) << "element index " << n;
    }
}

inline void ExpectQuaternionNear(const Quaternion& actual, const Quaternion& expected,
                                 float tolerance) {
    EXPECT_NEAR(actual.w, expected.w, tolerance);
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A matrix with sixteen distinct elements, (r, c) = 10r + c.
inline Matrix4 NumberedMatrix() {
    Matrix4 m;
    for (int r = 1; r <= 4; ++r) {
        for (int c = 1; c <= 4; ++c) {
            m.At(r, c) = static_cast<float>(10 * r + c);
        }
    }
    return m;
}
