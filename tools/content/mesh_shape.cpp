#include "tools/content/mesh_shape.h"
#include "tools/content/mesh_trig.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace content {

Vec3 Add(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 Sub(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 Scale(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Length(Vec3 a) {
    return std::sqrt(Dot(a, a));
}
Vec3 Normalize(Vec3 a) {
    const float l = Length(a);
    return l > 0 ? Scale(a, 1.0f / l) : Vec3{};
}

namespace {

std::uint16_t Index(int i) {
    return static_cast<std::uint16_t>(i);
}

// Faces of a closed grid wrapping in both directions, (u, v) -> u * rows + v.
void WrappedGridFaces(Shape& shape, int columns, int rows) {
    for (int u = 0; u < columns; ++u) {
        for (int v = 0; v < rows; ++v) {
            const int u1 = (u + 1) % columns, v1 = (v + 1) % rows;
            const int a = u * rows + v, b = u1 * rows + v, c = u1 * rows + v1, d = u * rows + v1;
            shape.faces.push_back({Index(a), Index(b), Index(c)});
            shape.faces.push_back({Index(a), Index(c), Index(d)});
        }
    }
}

// Ring of tube points around centre in the plane of n1, n2.
void AddTubeRing(Shape& shape, Vec3 centre, Vec3 n1, Vec3 n2, float radius, int around, float u) {
    for (int j = 0; j < around; ++j) {
        const float phi = 2 * kPi * j / around;
        const Vec3 offset = Add(Scale(n1, Cos(phi) * radius), Scale(n2, Sin(phi) * radius));
        shape.points.push_back(Add(centre, offset));
        shape.uvs.push_back({u, static_cast<float>(j) / around});
    }
}

Vec3 KnotPoint(int p, int q, float scale, float s) {
    const float r = 2 + Cos(q * s);
    return {scale * r * Cos(p * s) / 3, scale * r * Sin(p * s) / 3, -scale * Sin(q * s) / 3};
}

}  // namespace

Shape Torus(float majorRadius, float tubeRadius, int around, int along) {
    Shape shape;
    for (int i = 0; i < along; ++i) {
        const float theta = 2 * kPi * i / along;
        const Vec3 radial{Cos(theta), Sin(theta), 0};
        AddTubeRing(shape, Scale(radial, majorRadius), radial, {0, 0, 1}, tubeRadius, around,
                    static_cast<float>(i) / along);
    }
    WrappedGridFaces(shape, along, around);
    return shape;
}

Shape TorusKnot(int p, int q, float scale, float tubeRadius, int around, int along) {
    Shape shape;
    for (int i = 0; i < along; ++i) {
        const float s = 2 * kPi * i / along, ds = 0.001f;
        const Vec3 c = KnotPoint(p, q, scale, s);
        const Vec3 tangent = Normalize(Sub(KnotPoint(p, q, scale, s + ds), c));
        const Vec3 n1 = Normalize(Cross(tangent, {0, 0, 1}));
        const Vec3 n2 = Cross(n1, tangent);
        AddTubeRing(shape, c, n1, n2, tubeRadius, around, static_cast<float>(i) / along);
    }
    WrappedGridFaces(shape, along, around);
    return shape;
}

Shape Sphere(float radius, int slices, int stacks) {
    Shape shape;
    shape.points.push_back({0, 0, radius});
    shape.uvs.push_back({0.5f, 0});
    for (int st = 1; st < stacks; ++st) {
        const float theta = kPi * st / stacks;
        for (int sl = 0; sl < slices; ++sl) {
            const float phi = 2 * kPi * sl / slices;
            shape.points.push_back({radius * Sin(theta) * Cos(phi), radius * Sin(theta) * Sin(phi),
                                    radius * Cos(theta)});
            shape.uvs.push_back({static_cast<float>(sl) / slices, static_cast<float>(st) / stacks});
        }
    }
    const int south = static_cast<int>(shape.points.size());
    shape.points.push_back({0, 0, -radius});
    shape.uvs.push_back({0.5f, 1});
    auto ring = [slices](int st, int sl) { return 1 + (st - 1) * slices + (sl % slices); };
    for (int sl = 0; sl < slices; ++sl) {
        shape.faces.push_back({0, Index(ring(1, sl)), Index(ring(1, sl + 1))});
        for (int st = 1; st + 1 < stacks; ++st) {
            const int a = ring(st, sl), b = ring(st + 1, sl), c = ring(st + 1, sl + 1),
                      d = ring(st, sl + 1);
            shape.faces.push_back({Index(a), Index(b), Index(c)});
            shape.faces.push_back({Index(a), Index(c), Index(d)});
        }
        shape.faces.push_back(
            {Index(south), Index(ring(stacks - 1, sl + 1)), Index(ring(stacks - 1, sl))});
    }
    return shape;
}

Shape Box(Vec3 size) {
    Shape shape;
    const Vec3 h = Scale(size, 0.5f);
    for (int i = 0; i < 8; ++i) {
        shape.points.push_back({(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
        shape.uvs.push_back({(i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f});
    }
    // Two triangles per side, counter-clockwise seen from outside.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        shape.faces.push_back({Index(q[0]), Index(q[1]), Index(q[2])});
        shape.faces.push_back({Index(q[0]), Index(q[2]), Index(q[3])});
    }
    return shape;
}

Shape Grid(float width, float height, int cellsX, int cellsY, float uvRepeat) {
    Shape shape;
    for (int j = 0; j <= cellsY; ++j) {
        for (int i = 0; i <= cellsX; ++i) {
            const float u = static_cast<float>(i) / cellsX, v = static_cast<float>(j) / cellsY;
            shape.points.push_back({(u - 0.5f) * width, (v - 0.5f) * height, 0});
            shape.uvs.push_back({u * uvRepeat, v * uvRepeat});
        }
    }
    for (int j = 0; j < cellsY; ++j) {
        for (int i = 0; i < cellsX; ++i) {
            const int a = j * (cellsX + 1) + i, b = a + 1, c = a + cellsX + 2, d = a + cellsX + 1;
            shape.faces.push_back({Index(a), Index(b), Index(c)});
            shape.faces.push_back({Index(a), Index(c), Index(d)});
        }
    }
    return shape;
}

Shape Icosphere(int subdivisions) {
    const float t = (1.0f + std::sqrt(5.0f)) / 2;
    Shape shape;
    const Vec3 corners[12] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                              {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                              {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (const Vec3& c : corners) {
        shape.points.push_back(Normalize(c));
    }
    shape.faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                   {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                   {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                   {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (int level = 0; level < subdivisions; ++level) {
        std::map<std::pair<int, int>, std::uint16_t> middles;
        auto middle = [&](std::uint16_t a, std::uint16_t b) {
            const std::pair<int, int> key{std::min<int>(a, b), std::max<int>(a, b)};
            auto found = middles.find(key);
            if (found != middles.end()) {
                return found->second;
            }
            const auto index = Index(static_cast<int>(shape.points.size()));
            shape.points.push_back(Normalize(Add(shape.points[a], shape.points[b])));
            middles.emplace(key, index);
            return index;
        };
        std::vector<Tri> finer;
        for (const Tri& f : shape.faces) {
            const std::uint16_t ab = middle(f[0], f[1]), bc = middle(f[1], f[2]),
                                ca = middle(f[2], f[0]);
            finer.push_back({f[0], ab, ca});
            finer.push_back({f[1], bc, ab});
            finer.push_back({f[2], ca, bc});
            finer.push_back({ab, bc, ca});
        }
        shape.faces = std::move(finer);
    }
    return shape;
}

std::vector<Vec3> VertexNormals(const Shape& shape) {
    std::vector<Vec3> normals(shape.points.size());
    for (const Tri& f : shape.faces) {
        const Vec3 n = Cross(Sub(shape.points[f[1]], shape.points[f[0]]),
                             Sub(shape.points[f[2]], shape.points[f[0]]));
        for (std::uint16_t i : f) {
            normals[i] = Add(normals[i], n);
        }
    }
    for (Vec3& n : normals) {
        n = Normalize(n);
    }
    return normals;
}

}  // namespace content
