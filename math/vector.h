// Three-component vectors of the renderer's space.
//
// Conventions shared by everything in math/:
// - Left-handed space: x right, y up, z into the screen.
// - Row vectors: a point is multiplied on the left of a matrix (see matrix.h).
// - 32-bit float arithmetic; angles are radians unless an argument's name says
//   degrees, and degrees convert with kDegreePi / 180 (kDegreePi is 3.14159 as a
//   float, not the exact pi, so that angles come out as the show always had them).
// - Every operation is a pure function: operands are taken by value or constant
//   reference and never changed.
#pragma once

#include "platform/d3dtypes.h"

// The pi used for every degree conversion of the show.
constexpr float kDegreePi = 3.14159f;

struct Vector3 {
    float x, y, z;

    // Unspecified contents: every user assigns before reading.
    Vector3() = default;
    // All three components set to s; Vector3(0.0f) is the zero vector.
    explicit Vector3(float s) : x(s), y(s), z(s) {}
    Vector3(float x, float y, float z) : x(x), y(y), z(z) {}
};

// sqrt(x*x + y*y + z*z).
float Length(const Vector3& v);
// v / Length(v); the zero vector is returned unchanged.
Vector3 Normalize(const Vector3& v);
float Dot(const Vector3& a, const Vector3& b);
Vector3 Cross(const Vector3& a, const Vector3& b);
// (1 - t)*a + t*b per component.
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);
// All eight floats blended as Lerp does; the normal is not renormalised.
D3DVERTEX LerpVertex(D3DVERTEX a, D3DVERTEX b, float t);
Vector3 Negate(const Vector3& v);
Vector3 Add(const Vector3& a, const Vector3& b);
// a - b.
Vector3 Subtract(const Vector3& a, const Vector3& b);
Vector3 Scale(float s, const Vector3& v);
Vector3 Scale(const Vector3& v, float s);
