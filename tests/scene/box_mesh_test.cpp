#include "scene/box_mesh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(BoxMesh, FirstAndLastVertexOfAnOffsetBox) {
    D3DVERTEX v[kBoxVertexCount];
    BuildBoxMesh(v, 1.0f, Vector3(10.0f, 20.0f, 30.0f));
    EXPECT_EQ(v[0].x, 9.0f);
    EXPECT_EQ(v[0].y, 21.0f);
    EXPECT_EQ(v[0].z, 29.0f);
    EXPECT_EQ(v[0].nx, -0.5643f);
    EXPECT_EQ(v[0].ny, 0.5643f);
    EXPECT_EQ(v[0].nz, -0.5643f);
    EXPECT_EQ(v[0].tu, 0.0f);
    EXPECT_EQ(v[0].tv, 0.0f);
    EXPECT_EQ(v[35].x, 11.0f);
    EXPECT_EQ(v[35].y, 19.0f);
    EXPECT_EQ(v[35].z, 31.0f);
    EXPECT_EQ(v[35].nx, 0.5643f);
    EXPECT_EQ(v[35].ny, -0.5643f);
    EXPECT_EQ(v[35].nz, 0.5643f);
    EXPECT_EQ(v[35].tu, 1.0f);
    EXPECT_EQ(v[35].tv, 1.0f);
}

TEST(BoxMesh, EveryNormalIsTheCornerDirectionScaledBy0_5643) {
    D3DVERTEX v[kBoxVertexCount];
    BuildBoxMesh(v, 3.0f, Vector3(-1.0f, 2.0f, 0.5f));
    for (int i = 0; i < kBoxVertexCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].nx, std::copysign(0.5643f, v[i].x - -1.0f));
        EXPECT_EQ(v[i].ny, std::copysign(0.5643f, v[i].y - 2.0f));
        EXPECT_EQ(v[i].nz, std::copysign(0.5643f, v[i].z - 0.5f));
        EXPECT_TRUE(v[i].tu == 0.0f || v[i].tu == 1.0f);
        EXPECT_TRUE(v[i].tv == 0.0f || v[i].tv == 1.0f);
    }
}

TEST(BoxMesh, ZeroHalfSizeCollapsesOntoTheCentreWithTheSameNormals) {
    D3DVERTEX unit[kBoxVertexCount], flat[kBoxVertexCount];
    BuildBoxMesh(unit, 1.0f, Vector3(0.0f));
    BuildBoxMesh(flat, 0.0f, Vector3(4.0f, 5.0f, 6.0f));
    for (int i = 0; i < kBoxVertexCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(flat[i].x, 4.0f);
        EXPECT_EQ(flat[i].y, 5.0f);
        EXPECT_EQ(flat[i].z, 6.0f);
        EXPECT_EQ(flat[i].nx, unit[i].nx);
        EXPECT_EQ(flat[i].ny, unit[i].ny);
        EXPECT_EQ(flat[i].nz, unit[i].nz);
        EXPECT_EQ(flat[i].tu, unit[i].tu);
        EXPECT_EQ(flat[i].tv, unit[i].tv);
    }
}

// Clockwise seen from outside in a left-handed space: (v1 - v0) x (v2 - v0) points
// out of the box, and the three corners lie on one face.
TEST(BoxMesh, EveryTriangleFacesOutwardsAndLiesOnOneFace) {
    D3DVERTEX v[kBoxVertexCount];
    BuildBoxMesh(v, 1.0f, Vector3(0.0f));
    const char* faceAxis = "zzyyxx";
    const float faceSign[] = {-1, 1, 1, -1, -1, 1};
    for (int t = 0; t < 12; ++t) {
        SCOPED_TRACE(t);
        const D3DVERTEX& a = v[3 * t];
        const D3DVERTEX& b = v[3 * t + 1];
        const D3DVERTEX& c = v[3 * t + 2];
        const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const float e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0]};
        const int axis = faceAxis[t / 2] - 'x';
        const float sign = faceSign[t / 2];
        EXPECT_GT(n[axis] * sign, 0.0f);
        EXPECT_EQ(n[(axis + 1) % 3], 0.0f);
        EXPECT_EQ(n[(axis + 2) % 3], 0.0f);
        for (const D3DVERTEX* p : {&a, &b, &c}) {
            const float coordinate[3] = {p->x, p->y, p->z};
            EXPECT_EQ(coordinate[axis], sign);
        }
    }
}

}  // namespace
