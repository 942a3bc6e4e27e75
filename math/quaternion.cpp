#include "math/quaternion.h"

#include <cmath>

Quaternion Add(const Quaternion& a, const Quaternion& b) {
    return Quaternion(a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z);
}

Quaternion Scale(float s, const Quaternion& q) {
    return Quaternion(s * q.w, s * q.x, s * q.y, s * q.z);
}

Quaternion Negate(const Quaternion& q) {
    return Quaternion(-q.w, -q.x, -q.y, -q.z);
}

float Dot(const Quaternion& a, const Quaternion& b) {
    return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}

Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
    return Quaternion(a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
                      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                      a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                      a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x);
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    float c = Dot(a, b);
    if (c > 1.0f) {
        c = 1.0f;
    }
    const float theta = static_cast<float>(std::acos(static_cast<double>(c)));
    const float s = static_cast<float>(std::sin(static_cast<double>(theta)));
    float wa;
    float wb;
    if (s < 0.001f) {
        wa = 1.0f - t;
        wb = t;
    } else {
        const float inv = 1.0f / s;
        wa = static_cast<float>(std::sin(static_cast<double>((1.0f - t) * theta))) * inv;
        wb = static_cast<float>(std::sin(static_cast<double>(t * theta))) * inv;
    }
    return Add(Scale(wa, a), Scale(wb, b));
}

Quaternion FromAxisAngle(float ax, float ay, float az, float angle) {
    const float h = angle * 0.5f;
    const float s = static_cast<float>(std::sin(static_cast<double>(h)));
    const float c = static_cast<float>(std::cos(static_cast<double>(h)));
    return Quaternion(c, -s * ax, -s * ay, -s * az);
}

Matrix4 ToMatrix(const Quaternion& q) {
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    Matrix4 r = IdentityMatrix();
    r.At(1, 1) = 1.0f - 2.0f * (y * y + z * z);
    r.At(1, 2) = 2.0f * (x * y - w * z);
    r.At(1, 3) = 2.0f * (x * z + w * y);
    r.At(2, 1) = 2.0f * (x * y + w * z);
    r.At(2, 2) = 1.0f - 2.0f * (x * x + z * z);
    r.At(2, 3) = 2.0f * (y * z - w * x);
    r.At(3, 1) = 2.0f * (x * z - w * y);
    r.At(3, 2) = 2.0f * (y * z + w * x);
    r.At(3, 3) = 1.0f - 2.0f * (x * x + y * y);
    return r;
}
