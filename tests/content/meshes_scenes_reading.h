// Test-side readers for the generated meshes and scenes: an .o3d parser that
// checks every count against the file size, and helpers that pull named
// objects, nodes and tracks out of a walked .3ds chunk tree.
#pragma once

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/tools/tds_walk.h"
#include "tools/writers/file_io.h"

namespace meshtest {

using Bytes = std::vector<std::uint8_t>;

inline std::filesystem::path DataDir() {
    const char* dir = std::getenv("LOCKSTEP_DATA");
    return dir ? std::filesystem::path(dir) : std::filesystem::path("data");
}

inline Bytes ReadData(const std::string& relative) {
    return writers::ReadFileBytes(DataDir() / relative);
}

struct P3 {
    float x = 0, y = 0, z = 0;
    bool operator<(const P3& o) const { return std::array{x, y, z} < std::array{o.x, o.y, o.z}; }
    bool operator==(const P3& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct Vertex {
    P3 p, n;
    float tu = 0, tv = 0;
};

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<std::array<std::uint16_t, 3>> triangles;
};

// None unless the counts fill the file exactly and every index is in range.
inline std::optional<Mesh> ParseO3d(const Bytes& b) {
    if (b.size() < 8) {
        return std::nullopt;
    }
    const std::uint64_t v = tdswalk::U32(b, 0);
    if (4 + 32 * v + 4 > b.size()) {
        return std::nullopt;
    }
    const std::uint64_t t = tdswalk::U32(b, 4 + 32 * v);
    if (8 + 32 * v + 6 * t != b.size()) {
        return std::nullopt;
    }
    Mesh m;
    for (std::size_t i = 0; i < v; ++i) {
        auto f = [&](int k) { return tdswalk::F32(b, 4 + 32 * i + 4 * k); };
        m.vertices.push_back({{f(0), f(1), f(2)}, {f(3), f(4), f(5)}, f(6), f(7)});
    }
    for (std::size_t i = 0; i < t; ++i) {
        std::array<std::uint16_t, 3> tri{};
        for (int k = 0; k < 3; ++k) {
            tri[k] = tdswalk::U16(b, 8 + 32 * v + 6 * i + 2 * k);
            if (tri[k] >= v) {
                return std::nullopt;
            }
        }
        m.triangles.push_back(tri);
    }
    return m;
}

// The whole file as one MAIN3DS tree; an empty node when it does not walk.
inline tdswalk::Node WalkScene(const Bytes& b, std::string& why) {
    std::vector<tdswalk::Node> top;
    if (!tdswalk::Walk(b, 0, b.size(), top, why)) {
        return {};
    }
    if (top.size() != 1 || top[0].id != 0x4D4D) {
        why = "the file is not one MAIN3DS chunk";
        return {};
    }
    return top[0];
}

inline std::string NameAt(const Bytes& b, const tdswalk::Node& n) {
    return tdswalk::String(b, n.dataBegin, n.end).value_or("");
}

// NAMED_OBJECT name -> its object chunk (mesh, light or camera).
inline std::map<std::string, tdswalk::Node> NamedObjects(const Bytes& b,
                                                         const tdswalk::Node& root) {
    std::map<std::string, tdswalk::Node> out;
    const tdswalk::Node* mdata = tdswalk::Child(root, 0x3D3D);
    if (!mdata) {
        return out;
    }
    for (const tdswalk::Node& c : mdata->children) {
        if (c.id == 0x4000 && c.children.size() == 1) {
            out[NameAt(b, c)] = c.children[0];
        }
    }
    return out;
}

struct KfNode {
    std::uint16_t tag = 0;
    std::string name;
    const tdswalk::Node* chunk = nullptr;
};

inline std::vector<KfNode> Nodes(const Bytes& b, const tdswalk::Node& root) {
    std::vector<KfNode> out;
    const tdswalk::Node* kf = tdswalk::Child(root, 0xB000);
    if (!kf) {
        return out;
    }
    for (const tdswalk::Node& c : kf->children) {
        if (c.id >= 0xB002 && c.id <= 0xB005) {
            const tdswalk::Node* hdr = tdswalk::Child(c, 0xB010);
            out.push_back({c.id, hdr ? NameAt(b, *hdr) : "", &c});
        }
    }
    return out;
}

inline std::vector<P3> Points(const Bytes& b, const tdswalk::Node& tri) {
    std::vector<P3> out;
    const tdswalk::Node* pa = tdswalk::Child(tri, 0x4110);
    if (!pa || pa->end - pa->dataBegin < 2) {
        return out;
    }
    const std::size_t count = tdswalk::U16(b, pa->dataBegin);
    if (2 + 12 * count != pa->end - pa->dataBegin) {
        return out;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = pa->dataBegin + 2 + 12 * i;
        out.push_back({tdswalk::F32(b, at), tdswalk::F32(b, at + 4), tdswalk::F32(b, at + 8)});
    }
    return out;
}

inline std::vector<std::array<std::uint16_t, 3>> Faces(const Bytes& b, const tdswalk::Node& tri) {
    std::vector<std::array<std::uint16_t, 3>> out;
    const tdswalk::Node* fa = tdswalk::Child(tri, 0x4120);
    if (!fa) {
        return out;
    }
    const std::size_t count = tdswalk::U16(b, fa->dataBegin);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = fa->dataBegin + 2 + 8 * i;
        out.push_back({tdswalk::U16(b, at), tdswalk::U16(b, at + 2), tdswalk::U16(b, at + 4)});
    }
    return out;
}

// Walks a track's keys; none unless they end exactly at the chunk's end.
// Each key gives its frame, spline flags and the offset of its value.
struct Key {
    std::uint32_t frame;
    std::uint16_t flags;
    std::size_t value;
};

inline std::optional<std::vector<Key>> TrackKeys(const Bytes& b, const tdswalk::Node& track) {
    std::size_t at = track.dataBegin + 10;
    if (at + 4 > track.end) {
        return std::nullopt;
    }
    const std::uint32_t count = tdswalk::U32(b, at);
    at += 4;
    std::vector<Key> keys;
    for (std::uint32_t k = 0; k < count; ++k) {
        if (at + 6 > track.end) {
            return std::nullopt;
        }
        Key key{tdswalk::U32(b, at), tdswalk::U16(b, at + 4), 0};
        at += 6;
        for (int bit = 0; bit < 5; ++bit) {
            at += (key.flags >> bit & 1) ? 4 : 0;
        }
        key.value = at;
        switch (track.id) {
            case 0xB020:
            case 0xB022:
                at += 12;
                break;
            case 0xB021:
                at += 16;
                break;
            case 0xB023:
            case 0xB024:
                at += 4;
                break;
            case 0xB026: {
                auto name = tdswalk::String(b, at, track.end);
                if (!name) {
                    return std::nullopt;
                }
                at += name->size() + 1;
                break;
            }
            default:
                break;
        }
        keys.push_back(key);
    }
    if (at != track.end) {
        return std::nullopt;
    }
    return keys;
}

}  // namespace meshtest
