#include "math/matrix.h"

#include <cmath>

namespace {

// The three angles' sines and cosines, so that LookAtMatrix and
// OrientationMatrix can fill the same rotation block from their own values.
struct RotationTerms {
    float sy, cy, sp, cp, sr, cr;
};

Matrix4 RotationFromTerms(const RotationTerms& t) {
    Matrix4 r = IdentityMatrix();
    r.At(1, 1) = t.sy * t.sp * t.sr + t.cy * t.cr;
    r.At(1, 2) = t.sy * t.sp * t.cr - t.cy * t.sr;
    r.At(1, 3) = -t.sy * t.cp;
    r.At(2, 1) = t.cp * t.sr;
    r.At(2, 2) = t.cp * t.cr;
    r.At(2, 3) = t.sp;
    r.At(3, 1) = t.sy * t.cr - t.cy * t.sp * t.sr;
    r.At(3, 2) = -t.cy * t.sp * t.cr - t.sy * t.sr;
    r.At(3, 3) = t.cy * t.cp;
    return r;
}

float Sin(float a) {
    return static_cast<float>(std::sin(static_cast<double>(a)));
}
float Cos(float a) {
    return static_cast<float>(std::cos(static_cast<double>(a)));
}
float Asin(float a) {
    return static_cast<float>(std::asin(static_cast<double>(a)));
}
float Atan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

float DegreesToRadians(float degrees) {
    return degrees * kDegreePi / 180.0f;
}

}  // namespace

Matrix4 ZeroMatrix() {
    Matrix4 r;
    for (float& e : r.m) {
        e = 0.0f;
    }
    return r;
}

Matrix4 IdentityMatrix() {
    Matrix4 r = ZeroMatrix();
    r.At(1, 1) = r.At(2, 2) = r.At(3, 3) = r.At(4, 4) = 1.0f;
    return r;
}

Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 4; ++j) {
            r.At(i, j) = a.At(i, 1) * b.At(1, j) + a.At(i, 2) * b.At(2, j) +
                         a.At(i, 3) * b.At(3, j) + a.At(i, 4) * b.At(4, j);
        }
    }
    return r;
}

void Multiply(const Matrix4& a, const Matrix4& b, Matrix4* destination) {
    const Matrix4 product = Multiply(a, b);
    *destination = product;
}

Matrix4 TranslationMatrix(const Vector3& v) {
    return TranslationMatrix(v.x, v.y, v.z);
}

Matrix4 TranslationMatrix(float x, float y, float z) {
    Matrix4 r = IdentityMatrix();
    r.At(4, 1) = x;
    r.At(4, 2) = y;
    r.At(4, 3) = z;
    return r;
}

Matrix4 UniformScalingMatrix(float s) {
    Matrix4 r = IdentityMatrix();
    r.At(1, 1) = r.At(2, 2) = r.At(3, 3) = s;
    return r;
}

Matrix4 ReciprocalScalingMatrix(const Vector3& v) {
    Matrix4 r = IdentityMatrix();
    r.At(1, 1) = 1.0f / v.x;
    r.At(2, 2) = 1.0f / v.y;
    r.At(3, 3) = 1.0f / v.z;
    return r;
}

Matrix4 RotationMatrix(float yaw, float pitch, float roll) {
    return RotationFromTerms({Sin(yaw), Cos(yaw), Sin(pitch), Cos(pitch), Sin(roll), Cos(roll)});
}

Matrix4 ProjectionMatrix(float fovDegrees, float nearZ, float farZ, float xScale) {
    const float half = 0.5f * fovDegrees * kDegreePi / 180.0f;
    const float cot = Cos(half) / Sin(half);
    const float q = farZ / (farZ - nearZ);
    Matrix4 r = ZeroMatrix();
    r.At(1, 1) = xScale * cot;
    r.At(2, 2) = cot;
    r.At(3, 3) = q;
    r.At(3, 4) = 1.0f;
    r.At(4, 3) = -q * nearZ;
    return r;
}

Matrix4 LookAtMatrix(const Vector3& eye, const Vector3& target, float rollDegrees) {
    const Vector3 d = Subtract(target, eye);
    const float len = Length(d);
    const float yaw = -Atan2(d.x, d.z);
    const float pitch = Asin(d.y / len);
    const float roll = DegreesToRadians(-rollDegrees);
    return Multiply(TranslationMatrix(Negate(eye)), RotationMatrix(yaw, pitch, roll));
}

Matrix4 OrientationMatrix(const Vector3& eye, const Vector3& target, float rollDegrees) {
    const Vector3 d = Subtract(target, eye);
    const float len = Length(d);
    const float a = Atan2(d.x, d.z);
    const float b = -Asin(d.y / len);
    const float c = DegreesToRadians(rollDegrees);
    return InverseAffine(RotationFromTerms({-Sin(a), Cos(a), -Sin(b), Cos(b), -Sin(c), Cos(c)}));
}

Matrix4 InverseAffine(const Matrix4& m) {
    const float m11 = m.At(1, 1), m12 = m.At(1, 2), m13 = m.At(1, 3);
    const float m21 = m.At(2, 1), m22 = m.At(2, 2), m23 = m.At(2, 3);
    const float m31 = m.At(3, 1), m32 = m.At(3, 2), m33 = m.At(3, 3);
    const float det = m11 * (m22 * m33 - m23 * m32) - m12 * (m21 * m33 - m23 * m31) +
                      m13 * (m21 * m32 - m22 * m31);
    const float inv = 1.0f / det;
    Matrix4 r = ZeroMatrix();
    r.At(1, 1) = (m22 * m33 - m23 * m32) * inv;
    r.At(1, 2) = -(m12 * m33 - m13 * m32) * inv;
    r.At(1, 3) = (m12 * m23 - m13 * m22) * inv;
    r.At(2, 1) = -(m21 * m33 - m23 * m31) * inv;
    r.At(2, 2) = (m11 * m33 - m13 * m31) * inv;
    r.At(2, 3) = -(m11 * m23 - m13 * m21) * inv;
    r.At(3, 1) = (m21 * m32 - m22 * m31) * inv;
    r.At(3, 2) = -(m11 * m32 - m12 * m31) * inv;
    r.At(3, 3) = (m11 * m22 - m12 * m21) * inv;
    r.At(4, 4) = 1.0f;
    for (int j = 1; j <= 3; ++j) {
        r.At(4, j) = -(m.At(4, 1) * r.At(1, j) + m.At(4, 2) * r.At(2, j) + m.At(4, 3) * r.At(3, j));
    }
    return r;
}

void SwapYZ(Matrix4& m) {
    for (int r = 1; r <= 4; ++r) {
        const float t = m.At(r, 2);
        m.At(r, 2) = m.At(r, 3);
        m.At(r, 3) = t;
    }
    for (int c = 1; c <= 4; ++c) {
        const float t = m.At(2, c);
        m.At(2, c) = m.At(3, c);
        m.At(3, c) = t;
    }
}

D3DMATRIX ToD3DMatrix(const Matrix4& m) {
    return D3DMATRIX{m.m[0], m.m[1], m.m[2],  m.m[3],  m.m[4],  m.m[5],  m.m[6],  m.m[7],
                     m.m[8], m.m[9], m.m[10], m.m[11], m.m[12], m.m[13], m.m[14], m.m[15]};
}

Vector3 TransformPoint(const Vector3& p, const Matrix4& m) {
    const float x = p.x * m.At(1, 1) + p.y * m.At(2, 1) + p.z * m.At(3, 1) + m.At(4, 1);
    const float y = p.x * m.At(1, 2) + p.y * m.At(2, 2) + p.z * m.At(3, 2) + m.At(4, 2);
    const float z = p.x * m.At(1, 3) + p.y * m.At(2, 3) + p.z * m.At(3, 3) + m.At(4, 3);
    const float w = p.x * m.At(1, 4) + p.y * m.At(2, 4) + p.z * m.At(3, 4) + m.At(4, 4);
    if (w == 0.0f) {
        return Vector3(0.0f);
    }
    const float r = 1.0f / w;
    return Vector3(x * r, y * r, z * r);
}

void TransformVertex(const D3DVERTEX& v, const Matrix4& m, D3DVERTEX* out) {
    D3DVERTEX r;
    r.x = v.x * m.At(1, 1) + v.y * m.At(2, 1) + v.z * m.At(3, 1) + m.At(4, 1);
    r.y = v.x * m.At(1, 2) + v.y * m.At(2, 2) + v.z * m.At(3, 2) + m.At(4, 2);
    r.z = v.x * m.At(1, 3) + v.y * m.At(2, 3) + v.z * m.At(3, 3) + m.At(4, 3);
    r.nx = v.nx * m.At(1, 1) + v.ny * m.At(2, 1) + v.nz * m.At(3, 1);
    r.ny = v.nx * m.At(1, 2) + v.ny * m.At(2, 2) + v.nz * m.At(3, 2);
    r.nz = v.nx * m.At(1, 3) + v.ny * m.At(2, 3) + v.nz * m.At(3, 3);
    const float len = Length(Vector3(r.nx, r.ny, r.nz));
    if (len != 0.0f) {
        const float inv = 1.0f / len;
        r.nx *= inv;
        r.ny *= inv;
        r.nz *= inv;
    }
    r.tu = v.tu;
    r.tv = v.tv;
    *out = r;
}

D3DVERTEX TransformVertex(const D3DVERTEX& v, const Matrix4& m) {
    D3DVERTEX r;
    TransformVertex(v, m, &r);
    return r;
}
