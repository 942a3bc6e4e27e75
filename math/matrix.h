// 4 x 4 matrices in the platform's own layout, so a Matrix4 goes to SetTransform
// unchanged.
//
// - Row-major: element (r, c), r and c counted from 1, is m[(r - 1) * 4 + (c - 1)],
//   the element order of D3DMATRIX (_11, _12, ..., _44).
// - Row vectors: (x, y, z, 1) x M, so x' = x*m11 + y*m21 + z*m31 + m41; the
//   translation sits in row 4.
// - Multiply(A, B) = A x B applies A first, then B.
// - Left-handed, y up; radians unless an argument's name says degrees (see
//   kDegreePi in vector.h).
#pragma once

#include "math/vector.h"
#include "platform/d3dtypes.h"

struct Matrix4 {
    float m[16];  // unspecified until a builder fills it

    float& At(int r, int c) { return m[(r - 1) * 4 + (c - 1)]; }
    float At(int r, int c) const { return m[(r - 1) * 4 + (c - 1)]; }
};

Matrix4 ZeroMatrix();
Matrix4 IdentityMatrix();
// A x B, formed in a temporary.
Matrix4 Multiply(const Matrix4& a, const Matrix4& b);
// *destination = A x B; destination may be &a or &b.
void Multiply(const Matrix4& a, const Matrix4& b, Matrix4* destination);
Matrix4 TranslationMatrix(const Vector3& v);
Matrix4 TranslationMatrix(float x, float y, float z);
Matrix4 UniformScalingMatrix(float s);
// Scales each axis by the reciprocal of the matching component of v.
Matrix4 ReciprocalScalingMatrix(const Vector3& v);
// Ry(yaw) x Rx(pitch) x Rz(-roll): yaw about y, pitch about x, roll about z.
Matrix4 RotationMatrix(float yaw, float pitch, float roll);
// Perspective with the full vertical field of view fovDegrees; xScale multiplies
// the horizontal scale only (0.7 on the 640 x 480 screen). Depth: nearZ -> 0,
// farZ -> 1 after the division by w = z.
Matrix4 ProjectionMatrix(float fovDegrees, float nearZ, float farZ, float xScale);
// View matrix: moves eye to the origin, then turns so that target lies on +z.
// eye and target must differ.
Matrix4 LookAtMatrix(const Vector3& eye, const Vector3& target, float rollDegrees);
// Rotation (no translation) turning local z towards target - eye, local x and y
// into the right and up of LookAtMatrix; the inverse of its rotation part.
Matrix4 OrientationMatrix(const Vector3& eye, const Vector3& target, float rollDegrees);
// Inverse of a matrix whose fourth column is (0, 0, 0, 1); the fourth column of
// m is ignored and the determinant is not tested.
Matrix4 InverseAffine(const Matrix4& m);
// In place: exchanges columns 2 and 3, then rows 2 and 3 (z-up <-> y-up).
void SwapYZ(Matrix4& m);
D3DMATRIX ToD3DMatrix(const Matrix4& m);
// (p, 1) x M divided by w'; (0, 0, 0) when w' is exactly 0.
Vector3 TransformPoint(const Vector3& p, const Matrix4& m);
// Position through M without division by w; normal through the 3 x 3 block and
// renormalised (a zero normal stays zero); tu, tv copied.
D3DVERTEX TransformVertex(const D3DVERTEX& v, const Matrix4& m);
// The same, written into *out (out may be &v).
void TransformVertex(const D3DVERTEX& v, const Matrix4& m, D3DVERTEX* out);
