#include "parts/storm.h"

#include <cmath>

namespace storm {

namespace {

// Template corners with their texture coordinates, in the order the indices use:
// 0 and 1 the far edge at z = 20, 2 and 3 the near edge at z = 0.
struct Corner {
    float x, y, z, tu, tv;
};
constexpr Corner kCorners[4] = {
    {-5.0f, -25.0f, 20.0f, 0.0f, 0.0f},
    {5.0f, -25.0f, 20.0f, 1.0f, 0.0f},
    {-5.0f, -25.0f, 0.0f, 0.0f, 1.0f},
    {5.0f, -25.0f, 0.0f, 1.0f, 1.0f},
};

}  // namespace

Vector3 TemplateCorner(int corner) {
    const Corner& c = kCorners[corner & 3];
    return Vector3(c.x, c.y, c.z);
}

void BuildStormQuads(D3DLVERTEX* vertices, uint16_t* indices) {
    for (int i = 0; i < kQuadCount; ++i) {
        for (int c = 0; c < 4; ++c) {
            D3DLVERTEX& v = vertices[4 * i + c];
            v.x = kCorners[c].x;
            v.y = kCorners[c].y;
            v.z = kCorners[c].z;
            v.dwReserved = 0;
            v.color = kQuadColour;
            v.specular = 0;
            v.tu = kCorners[c].tu;
            v.tv = kCorners[c].tv;
        }
        const auto base = static_cast<uint16_t>(4 * i);
        uint16_t* q = indices + 6 * i;
        q[0] = base;
        q[1] = static_cast<uint16_t>(base + 1);
        q[2] = static_cast<uint16_t>(base + 2);
        q[3] = static_cast<uint16_t>(base + 1);
        q[4] = static_cast<uint16_t>(base + 2);
        q[5] = static_cast<uint16_t>(base + 3);
    }
}

float StormQuadDepth(int quad, float k) {
    const int n = kQuadCount - quad;
    const float spread = (std::cos(static_cast<float>(2 * n)) + 2.0f) * k * 70.0f;
    return 300.0f - std::fmod(spread, 320.0f);
}

Matrix4 StormQuadMatrix(int quad, float k, float firstSign) {
    const float sign = (quad % 2 == 0) ? firstSign : -firstSign;
    const float z = StormQuadDepth(quad, k);
    const float roll = (2.0f * std::sin(static_cast<float>(2 * quad + 1)) + 3.0f) * k * sign * 3.0f;
    const float scale = 1.0f + 0.5f * std::sin(static_cast<float>(quad));
    return Multiply(Multiply(UniformScalingMatrix(scale), RotationMatrix(10.0f, 0.0f, roll)),
                    TranslationMatrix(0.0f, 0.0f, z));
}

void UpdateStorm(D3DLVERTEX* vertices, float k, float firstSign) {
    for (int i = 0; i < kQuadCount; ++i) {
        const Matrix4 m = StormQuadMatrix(i, k, firstSign);
        for (int c = 0; c < 4; ++c) {
            const Vector3 p = TransformPoint(TemplateCorner(c), m);
            D3DLVERTEX& v = vertices[4 * i + c];
            v.x = p.x;
            v.y = p.y;
            v.z = p.z;
        }
    }
}

}  // namespace storm
