// A shader variant as the program cache knows it: the states that choose a code
// path (shaders.h), in canonical form, packed into two words. Each field's
// place in its word is one row of kVertexKeyFields or kFragmentKeyFields.
#pragma once

#include <cstdint>
#include <iterator>

namespace platform {

constexpr int kMaxLights = 8;
constexpr int kMaxClipPlanes = 8;

// What a variant is, in canonical form: fields a variant does not read are
// zero, so states that draw alike share one program.
struct VertexVariant {
    // D3DFVF_XYZ: the device transforms (and may light) the vertices; else they
    // come pre-transformed (XYZRHW, what Direct3D calls "transformed").
    bool deviceTransforms = false;
    bool hasNormal = false;
    bool hasDiffuse = false;
    bool hasSpecular = false;
    bool lighting = false;
    bool specularEnable = false;  // lighting's specular term
    bool localViewer = false;
    bool normalize = false;
    // Diffuse, specular, ambient, emissive: 0 the material, 1 the vertex's
    // diffuse, 2 its specular colour (only where the vertex has one).
    uint8_t materialSource[4] = {};
    uint8_t lightCount = 0;
    uint8_t lightType[kMaxLights] = {};  // 1 point, 2 spot, 3 directional
    uint8_t clipMask = 0;                // CLIPPLANEENABLE, deviceTransforms only
    // Each vertex names its world x view in uWorldViews (merged draws).
    bool batched = false;
};

struct FragmentVariant {
    bool texture = false;
    bool flat = false;
    bool colorKey = false;
    bool addSpecular = false;
    // D3DTOP_* 1..16 (others draw as MODULATE); arguments as D3DTA_* with the
    // selector 0, 2, 3 or 4 and the complement (16) and alpha-replicate (32)
    // modifiers.
    uint8_t colorOp = 0, colorArg1 = 0, colorArg2 = 0;
    uint8_t alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
    uint8_t addressU = 0, addressV = 0;  // 1 wrap, 2 mirror, 3 clamp (colour key only)
    uint8_t alphaFunc = 8;               // D3DCMP_*; 8 (ALWAYS) when the test is off
};

// A variant packed into two words, for the cache.
struct ProgramKey {
    uint64_t vertex = 0;
    uint64_t fragment = 0;
    bool operator==(const ProgramKey& other) const {
        return vertex == other.vertex && fragment == other.fragment;
    }
    bool operator!=(const ProgramKey& other) const { return !(*this == other); }
};

ProgramKey PackKey(const VertexVariant& vertex, const FragmentVariant& fragment);
VertexVariant UnpackVertex(uint64_t word);
FragmentVariant UnpackFragment(uint64_t word);

// One field of a variant as it lies in its key word: bits [shift, shift + width).
// PackKey and the Unpack functions both go through the tables below, so the
// layout is written once.
template <typename Variant>
struct KeyField {
    const char* name;
    uint64_t (*read)(const Variant& variant);
    void (*write)(Variant* variant, uint64_t value);
    int shift;
    int width;
};

namespace key_detail {

template <typename Pointer>
struct MemberOf;
template <typename V, typename T>
struct MemberOf<T V::*> {
    using Variant = V;
    using Type = T;
};

// A member, or element index of an array member (index >= 0).
template <auto Member, int Index>
uint64_t Read(const typename MemberOf<decltype(Member)>::Variant& variant) {
    if constexpr (Index < 0)
        return static_cast<uint64_t>(variant.*Member);
    else
        return static_cast<uint64_t>((variant.*Member)[Index]);
}

template <auto Member, int Index>
void Write(typename MemberOf<decltype(Member)>::Variant* variant, uint64_t value) {
    if constexpr (Index < 0)
        variant->*Member = static_cast<typename MemberOf<decltype(Member)>::Type>(value);
    else
        (variant->*Member)[Index] = static_cast<uint8_t>(value);
}

template <auto Member, int Index = -1>
constexpr KeyField<typename MemberOf<decltype(Member)>::Variant> Field(const char* name, int shift,
                                                                       int width) {
    return {name, Read<Member, Index>, Write<Member, Index>, shift, width};
}

}  // namespace key_detail

inline constexpr KeyField<VertexVariant> kVertexKeyFields[] = {
    key_detail::Field<&VertexVariant::deviceTransforms>("deviceTransforms", 0, 1),
    key_detail::Field<&VertexVariant::hasNormal>("hasNormal", 1, 1),
    key_detail::Field<&VertexVariant::hasDiffuse>("hasDiffuse", 2, 1),
    key_detail::Field<&VertexVariant::hasSpecular>("hasSpecular", 3, 1),
    key_detail::Field<&VertexVariant::lighting>("lighting", 4, 1),
    key_detail::Field<&VertexVariant::specularEnable>("specularEnable", 5, 1),
    key_detail::Field<&VertexVariant::localViewer>("localViewer", 6, 1),
    key_detail::Field<&VertexVariant::normalize>("normalize", 7, 1),
    key_detail::Field<&VertexVariant::materialSource, 0>("materialSource[0]", 8, 2),
    key_detail::Field<&VertexVariant::materialSource, 1>("materialSource[1]", 10, 2),
    key_detail::Field<&VertexVariant::materialSource, 2>("materialSource[2]", 12, 2),
    key_detail::Field<&VertexVariant::materialSource, 3>("materialSource[3]", 14, 2),
    key_detail::Field<&VertexVariant::lightCount>("lightCount", 16, 4),
    key_detail::Field<&VertexVariant::lightType, 0>("lightType[0]", 20, 2),
    key_detail::Field<&VertexVariant::lightType, 1>("lightType[1]", 22, 2),
    key_detail::Field<&VertexVariant::lightType, 2>("lightType[2]", 24, 2),
    key_detail::Field<&VertexVariant::lightType, 3>("lightType[3]", 26, 2),
    key_detail::Field<&VertexVariant::lightType, 4>("lightType[4]", 28, 2),
    key_detail::Field<&VertexVariant::lightType, 5>("lightType[5]", 30, 2),
    key_detail::Field<&VertexVariant::lightType, 6>("lightType[6]", 32, 2),
    key_detail::Field<&VertexVariant::lightType, 7>("lightType[7]", 34, 2),
    key_detail::Field<&VertexVariant::clipMask>("clipMask", 36, 8),
    key_detail::Field<&VertexVariant::batched>("batched", 44, 1),
};
static_assert(kMaxLights == 8, "one lightType field per light");

inline constexpr KeyField<FragmentVariant> kFragmentKeyFields[] = {
    key_detail::Field<&FragmentVariant::texture>("texture", 0, 1),
    key_detail::Field<&FragmentVariant::flat>("flat", 1, 1),
    key_detail::Field<&FragmentVariant::colorKey>("colorKey", 2, 1),
    key_detail::Field<&FragmentVariant::addSpecular>("addSpecular", 3, 1),
    key_detail::Field<&FragmentVariant::colorOp>("colorOp", 4, 5),
    key_detail::Field<&FragmentVariant::colorArg1>("colorArg1", 9, 6),
    key_detail::Field<&FragmentVariant::colorArg2>("colorArg2", 15, 6),
    key_detail::Field<&FragmentVariant::alphaOp>("alphaOp", 21, 5),
    key_detail::Field<&FragmentVariant::alphaArg1>("alphaArg1", 26, 6),
    key_detail::Field<&FragmentVariant::alphaArg2>("alphaArg2", 32, 6),
    key_detail::Field<&FragmentVariant::addressU>("addressU", 38, 3),
    key_detail::Field<&FragmentVariant::addressV>("addressV", 41, 3),
    key_detail::Field<&FragmentVariant::alphaFunc>("alphaFunc", 44, 4),
};

}  // namespace platform
