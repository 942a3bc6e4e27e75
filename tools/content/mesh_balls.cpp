// The tunnel part's ball and blobs. The ball is faceted like a mirror ball:
// every facet has its own vertices and flat normal. The two blobs are one
// subdivided sphere pushed out by two different smooth bumps, so they share
// vertex count and order and can be morphed into each other.
#include <cmath>

#include "tools/content/mesh_o3d.h"
#include "tools/content/mesh_shape.h"
#include "tools/content/mesh_trig.h"

namespace content {

namespace {

D3DVERTEX Vertex(Vec3 p, Vec3 n, float tu, float tv) {
    D3DVERTEX v{};
    v.x = p.x, v.y = p.y, v.z = p.z;
    v.nx = n.x, v.ny = n.y, v.nz = n.z;
    v.tu = tu, v.tv = tv;
    return v;
}

void AddFlatFacet(O3dMesh& mesh, const Shape& sphere, const Tri& face) {
    const Vec3 a = sphere.points[face[0]], b = sphere.points[face[1]], c = sphere.points[face[2]];
    const Vec3 n = Normalize(Cross(Sub(b, a), Sub(c, a)));
    for (std::uint16_t i : face) {
        mesh.indices.push_back(static_cast<std::uint16_t>(mesh.vertices.size()));
        mesh.vertices.push_back(Vertex(sphere.points[i], n, sphere.uvs[i].u, sphere.uvs[i].v));
    }
}

// Radius of blob variant at unit direction d: 5 plus bumps, between 4 and 6.
float BlobRadius(int variant, Vec3 d) {
    if (variant == 0) {
        return 5.0f + 0.6f * Sin(3 * d.x + 1) * Sin(2 * d.y + 0.5f) +
               0.4f * Cos(4 * d.z + 0.3f * d.x);
    }
    return 5.0f + 0.6f * Sin(2 * d.z + 2) * Cos(3 * d.x - 0.4f) + 0.4f * Sin(5 * d.y + 1.5f);
}

}  // namespace

O3dMesh BuildDiscoBall() {
    const Shape sphere = Sphere(5.0f, 16, 8);
    O3dMesh mesh;
    for (const Tri& face : sphere.faces) {
        AddFlatFacet(mesh, sphere, face);
    }
    return mesh;
}

O3dMesh BuildBlob(int variant) {
    Shape blob = Icosphere(3);
    for (Vec3& p : blob.points) {
        p = Scale(p, BlobRadius(variant, p));
    }
    const std::vector<Vec3> normals = VertexNormals(blob);
    O3dMesh mesh;
    for (std::size_t i = 0; i < blob.points.size(); ++i) {
        const Vec3 d = Normalize(blob.points[i]);
        // The tunnel part sphere-maps the blobs, so a plain projection will do.
        const float tu = 0.5f + 0.5f * d.x;
        const float tv = 0.5f - 0.5f * d.z;
        mesh.vertices.push_back(Vertex(blob.points[i], normals[i], tu, tv));
    }
    for (const Tri& face : blob.faces) {
        mesh.indices.insert(mesh.indices.end(), face.begin(), face.end());
    }
    return mesh;
}

}  // namespace content
