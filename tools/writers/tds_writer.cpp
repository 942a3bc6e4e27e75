#include "tools/writers/tds_writer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace writers::tds {

namespace {

std::uint16_t Count16(std::size_t count) {
    assert(count <= 0xFFFF && "3D Studio counts are 16-bit");
    return static_cast<std::uint16_t>(count);
}

std::uint8_t ColourByte(float c) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
}

Chunk MapChunk(std::uint16_t chunkId, std::string_view file) {
    Chunk map(chunkId);
    map.Add(Chunk(id::INT_PERCENTAGE).U16(100));
    map.Add(MatMapName(file));
    return map;
}

}  // namespace

Chunk Version(std::uint32_t version) {
    return std::move(Chunk(id::M3D_VERSION).U32(version));
}

Chunk MeshVersion(std::uint32_t version) {
    return std::move(Chunk(id::MESH_VERSION).U32(version));
}

Chunk MasterScale(float scale) {
    return std::move(Chunk(id::MASTER_SCALE).Float(scale));
}

Chunk ColorF(float r, float g, float b) {
    return std::move(Chunk(id::COLOR_F).Float(r).Float(g).Float(b));
}

Chunk Color24(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return std::move(Chunk(id::COLOR_24).U8(r).U8(g).U8(b));
}

Chunk PointArray(std::span<const Vec3> points) {
    Chunk chunk(id::POINT_ARRAY);
    chunk.U16(Count16(points.size()));
    for (const Vec3& p : points) {
        chunk.Vector(p);
    }
    return chunk;
}

Chunk FaceArray(std::span<const Face> faces) {
    Chunk chunk(id::FACE_ARRAY);
    chunk.U16(Count16(faces.size()));
    for (const Face& f : faces) {
        chunk.U16(f.a).U16(f.b).U16(f.c).U16(f.flags);
    }
    return chunk;
}

Chunk MatGroup(std::string_view material, std::span<const std::uint16_t> faces) {
    Chunk chunk(id::MSH_MAT_GROUP);
    chunk.String(material).U16(Count16(faces.size()));
    for (std::uint16_t face : faces) {
        chunk.U16(face);
    }
    return chunk;
}

Chunk SmoothGroups(std::span<const std::uint32_t> groups) {
    Chunk chunk(id::SMOOTH_GROUP);
    for (std::uint32_t mask : groups) {
        chunk.U32(mask);
    }
    return chunk;
}

Chunk TexVerts(std::span<const Uv> uvs) {
    Chunk chunk(id::TEX_VERTS);
    chunk.U16(Count16(uvs.size()));
    for (const Uv& uv : uvs) {
        chunk.Float(uv.u).Float(uv.v);
    }
    return chunk;
}

Chunk MeshMatrix(const Axes& axes) {
    Chunk chunk(id::MESH_MATRIX);
    chunk.Vector(axes.x).Vector(axes.y).Vector(axes.z).Vector(axes.origin);
    return chunk;
}

Chunk TriObject(const TriMesh& mesh) {
    Chunk object(id::N_TRI_OBJECT);
    object.Add(PointArray(mesh.points));
    if (!mesh.uvs.empty()) {
        object.Add(TexVerts(mesh.uvs));
    }
    object.Add(MeshMatrix(mesh.axes));
    Chunk faces = FaceArray(mesh.faces);
    for (const MaterialGroup& group : mesh.groups) {
        faces.Add(MatGroup(group.material, group.faces));
    }
    if (!mesh.smoothing.empty()) {
        faces.Add(SmoothGroups(mesh.smoothing));
    }
    object.Add(std::move(faces));
    return object;
}

Chunk NamedObject(std::string_view name, Chunk object) {
    Chunk chunk(id::NAMED_OBJECT);
    chunk.String(name).Add(std::move(object));
    return chunk;
}

Chunk Light(Vec3 position, Vec3 colour, std::optional<Spot> spot) {
    Chunk chunk(id::N_DIRECT_LIGHT);
    chunk.Vector(position).Add(ColorF(colour.x, colour.y, colour.z));
    if (spot) {
        chunk.Add(std::move(Chunk(id::DL_SPOTLIGHT)
                                .Vector(spot->target)
                                .Float(spot->hotspot)
                                .Float(spot->falloff)));
    }
    return chunk;
}

Chunk Camera(Vec3 position, Vec3 target, float rollDegrees, float lensMm) {
    return std::move(
        Chunk(id::N_CAMERA).Vector(position).Vector(target).Float(rollDegrees).Float(lensMm));
}

Chunk MatDiffuse(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return std::move(Chunk(id::MAT_DIFFUSE).Add(Color24(r, g, b)));
}

Chunk MatMapName(std::string_view file) {
    return std::move(Chunk(id::MAT_MAPNAME).String(file));
}

Chunk MatTexMap(std::string_view file) {
    return MapChunk(id::MAT_TEXMAP, file);
}

Chunk MatTex2Map(std::string_view file) {
    return MapChunk(id::MAT_TEX2MAP, file);
}

Chunk MatEntry(std::string_view name, Vec3 diffuse, std::string_view map, std::string_view map2) {
    Chunk entry(id::MAT_ENTRY);
    entry.Add(std::move(Chunk(id::MAT_NAME).String(name)));
    entry.Add(MatDiffuse(ColourByte(diffuse.x), ColourByte(diffuse.y), ColourByte(diffuse.z)));
    if (!map.empty()) {
        entry.Add(MatTexMap(map));
    }
    if (!map2.empty()) {
        entry.Add(MatTex2Map(map2));
    }
    return entry;
}

}  // namespace writers::tds
