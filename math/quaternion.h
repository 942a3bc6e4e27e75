// Rotation quaternions for the keyframe tracks.
//
// - Components in the order w (scalar), x, y, z; the identity is (1, 0, 0, 0).
// - FromAxisAngle negates the vector part, so that ToMatrix of it is the
//   platform's row-vector rotation by +angle about the axis (for the y axis the
//   same as RotationMatrix(angle, 0, 0)).
// - ToMatrix(Multiply(a, b)) == Multiply(ToMatrix(a), ToMatrix(b)): the rotation
//   of a acts first.
// - Slerp has no shortest-arc test; callers flip a key whose dot product with its
//   predecessor is negative.
#pragma once

#include "math/matrix.h"

struct Quaternion {
    float w, x, y, z;

    Quaternion() = default;
    // All four components set to s; Quaternion(0.0f) is the zero quaternion.
    explicit Quaternion(float s) : w(s), x(s), y(s), z(s) {}
    Quaternion(float w, float x, float y, float z) : w(w), x(x), y(y), z(z) {}
};

Quaternion Add(const Quaternion& a, const Quaternion& b);
Quaternion Scale(float s, const Quaternion& q);
// The same rotation with every component negated.
Quaternion Negate(const Quaternion& q);
float Dot(const Quaternion& a, const Quaternion& b);
// Hamilton product a*b.
Quaternion Multiply(const Quaternion& a, const Quaternion& b);
// Spherical blend from a (t = 0) to b (t = 1) along the arc the two span, the long
// one when Dot(a, b) < 0; plain linear blend when sin(theta) < 0.001. Not
// renormalised.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
// (cos(angle/2), -sin(angle/2) * axis); the axis is not normalised here.
Quaternion FromAxisAngle(float ax, float ay, float az, float angle);
// Rotation matrix of a unit quaternion, row 4 and column 4 as the identity's.
Matrix4 ToMatrix(const Quaternion& q);
