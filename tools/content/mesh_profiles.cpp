// The tunnel's cross-sections: 48 points in order around a ring in the file's
// y-z plane (the tunnel part exchanges x and z). Every profile starts at the
// same angle and runs the same way round, so morphing two of them does not
// twist the tunnel.
#include <cmath>

#include "tools/content/mesh_o3d.h"
#include "tools/content/mesh_shape.h"
#include "tools/content/mesh_trig.h"

namespace content {

namespace {

constexpr int kRingPoints = 48;

// Distance from the ring's centre at angle theta for each outline.
float Radius(int profile, float theta) {
    switch (profile) {
        case 2: {  // rounded square: a superellipse of exponent 4
            const float c = std::abs(Cos(theta)), s = std::abs(Sin(theta));
            return 9.5f / std::sqrt(std::sqrt(c * c * c * c + s * s * s * s));
        }
        case 3:  // flower of six petals
            return 9.5f + 2.0f * Cos(6 * theta);
        case 4: {  // triangle with its corners at 12 units
            const float sector = 2 * kPi / 3;
            const float local = std::fmod(theta + kPi / 2, sector) - sector / 2;
            return 6.0f / Cos(local);
        }
        default:  // round
            return 10.0f;
    }
}

}  // namespace

O3dMesh BuildProfile(int n) {
    O3dMesh mesh;
    for (int i = 0; i < kRingPoints; ++i) {
        const float theta = 2 * kPi * i / kRingPoints;
        const float r = Radius(n, theta);
        D3DVERTEX v{};
        v.y = r * Sin(theta);
        v.z = r * Cos(theta);
        // Inward, towards the camera flying along the tunnel's axis.
        v.ny = -Sin(theta);
        v.nz = -Cos(theta);
        v.tv = static_cast<float>(i) / kRingPoints;
        mesh.vertices.push_back(v);
    }
    return mesh;
}

}  // namespace content
