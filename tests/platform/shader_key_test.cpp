// The program cache finds a variant again by its key: every field must come
// back out of PackKey and Unpack* as it went in, and no field may spill into
// another's bits, or two different variants would share one program.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/shader_key.h"

namespace {

using platform::FragmentVariant;
using platform::KeyField;
using platform::VertexVariant;

uint64_t AllOnes(int width) {
    return (uint64_t{1} << width) - 1;
}

template <typename Variant, size_t N>
void ExpectOnly(const KeyField<Variant> (&fields)[N], const Variant& variant, size_t set,
                uint64_t value) {
    for (size_t i = 0; i < N; ++i)
        EXPECT_EQ(fields[i].read(variant), i == set ? value : 0u)
            << fields[i].name << " after a round trip of " << fields[set].name;
}

// Each field alone at its largest value, the others zero, packed and unpacked.
template <typename Variant, size_t N, typename PackWord, typename UnpackWord>
void RoundTripEachField(const KeyField<Variant> (&fields)[N], PackWord pack, UnpackWord unpack) {
    for (size_t i = 0; i < N; ++i) {
        Variant variant;
        for (const KeyField<Variant>& field : fields)
            field.write(&variant, 0);
        const uint64_t value = AllOnes(fields[i].width);
        fields[i].write(&variant, value);
        ASSERT_EQ(fields[i].read(variant), value) << fields[i].name << " holds its width";
        const uint64_t word = pack(variant);
        EXPECT_EQ(word, value << fields[i].shift) << fields[i].name << " lies at its bits";
        ExpectOnly(fields, unpack(word), i, value);
    }
}

template <typename Variant, size_t N>
void ExpectDisjointBitsInOneWord(const KeyField<Variant> (&fields)[N]) {
    uint64_t used = 0;
    for (const KeyField<Variant>& field : fields) {
        ASSERT_GT(field.width, 0) << field.name;
        ASSERT_LE(field.shift + field.width, 64) << field.name << " runs past the word";
        const uint64_t bits = AllOnes(field.width) << field.shift;
        EXPECT_EQ(used & bits, 0u) << field.name << " shares bits with another field";
        used |= bits;
    }
}

TEST(ShaderKey, EveryVertexFieldComesBackAloneFromItsOwnBits) {
    ExpectDisjointBitsInOneWord(platform::kVertexKeyFields);
    RoundTripEachField(
        platform::kVertexKeyFields,
        [](const VertexVariant& v) { return platform::PackKey(v, FragmentVariant{}).vertex; },
        [](uint64_t word) { return platform::UnpackVertex(word); });
}

TEST(ShaderKey, EveryFragmentFieldComesBackAloneFromItsOwnBits) {
    ExpectDisjointBitsInOneWord(platform::kFragmentKeyFields);
    RoundTripEachField(
        platform::kFragmentKeyFields,
        [](const FragmentVariant& f) { return platform::PackKey(VertexVariant{}, f).fragment; },
        [](uint64_t word) { return platform::UnpackFragment(word); });
}

// The largest values the device writes into each field fit its width.
TEST(ShaderKey, TheDevicesLargestValuesFitTheirFields) {
    VertexVariant v;
    v.deviceTransforms = v.hasNormal = v.hasDiffuse = v.hasSpecular = v.lighting = true;
    v.specularEnable = v.localViewer = v.normalize = v.batched = true;
    for (uint8_t& source : v.materialSource)
        source = 2;  // the vertex's specular colour
    v.lightCount = platform::kMaxLights;
    for (uint8_t& type : v.lightType)
        type = 3;  // directional
    v.clipMask = (1u << platform::kMaxClipPlanes) - 1;
    FragmentVariant f;
    f.texture = f.flat = f.colorKey = f.addSpecular = true;
    f.colorOp = f.alphaOp = 16;            // the last D3DTOP_
    f.colorArg1 = f.colorArg2 = 4 | 0x30;  // specular, complemented, alpha replicated
    f.alphaArg1 = f.alphaArg2 = 4 | 0x30;
    f.addressU = f.addressV = 3;  // clamp
    f.alphaFunc = 8;              // ALWAYS
    const platform::ProgramKey key = platform::PackKey(v, f);
    const VertexVariant v2 = platform::UnpackVertex(key.vertex);
    const FragmentVariant f2 = platform::UnpackFragment(key.fragment);
    for (const KeyField<VertexVariant>& field : platform::kVertexKeyFields)
        EXPECT_EQ(field.read(v2), field.read(v)) << field.name;
    for (const KeyField<FragmentVariant>& field : platform::kFragmentKeyFields)
        EXPECT_EQ(field.read(f2), field.read(f)) << field.name;
}

}  // namespace
