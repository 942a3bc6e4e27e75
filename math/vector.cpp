#include "math/vector.h"

#include <cmath>

float Length(const Vector3& v) {
    return static_cast<float>(std::sqrt(static_cast<double>(v.x * v.x + v.y * v.y + v.z * v.z)));
}

Vector3 Normalize(const Vector3& v) {
    const float len = Length(v);
    if (len == 0.0f) {
        return v;
    }
    return Vector3(v.x / len, v.y / len, v.z / len);
}

float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    const float wa = 1.0f - t;
    return Vector3(wa * a.x + t * b.x, wa * a.y + t * b.y, wa * a.z + t * b.z);
}

D3DVERTEX LerpVertex(D3DVERTEX a, D3DVERTEX b, float t) {
    const float wa = 1.0f - t;
    D3DVERTEX r;
    r.x = wa * a.x + t * b.x;
    r.y = wa * a.y + t * b.y;
    r.z = wa * a.z + t * b.z;
    r.nx = wa * a.nx + t * b.nx;
    r.ny = wa * a.ny + t * b.ny;
    r.nz = wa * a.nz + t * b.nz;
    r.tu = wa * a.tu + t * b.tu;
    r.tv = wa * a.tv + t * b.tv;
    return r;
}

Vector3 Negate(const Vector3& v) {
    return Vector3(-v.x, -v.y, -v.z);
}

Vector3 Add(const Vector3& a, const Vector3& b) {
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

Vector3 Subtract(const Vector3& a, const Vector3& b) {
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

Vector3 Scale(float s, const Vector3& v) {
    return Vector3(s * v.x, s * v.y, s * v.z);
}

Vector3 Scale(const Vector3& v, float s) {
    return Scale(s, v);
}
