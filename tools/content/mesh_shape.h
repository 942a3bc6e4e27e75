// Indexed triangle shapes for the generated meshes and scenes, and the few
// vector helpers they need. Coordinates are those of the file being written:
// .3ds shapes are right-handed, Z up, faces counter-clockwise seen from outside
// (so (b - a) x (c - a) points out). Closed shapes share one vertex per
// position, so every edge joins two triangles by index.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/writers/tds_writer.h"

namespace content {

using Vec3 = writers::tds::Vec3;
using Uv = writers::tds::Uv;
using Tri = std::array<std::uint16_t, 3>;

struct Shape {
    std::vector<Vec3> points;
    std::vector<Tri> faces;
    std::vector<Uv> uvs;  // one per point, or empty
};

constexpr float kPi = 3.14159265f;

Vec3 Add(Vec3 a, Vec3 b);
Vec3 Sub(Vec3 a, Vec3 b);
Vec3 Scale(Vec3 a, float s);
Vec3 Cross(Vec3 a, Vec3 b);
float Dot(Vec3 a, Vec3 b);
float Length(Vec3 a);
Vec3 Normalize(Vec3 a);

// A torus about the z axis: major radius R, tube radius r, around x along.
Shape Torus(float majorRadius, float tubeRadius, int around, int along);
// A tube along the (p, q) torus knot curve of radius scale.
Shape TorusKnot(int p, int q, float scale, float tubeRadius, int around, int along);
// A sphere about the origin with shared pole vertices.
Shape Sphere(float radius, int slices, int stacks);
// An axis-aligned box centred on the origin, 8 corners and 12 triangles.
Shape Box(Vec3 size);
// An open rectangle in the x-y plane facing +z, cells x cells, uv tiled.
Shape Grid(float width, float height, int cellsX, int cellsY, float uvRepeat);
// A subdivided icosahedron on the unit sphere (shared vertices).
Shape Icosphere(int subdivisions);

// Applies f to every point.
template <typename F>
Shape MapPoints(Shape shape, F f) {
    for (Vec3& p : shape.points) {
        p = f(p);
    }
    return shape;
}

// Unit area-weighted vertex normals (zero for unused points).
std::vector<Vec3> VertexNormals(const Shape& shape);

}  // namespace content
