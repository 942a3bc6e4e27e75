#include "scene/keyframe_tracks.h"

#include "scene/chunk_reader.h"
#include "scene/named_list.h"
#include "scene/scene_objects.h"

namespace {

// The spline floats a key carries, one per set bit 0 to 4 of its flags word.
struct KeySpline {
    float tension = 0, continuity = 0, bias = 0, easeTo = 0, easeFrom = 0;
};

// Bytes of a key before its value: u32 frame and u16 spline flags.
constexpr long kKeyHeaderSize = 6;

KeySpline ReadKeySpline(std::FILE* file) {
    const std::uint16_t flags = ReadU16(file);
    KeySpline spline;
    float* fields[5] = {&spline.tension, &spline.continuity, &spline.bias, &spline.easeTo,
                        &spline.easeFrom};
    for (int bit = 0; bit < 5; ++bit) {
        if ((flags & (1u << bit)) != 0)
            *fields[bit] = ReadFloat(file);
    }
    return spline;
}

template <typename Key>
void SetSpline(Key* key, const KeySpline& spline) {
    key->tension = spline.tension;
    key->continuity = spline.continuity;
    key->bias = spline.bias;
    key->easeTo = spline.easeTo;
    key->easeFrom = spline.easeFrom;
}

// A track chunk: u16 flags, 8 unused bytes, u32 key count, then the keys, each
// handed to readKey(file, key) after its frame has been read. minValueSize is the
// least a key's value takes, so that a key count the chunk cannot hold is refused
// before the keys are allocated.
template <typename Key, typename ReadKey>
int ReadTrack(std::FILE* file, Track<Key>* track, long minValueSize, ReadKey readKey) {
    ChunkSpan span;
    if (BeginChunk(file, &span))
        return 1;
    ReadU16(file);
    ReadU32(file);
    ReadU32(file);
    const std::uint32_t count = ReadU32(file);
    if (std::feof(file))
        return ReadFailure("the file ends inside a track header");
    if (count >
        static_cast<unsigned long>(BytesLeft(file, span)) / (kKeyHeaderSize + minValueSize)) {
        return ReadFailure("a track's key count is more than its chunk holds");
    }
    delete[] track->keys;
    track->keys = new Key[count > 0 ? count : 1]();
    track->count = count;
    for (std::uint32_t i = 0; i < count; ++i) {
        track->keys[i].frame = ReadU32(file);
        if (readKey(file, &track->keys[i]) != 0)
            return 1;
        if (std::feof(file))
            return ReadFailure("the file ends inside a track's keys");
    }
    // A well-formed track ends exactly here; a shorter one is followed to its end.
    return EndChunk(file, span);
}

Vector3 ReadSwappedVector(std::FILE* file) {
    const float x = ReadFloat(file), y = ReadFloat(file), z = ReadFloat(file);
    return Vector3(x, z, y);
}

// Hermite basis at u.
struct Hermite {
    float h1, h2, h3, h4;
    explicit Hermite(float u) {
        const float u2 = u * u;
        const float u3 = u2 * u;
        h1 = 2 * u3 - 3 * u2 + 1;
        h2 = -2 * u3 + 3 * u2;
        h3 = u3 - 2 * u2 + u;
        h4 = u3 - u2;
    }
    float Blend(float p0, float out0, float p1, float in1) const {
        return h1 * p0 + h3 * out0 + h2 * p1 + h4 * in1;
    }
};

// Kochanek-Bartels tangents of inner key i, for one component.
void InnerTangents(float previous, float value, float next, float previousFrame, float frame,
                   float nextFrame, float tension, float continuity, float bias, float* in,
                   float* out) {
    const float g1 = (value - previous) * (1 + bias);
    const float g2 = (next - value) * (1 - bias);
    const float g3 = (g2 - g1) * 0.5f;
    const float half = (nextFrame - previousFrame) * 0.5f;
    *in = (g1 + g3 * (1 + continuity)) * (1 - tension) * ((frame - previousFrame) / half);
    *out = (g1 + g3 * (1 - continuity)) * (1 - tension) * ((nextFrame - frame) / half);
}

float F(std::uint32_t frame) {
    return static_cast<float>(frame);
}

}  // namespace

float Ease(float u, float easeFrom, float easeTo) {
    float a = easeFrom;
    float b = easeTo;
    const float s = a + b;
    if (s == 0.0f)
        return u;
    if (s > 1.0f) {
        a = a / s;
        b = b / s;
    }
    const float k = 1.0f / (2.0f - a - b);
    if (u < a)
        return u * u * (k / a);
    if (u < 1.0f - b)
        return k * (2.0f * u - a);
    const float w = 1.0f - u;
    return 1.0f - w * w * (k / b);
}

template <typename Key>
int Track<Key>::Segment(float frame) const {
    if (count < 2)
        return -1;
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        if (F(keys[i].frame) <= frame && frame < F(keys[i + 1].frame))
            return static_cast<int>(i);
    }
    return -1;
}

template class Track<VectorKey>;
template class Track<RotationKey>;
template class Track<FloatKey>;
template class Track<HideKey>;
template class Track<MorphKey>;

// ---------------------------------------------------------------- vectors

int VectorTrack::Read(std::FILE* file) {
    return ReadTrack(file, this, 12, [](std::FILE* f, VectorKey* key) {
        SetSpline(key, ReadKeySpline(f));
        key->value = ReadSwappedVector(f);
        return 0;
    });
}

void VectorTrack::Prepare() {
    // The end keys keep zero tangents, so a track starts and ends at rest.
    for (std::uint32_t i = 1; i + 1 < count; ++i) {
        VectorKey& k = keys[i];
        const VectorKey& p = keys[i - 1];
        const VectorKey& n = keys[i + 1];
        const float fp = F(p.frame), fc = F(k.frame), fn = F(n.frame);
        InnerTangents(p.value.x, k.value.x, n.value.x, fp, fc, fn, k.tension, k.continuity, k.bias,
                      &k.inTangent.x, &k.outTangent.x);
        InnerTangents(p.value.y, k.value.y, n.value.y, fp, fc, fn, k.tension, k.continuity, k.bias,
                      &k.inTangent.y, &k.outTangent.y);
        InnerTangents(p.value.z, k.value.z, n.value.z, fp, fc, fn, k.tension, k.continuity, k.bias,
                      &k.inTangent.z, &k.outTangent.z);
    }
}

Vector3 VectorTrack::Evaluate(float frame) const {
    if (count == 0)
        return Vector3(0.0f);
    const int i = Segment(frame);
    if (i < 0)
        return keys[count - 1].value;
    const VectorKey& a = keys[i];
    const VectorKey& b = keys[i + 1];
    const float u = Ease((frame - F(a.frame)) / (F(b.frame) - F(a.frame)), a.easeFrom, a.easeTo);
    const Hermite h(u);
    return Vector3(h.Blend(a.value.x, a.outTangent.x, b.value.x, b.inTangent.x),
                   h.Blend(a.value.y, a.outTangent.y, b.value.y, b.inTangent.y),
                   h.Blend(a.value.z, a.outTangent.z, b.value.z, b.inTangent.z));
}

// ---------------------------------------------------------------- floats

int FloatTrack::Read(std::FILE* file) {
    return ReadTrack(file, this, 4, [](std::FILE* f, FloatKey* key) {
        SetSpline(key, ReadKeySpline(f));
        key->value = ReadFloat(f);
        return 0;
    });
}

void FloatTrack::Prepare() {
    for (std::uint32_t i = 1; i + 1 < count; ++i) {
        FloatKey& k = keys[i];
        InnerTangents(keys[i - 1].value, k.value, keys[i + 1].value, F(keys[i - 1].frame),
                      F(k.frame), F(keys[i + 1].frame), k.tension, k.continuity, k.bias,
                      &k.inTangent, &k.outTangent);
    }
}

float FloatTrack::Evaluate(float frame) const {
    if (count == 0)
        return 0.0f;
    const int i = Segment(frame);
    if (i < 0)
        return keys[count - 1].value;
    const FloatKey& a = keys[i];
    const FloatKey& b = keys[i + 1];
    const float u = Ease((frame - F(a.frame)) / (F(b.frame) - F(a.frame)), a.easeFrom, a.easeTo);
    return Hermite(u).Blend(a.value, a.outTangent, b.value, b.inTangent);
}

// ---------------------------------------------------------------- rotations

int RotationTrack::Read(std::FILE* file) {
    // Keys in the file turn relative to the key before; they are chained into
    // absolute rotations here.
    Quaternion previous(1.0f, 0.0f, 0.0f, 0.0f);
    return ReadTrack(file, this, 16, [&previous](std::FILE* f, RotationKey* key) {
        SetSpline(key, ReadKeySpline(f));
        const float angle = ReadFloat(f);
        const float ax = ReadFloat(f), ay = ReadFloat(f), az = ReadFloat(f);
        key->rotation = Multiply(previous, FromAxisAngle(ax, az, ay, angle));
        previous = key->rotation;
        return 0;
    });
}

void RotationTrack::Prepare() {
    if (count < 2)
        return;
    // Each key on the same side of the sphere as its predecessor: the short arc.
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        if (Dot(keys[i].rotation, keys[i + 1].rotation) < 0.0f) {
            keys[i + 1].rotation = Negate(keys[i + 1].rotation);
        }
    }
    const Quaternion zero(0.0f);
    RotationKey& first = keys[0];
    RotationKey& last = keys[count - 1];
    first.outControl = Slerp(first.rotation, keys[1].rotation,
                             (1 - first.tension) * (1 + first.continuity * first.bias) / 3);
    first.inControl = zero;
    last.inControl = Slerp(last.rotation, keys[count - 2].rotation,
                           (1 - last.tension) * (1 - last.continuity * last.bias) / 3);
    last.outControl = zero;
    for (std::uint32_t i = 1; i + 1 < count; ++i) {
        RotationKey& k = keys[i];
        const Quaternion& qp = keys[i - 1].rotation;
        const Quaternion& qc = k.rotation;
        const Quaternion& qn = keys[i + 1].rotation;
        const Quaternion g1 = Slerp(qc, qp, -(1 + k.bias) / 3);
        const Quaternion g2 = Slerp(qc, qn, (1 - k.bias) / 3);
        k.outControl = Slerp(qc, Slerp(g1, g2, (1 - k.continuity) / 2), 1 - k.tension);
        k.inControl = Slerp(qc, Slerp(g1, g2, (1 + k.continuity) / 2), k.tension - 1);
    }
}

Quaternion RotationTrack::Evaluate(float frame) const {
    if (count == 0)
        return Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    const int i = Segment(frame);
    if (i < 0)
        return keys[count - 1].rotation;
    const RotationKey& a = keys[i];
    const RotationKey& b = keys[i + 1];
    const float u = Ease((frame - F(a.frame)) / (F(b.frame) - F(a.frame)), a.easeFrom, b.easeTo);
    // A cubic Bezier on the sphere: de Casteljau with slerps.
    Quaternion s1 = Slerp(a.rotation, a.outControl, u);
    Quaternion s2 = Slerp(a.outControl, b.inControl, u);
    const Quaternion s3 = Slerp(b.inControl, b.rotation, u);
    s1 = Slerp(s1, s2, u);
    s2 = Slerp(s2, s3, u);
    return Slerp(s1, s2, u);
}

// ---------------------------------------------------------------- hide

int HideTrack::Read(std::FILE* file) {
    // Keys carry no value; they switch the object off and on, starting with off.
    int hidden = 1;
    return ReadTrack(file, this, 0, [&hidden](std::FILE* f, HideKey* key) {
        ReadKeySpline(f);
        key->hidden = hidden;
        hidden = 1 - hidden;
        return 0;
    });
}

int HideTrack::Evaluate(float frame) const {
    if (count == 0 || frame < F(keys[0].frame))
        return 0;
    const int i = Segment(frame);
    return i < 0 ? keys[count - 1].hidden : keys[i].hidden;
}

// ---------------------------------------------------------------- morph

int MorphTrack::Read(std::FILE* file, const NamedList<SceneObject>& objects) {
    return ReadTrack(file, this, 1, [&objects](std::FILE* f, MorphKey* key) {
        const KeySpline spline = ReadKeySpline(f);
        key->easeTo = spline.easeTo;
        key->easeFrom = spline.easeFrom;
        char name[kNameSize];
        ReadString(f, name, sizeof(name));
        SceneObject* target = objects.Find(name);
        // Only a mesh can be blended into; any other name fails the read.
        if (target == nullptr || target->Kind() != kMeshKind)
            return ReadFailure("a morph key names no mesh of the scene");
        key->target = static_cast<MeshObject*>(target);
        return 0;
    });
}

MorphBlend MorphTrack::Evaluate(float frame) const {
    if (count == 0)
        return MorphBlend{};
    const int i = Segment(frame);
    if (i < 0) {
        MeshObject* mesh = count == 1 ? keys[0].target : keys[count - 1].target;
        return MorphBlend{mesh, mesh, 0.0f};
    }
    const MorphKey& a = keys[i];
    const MorphKey& b = keys[i + 1];
    const float u = Ease((frame - F(a.frame)) / (F(b.frame) - F(a.frame)), a.easeFrom, a.easeTo);
    return MorphBlend{a.target, b.target, u};
}
