// Typed builders for the keyframer section (KFDATA) of a 3D Studio file.
// A node chunk holds NODE_ID, NODE_HDR, then (object nodes) PIVOT or
// INSTANCE_NAME, then its tracks. A track holds u16 flags, two u32 (unused),
// u32 key count and the keys; a key is u32 frame, u16 spline flags, one float
// for each set flag bit in bit order (bit 0 tension, 1 continuity, 2 bias,
// 3 ease to, 4 ease from), then the value. Values are as in the file:
// rotations are angle (radians) and axis, each relative to the key before.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tools/writers/tds_chunk.h"

namespace writers::tds {

// Spline parameters of one key; a zero value is left out of the file.
struct Spline {
    float tension = 0, continuity = 0, bias = 0, easeTo = 0, easeFrom = 0;
};

struct VectorKey {
    std::uint32_t frame = 0;
    Vec3 value;
    Spline spline;
};

struct RotationKey {
    std::uint32_t frame = 0;
    float angle = 0;
    Vec3 axis{0, 0, 1};
    Spline spline;
};

struct FloatKey {
    std::uint32_t frame = 0;
    float value = 0;
    Spline spline;
};

struct MorphKey {
    std::uint32_t frame = 0;
    std::string target;
    Spline spline;
};

struct HideKey {
    std::uint32_t frame = 0;
    Spline spline;
};

constexpr std::uint16_t kNoParent = 0xFFFF;

// The flag bits for the non-zero members of spline.
std::uint16_t SplineFlags(const Spline& spline);

Chunk KfHdr(std::uint16_t revision, std::string_view name, std::uint32_t animationLength);
Chunk KfSeg(std::uint32_t firstFrame, std::uint32_t lastFrame);
Chunk KfCurTime(std::uint32_t frame);

// The node tags; the caller adds the node's sub-chunks.
Chunk ObjectNodeTag();
Chunk CameraNodeTag();
Chunk TargetNodeTag();
Chunk LightNodeTag();

Chunk NodeHdr(std::string_view name, std::uint16_t flags1, std::uint16_t flags2,
              std::uint16_t parent);
Chunk InstanceName(std::string_view name);
Chunk Pivot(Vec3 pivot);
Chunk NodeId(std::uint16_t nodeId);

Chunk PosTrack(std::span<const VectorKey> keys);
Chunk RotTrack(std::span<const RotationKey> keys);
Chunk SclTrack(std::span<const VectorKey> keys);
Chunk FovTrack(std::span<const FloatKey> keys);
Chunk RollTrack(std::span<const FloatKey> keys);
Chunk MorphTrack(std::span<const MorphKey> keys);
Chunk HideTrack(std::span<const HideKey> keys);

}  // namespace writers::tds
