// Typed builders for the model section of a 3D Studio (.3ds) file. Every value
// is taken as it appears in the file: right-handed, Z up, faces counter-clockwise
// seen from outside. A complete file nests as
//   MAIN3DS { M3D_VERSION, MDATA { MESH_VERSION, MAT_ENTRY..., MASTER_SCALE,
//             NAMED_OBJECT { N_TRI_OBJECT | N_DIRECT_LIGHT | N_CAMERA }... },
//             KFDATA { KFHDR, KFSEG, KFCURTIME, nodes... } }
// (see tds_keyframer.h for the keyframer section).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/writers/tds_chunk.h"
#include "tools/writers/tds_ids.h"
#include "tools/writers/tds_keyframer.h"

namespace writers::tds {

struct Uv {
    float u = 0, v = 0;
};

// Corner indices and the edge-visibility flags (bit 0: a-b, bit 1: b-c, bit 2: c-a).
struct Face {
    std::uint16_t a = 0, b = 0, c = 0;
    std::uint16_t flags = 7;
};

// The object's local frame as 3D Studio stores it: three axis vectors and the origin.
struct Axes {
    Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    Vec3 origin;
};

struct MaterialGroup {
    std::string material;
    std::vector<std::uint16_t> faces;
};

// Everything one triangle mesh carries; uvs, groups and smoothing may be empty.
struct TriMesh {
    std::vector<Vec3> points;
    std::vector<Face> faces;
    std::vector<Uv> uvs;
    std::vector<MaterialGroup> groups;
    std::vector<std::uint32_t> smoothing;  // one bit mask per face, or none
    Axes axes;
};

struct Spot {
    Vec3 target;
    float hotspot = 30, falloff = 45;  // degrees
};

Chunk Version(std::uint32_t version);
Chunk MeshVersion(std::uint32_t version);
Chunk MasterScale(float scale);
Chunk ColorF(float r, float g, float b);
Chunk Color24(std::uint8_t r, std::uint8_t g, std::uint8_t b);

Chunk PointArray(std::span<const Vec3> points);
// The caller adds MSH_MAT_GROUP and SMOOTH_GROUP children.
Chunk FaceArray(std::span<const Face> faces);
Chunk MatGroup(std::string_view material, std::span<const std::uint16_t> faces);
Chunk SmoothGroups(std::span<const std::uint32_t> groups);
Chunk TexVerts(std::span<const Uv> uvs);
Chunk MeshMatrix(const Axes& axes);
// N_TRI_OBJECT with POINT_ARRAY, TEX_VERTS, MESH_MATRIX, FACE_ARRAY in the
// order 3D Studio writes them.
Chunk TriObject(const TriMesh& mesh);

// NAMED_OBJECT: the name, then the object chunk.
Chunk NamedObject(std::string_view name, Chunk object);
// N_DIRECT_LIGHT with its COLOR_F, and DL_SPOTLIGHT when spot is given.
Chunk Light(Vec3 position, Vec3 colour, std::optional<Spot> spot = std::nullopt);
Chunk Camera(Vec3 position, Vec3 target, float rollDegrees, float lensMm);

// MAT_DIFFUSE holding a COLOR_24.
Chunk MatDiffuse(std::uint8_t r, std::uint8_t g, std::uint8_t b);
Chunk MatMapName(std::string_view file);
// MAT_TEXMAP / MAT_TEX2MAP: INT_PERCENTAGE 100 and MAT_MAPNAME.
Chunk MatTexMap(std::string_view file);
Chunk MatTex2Map(std::string_view file);
// MAT_ENTRY: MAT_NAME, MAT_DIFFUSE, and the maps whose file names are not empty.
Chunk MatEntry(std::string_view name, Vec3 diffuse, std::string_view map = {},
               std::string_view map2 = {});

}  // namespace writers::tds
