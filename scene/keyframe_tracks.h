// Keyframe tracks of the 3D Studio keyframer: keys over keyframe numbers, values
// between keys on Kochanek-Bartels (tension, continuity, bias) splines with easing.
//
// Frames are u32 in keys and float when evaluated. Values are converted while
// reading: vectors (x, y, z) become (x, z, y); rotation keys (angle, axis relative
// to the key before) become absolute quaternions. Each track owns its key array.
//
// Evaluation: one key gives its value everywhere; before the first key and at or
// after the last the last key's value holds (a hide track is 0 before its first
// key); between keys i and i + 1 the parameter u = (frame - F[i]) / (F[i+1] - F[i])
// is eased and fed to the Hermite form (vectors, floats), to a Bezier of slerps
// (rotations), or handed out as a blend weight (morphs).
#pragma once

#include <cstdint>
#include <cstdio>

#include "math/quaternion.h"
#include "math/vector.h"
#include "scene/named_list.h"

class MeshObject;
class SceneObject;

struct VectorKey {
    std::uint32_t frame = 0;
    Vector3 value{0.0f};
    Vector3 inTangent{0.0f};
    Vector3 outTangent{0.0f};
    float tension = 0, continuity = 0, bias = 0, easeTo = 0, easeFrom = 0;
};

struct RotationKey {
    std::uint32_t frame = 0;
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Quaternion outControl{0.0f};
    Quaternion inControl{0.0f};
    float tension = 0, continuity = 0, bias = 0, easeTo = 0, easeFrom = 0;
};

struct FloatKey {
    std::uint32_t frame = 0;
    float value = 0, inTangent = 0, outTangent = 0;
    float tension = 0, continuity = 0, bias = 0, easeTo = 0, easeFrom = 0;
};

struct HideKey {
    std::uint32_t frame = 0;
    int hidden = 0;
};

struct MorphKey {
    std::uint32_t frame = 0;
    MeshObject* target = nullptr;
    float easeTo = 0, easeFrom = 0;
};

// What a morph track yields: the mesh to blend from, the one to blend to, and the
// weight of the second.
struct MorphBlend {
    MeshObject* from = nullptr;
    MeshObject* to = nullptr;
    float weight = 0;
};

// Ease(u, a, b): u in [0, 1) with ease-from amount a and ease-to amount b; the
// amounts are scaled down to a sum of 1 when they add up to more.
float Ease(float u, float easeFrom, float easeTo);

// The shared shape of a track: a key array and its count. Read is called right
// after the track chunk's id; it reads the chunk length and leaves the stream at
// the chunk's end; 0 on success, 1 on a short or malformed chunk (a key count that
// the chunk cannot hold ends the read before anything is allocated).
template <typename Key>
class Track {
  public:
    Track() = default;
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;
    ~Track() { delete[] keys; }

    bool Empty() const { return count == 0; }
    // The key segment holding frame: i with F[i] <= frame < F[i+1], or -1 before
    // the first key, at or after the last, or with fewer than two keys.
    int Segment(float frame) const;

    std::uint32_t count = 0;
    Key* keys = nullptr;
};

class VectorTrack : public Track<VectorKey> {
  public:
    int Read(std::FILE* file);
    void Prepare();
    Vector3 Evaluate(float frame) const;  // (0, 0, 0) for an empty track
};

class RotationTrack : public Track<RotationKey> {
  public:
    int Read(std::FILE* file);
    void Prepare();
    Quaternion Evaluate(float frame) const;  // the identity for an empty track
};

class FloatTrack : public Track<FloatKey> {
  public:
    int Read(std::FILE* file);
    void Prepare();
    float Evaluate(float frame) const;  // 0 for an empty track
};

class HideTrack : public Track<HideKey> {
  public:
    int Read(std::FILE* file);
    void Prepare() {}
    int Evaluate(float frame) const;  // 0 (drawn) for an empty track
};

class MorphTrack : public Track<MorphKey> {
  public:
    // Each key names a mesh among objects (the scene's object list); a name
    // that is not a mesh fails the read.
    int Read(std::FILE* file, const NamedList<SceneObject>& objects);
    void Prepare() {}
    MorphBlend Evaluate(float frame) const;  // no meshes for an empty track
};
