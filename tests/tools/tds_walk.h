// A tiny independent walker of 3D Studio chunk trees for the tests: it knows
// which chunks hold sub-chunks and how much data precedes them, and checks that
// every length tiles its parent exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tdswalk {

struct Node {
    std::uint16_t id = 0;
    std::size_t begin = 0, end = 0;          // the whole chunk
    std::size_t dataBegin = 0, dataEnd = 0;  // its own data, before the sub-chunks
    std::vector<Node> children;
};

inline std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

inline std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(U16(b, at)) |
           (static_cast<std::uint32_t>(U16(b, at + 2)) << 16);
}

inline float F32(const std::vector<std::uint8_t>& b, std::size_t at) {
    const std::uint32_t bits = U32(b, at);
    float f;
    static_assert(sizeof f == sizeof bits);
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The zero-terminated string at at, or none when it runs past limit.
inline std::optional<std::string> String(const std::vector<std::uint8_t>& b, std::size_t at,
                                         std::size_t limit) {
    std::string s;
    for (std::size_t i = at; i < limit && i < b.size(); ++i) {
        if (b[i] == 0) {
            return s;
        }
        s.push_back(static_cast<char>(b[i]));
    }
    return std::nullopt;
}

// Bytes of own data before the sub-chunks of a container chunk; none for a leaf.
inline std::optional<std::size_t> ContainerData(const std::vector<std::uint8_t>& b,
                                                std::uint16_t id, std::size_t data,
                                                std::size_t end) {
    switch (id) {
        case 0x4D4D:
        case 0x3D3D:
        case 0x4100:
        case 0xAFFF:
        case 0xA020:
        case 0xA200:
        case 0xA33A:
        case 0xB000:
        case 0xB002:
        case 0xB003:
        case 0xB004:
        case 0xB005:
            return 0;
        case 0x4000: {
            auto name = String(b, data, end);
            if (!name) {
                return std::nullopt;
            }
            return name->size() + 1;
        }
        case 0x4120:
            return 2 + 8 * static_cast<std::size_t>(U16(b, data));
        case 0x4600:
            return 12;
        case 0x4700:
            return 32;
        default:
            return std::nullopt;
    }
}

// Walks the chunks that tile [begin, end); false with a reason when they do not.
inline bool Walk(const std::vector<std::uint8_t>& b, std::size_t begin, std::size_t end,
                 std::vector<Node>& out, std::string& why) {
    std::size_t at = begin;
    while (at < end) {
        if (end - at < 6) {
            why = "a chunk header is cut at " + std::to_string(at);
            return false;
        }
        Node n;
        n.id = U16(b, at);
        const std::uint32_t length = U32(b, at + 2);
        if (length < 6 || length > end - at) {
            why = "chunk at " + std::to_string(at) + " has length " + std::to_string(length);
            return false;
        }
        n.begin = at;
        n.end = at + length;
        n.dataBegin = at + 6;
        n.dataEnd = n.end;
        auto own = ContainerData(b, n.id, n.dataBegin, n.end);
        if (own) {
            if (*own > n.end - n.dataBegin) {
                why = "data overflows chunk at " + std::to_string(at);
                return false;
            }
            n.dataEnd = n.dataBegin + *own;
            if (!Walk(b, n.dataEnd, n.end, n.children, why)) {
                return false;
            }
        }
        out.push_back(std::move(n));
        at += length;
    }
    return true;
}

inline std::vector<std::uint16_t> ChildIds(const Node& n) {
    std::vector<std::uint16_t> ids;
    for (const Node& c : n.children) {
        ids.push_back(c.id);
    }
    return ids;
}

inline const Node* Child(const Node& n, std::uint16_t id) {
    for (const Node& c : n.children) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

}  // namespace tdswalk
