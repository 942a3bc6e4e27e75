#include "tools/writers/tds_keyframer.h"

#include <utility>

#include "tools/writers/tds_ids.h"

namespace writers::tds {

namespace {

// Track flags 0 (play once), the two unused words, the key count.
Chunk TrackHeader(std::uint16_t chunkId, std::size_t keyCount) {
    Chunk track(chunkId);
    track.U16(0).U32(0).U32(0).U32(static_cast<std::uint32_t>(keyCount));
    return track;
}

void PutKeyHead(Chunk& track, std::uint32_t frame, const Spline& spline) {
    const std::uint16_t flags = SplineFlags(spline);
    track.U32(frame).U16(flags);
    const float values[] = {spline.tension, spline.continuity, spline.bias, spline.easeTo,
                            spline.easeFrom};
    for (int bit = 0; bit < 5; ++bit) {
        if (flags & (1u << bit)) {
            track.Float(values[bit]);
        }
    }
}

Chunk VectorTrack(std::uint16_t chunkId, std::span<const VectorKey> keys) {
    Chunk track = TrackHeader(chunkId, keys.size());
    for (const VectorKey& key : keys) {
        PutKeyHead(track, key.frame, key.spline);
        track.Vector(key.value);
    }
    return track;
}

Chunk FloatTrack(std::uint16_t chunkId, std::span<const FloatKey> keys) {
    Chunk track = TrackHeader(chunkId, keys.size());
    for (const FloatKey& key : keys) {
        PutKeyHead(track, key.frame, key.spline);
        track.Float(key.value);
    }
    return track;
}

}  // namespace

std::uint16_t SplineFlags(const Spline& spline) {
    std::uint16_t flags = 0;
    const float values[] = {spline.tension, spline.continuity, spline.bias, spline.easeTo,
                            spline.easeFrom};
    for (int bit = 0; bit < 5; ++bit) {
        if (values[bit] != 0.0f) {
            flags = static_cast<std::uint16_t>(flags | (1u << bit));
        }
    }
    return flags;
}

Chunk KfHdr(std::uint16_t revision, std::string_view name, std::uint32_t animationLength) {
    return std::move(Chunk(id::KFHDR).U16(revision).String(name).U32(animationLength));
}

Chunk KfSeg(std::uint32_t firstFrame, std::uint32_t lastFrame) {
    return std::move(Chunk(id::KFSEG).U32(firstFrame).U32(lastFrame));
}

Chunk KfCurTime(std::uint32_t frame) {
    return std::move(Chunk(id::KFCURTIME).U32(frame));
}

Chunk ObjectNodeTag() {
    return Chunk(id::OBJECT_NODE_TAG);
}
Chunk CameraNodeTag() {
    return Chunk(id::CAMERA_NODE_TAG);
}
Chunk TargetNodeTag() {
    return Chunk(id::TARGET_NODE_TAG);
}
Chunk LightNodeTag() {
    return Chunk(id::LIGHT_NODE_TAG);
}

Chunk NodeHdr(std::string_view name, std::uint16_t flags1, std::uint16_t flags2,
              std::uint16_t parent) {
    return std::move(Chunk(id::NODE_HDR).String(name).U16(flags1).U16(flags2).U16(parent));
}

Chunk InstanceName(std::string_view name) {
    return std::move(Chunk(id::INSTANCE_NAME).String(name));
}

Chunk Pivot(Vec3 pivot) {
    return std::move(Chunk(id::PIVOT).Vector(pivot));
}

Chunk NodeId(std::uint16_t nodeId) {
    return std::move(Chunk(id::NODE_ID).U16(nodeId));
}

Chunk PosTrack(std::span<const VectorKey> keys) {
    return VectorTrack(id::POS_TRACK_TAG, keys);
}

Chunk SclTrack(std::span<const VectorKey> keys) {
    return VectorTrack(id::SCL_TRACK_TAG, keys);
}

Chunk RotTrack(std::span<const RotationKey> keys) {
    Chunk track = TrackHeader(id::ROT_TRACK_TAG, keys.size());
    for (const RotationKey& key : keys) {
        PutKeyHead(track, key.frame, key.spline);
        track.Float(key.angle).Vector(key.axis);
    }
    return track;
}

Chunk FovTrack(std::span<const FloatKey> keys) {
    return FloatTrack(id::FOV_TRACK_TAG, keys);
}

Chunk RollTrack(std::span<const FloatKey> keys) {
    return FloatTrack(id::ROLL_TRACK_TAG, keys);
}

Chunk MorphTrack(std::span<const MorphKey> keys) {
    Chunk track = TrackHeader(id::MORPH_TRACK_TAG, keys.size());
    for (const MorphKey& key : keys) {
        PutKeyHead(track, key.frame, key.spline);
        track.String(key.target);
    }
    return track;
}

Chunk HideTrack(std::span<const HideKey> keys) {
    Chunk track = TrackHeader(id::HIDE_TRACK_TAG, keys.size());
    for (const HideKey& key : keys) {
        PutKeyHead(track, key.frame, key.spline);
    }
    return track;
}

}  // namespace writers::tds
