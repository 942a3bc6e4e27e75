#include "scene/keyframe_nodes.h"

#include <algorithm>

#include "math/matrix.h"
#include "math/quaternion.h"
#include "scene/chunk_reader.h"
#include "scene/scene.h"

namespace {

constexpr std::uint16_t kNodeHdr = 0xB010;
constexpr std::uint16_t kInstanceName = 0xB011;
constexpr std::uint16_t kPivot = 0xB013;
constexpr std::uint16_t kPosTrackTag = 0xB020;
constexpr std::uint16_t kRotTrackTag = 0xB021;
constexpr std::uint16_t kSclTrackTag = 0xB022;
constexpr std::uint16_t kFovTrackTag = 0xB023;
constexpr std::uint16_t kRollTrackTag = 0xB024;
constexpr std::uint16_t kMorphTrackTag = 0xB026;
constexpr std::uint16_t kHideTrackTag = 0xB029;
constexpr std::uint16_t kNodeId = 0xB030;

int Skip(std::FILE* file) {
    ChunkSpan span;
    if (BeginChunk(file, &span))
        return 1;
    return EndChunk(file, span);
}

// Reads a track chunk into a new track, prepares it and puts it in slot (a second
// track of the same kind replaces the first).
template <typename T, typename ReadIt>
int ReadTrackInto(T** slot, ReadIt readIt) {
    T* track = new T;
    if (readIt(track) != 0) {
        delete track;
        return 1;
    }
    track->Prepare();
    delete *slot;
    *slot = track;
    return 0;
}

template <typename T>
int ReadTrackInto(T** slot, std::FILE* file) {
    return ReadTrackInto(slot, [file](T* track) { return track->Read(file); });
}

// The object named name when it is of kind, else null.
template <typename T>
T* FindOfKind(const Scene* scene, const char* name, int kind) {
    SceneObject* object = scene->FindObject(name);
    return object != nullptr && object->Kind() == kind ? static_cast<T*>(object) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- KeyframeNode

KeyframeNode::KeyframeNode(Scene* scene) : scene(scene), matrix(IdentityMatrix()) {}

int KeyframeNode::ReadNode(std::FILE* file) {
    ChunkSpan span;
    if (BeginChunk(file, &span))
        return 1;
    id = static_cast<std::uint16_t>(scene->nodes.Count());
    while (MoreInChunk(file, span)) {
        const std::uint16_t chunkId = ReadU16(file);
        if (CheckSubChunk(file, span))
            return 1;
        if (ReadSubChunk(file, chunkId))
            return 1;
    }
    return EndChunk(file, span);
}

int KeyframeNode::ReadSubChunk(std::FILE* file, std::uint16_t chunkId) {
    ChunkSpan span;
    switch (chunkId) {
        case kNodeHdr:
            if (BeginChunk(file, &span))
                return 1;
            ReadString(file, name, sizeof(name));
            ReadU16(file);
            ReadU16(file);
            parentId = ReadU16(file);
            return EndChunk(file, span);
        case kNodeId:
            if (BeginChunk(file, &span))
                return 1;
            id = ReadU16(file);
            return EndChunk(file, span);
        default:
            return Skip(file);
    }
}

Vector3 KeyframeNode::ThroughParent(const Vector3& position) const {
    return parent != nullptr ? TransformPoint(position, parent->matrix) : position;
}

void LinkNodes(Scene* scene) {
    for (auto* child = scene->nodes.Head(); child != nullptr; child = child->next) {
        KeyframeNode* node = child->item;
        node->parent = nullptr;
        if (node->parentId == kNoParentId)
            continue;
        for (auto* other = scene->nodes.Head(); other != nullptr; other = other->next) {
            if (other->item->id == node->parentId)
                node->parent = other->item;
        }
    }
}

// ---------------------------------------------------------------- ObjectNode

ObjectNode::~ObjectNode() {
    delete hideTrack;
    delete morphTrack;
    delete rotationTrack;
    delete positionTrack;
    delete scaleTrack;
}

int ObjectNode::ReadSubChunk(std::FILE* file, std::uint16_t chunkId) {
    ChunkSpan span;
    switch (chunkId) {
        case kInstanceName:
            if (BeginChunk(file, &span))
                return 1;
            ReadString(file, name, sizeof(name));
            dummy = 1;
            return EndChunk(file, span);
        case kPivot: {
            if (BeginChunk(file, &span))
                return 1;
            const float x = ReadFloat(file), y = ReadFloat(file), z = ReadFloat(file);
            pivot = Vector3(x, z, y);
            return EndChunk(file, span);
        }
        case kPosTrackTag:
            return ReadTrackInto(&positionTrack, file);
        case kRotTrackTag:
            return ReadTrackInto(&rotationTrack, file);
        case kSclTrackTag:
            return ReadTrackInto(&scaleTrack, file);
        case kHideTrackTag:
            return ReadTrackInto(&hideTrack, file);
        case kMorphTrackTag:
            return ReadTrackInto(&morphTrack, [file, this](MorphTrack* track) {
                return track->Read(file, scene->objects);
            });
        default:
            return KeyframeNode::ReadSubChunk(file, chunkId);
    }
}

int ObjectNode::Read(std::FILE* file) {
    if (ReadNode(file))
        return 1;
    if (dummy == 0) {
        object = FindOfKind<MeshObject>(scene, name, kMeshKind);
        // The mesh is kept about its pivot, which the node's matrix then places.
        if (object != nullptr) {
            const Matrix4 toPivot = TranslationMatrix(Negate(pivot));
            for (std::uint32_t i = 0; i < object->vertexCount; ++i) {
                object->baseVertices[i] = TransformVertex(object->baseVertices[i], toPivot);
            }
        }
    }
    scene->nodes.Append(name, this);
    return 0;
}

void ObjectNode::Update(float frame) {
    const Vector3 scale =
        scaleTrack != nullptr && !scaleTrack->Empty() ? scaleTrack->Evaluate(frame) : Vector3(1.0f);
    const Quaternion rotation = rotationTrack != nullptr ? rotationTrack->Evaluate(frame)
                                                         : Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    const Vector3 position =
        positionTrack != nullptr ? positionTrack->Evaluate(frame) : Vector3(0.0f);
    matrix = Multiply(Multiply(ReciprocalScalingMatrix(scale), ToMatrix(rotation)),
                      TranslationMatrix(position));
    morphed = 0;
    if (morphTrack != nullptr && !morphTrack->Empty() && dummy == 0 && object != nullptr) {
        const MorphBlend blend = morphTrack->Evaluate(frame);
        // Targets smaller than the mesh are not blended past their ends; the rest of
        // the mesh stays as loaded.
        const std::uint32_t n =
            std::min({object->vertexCount, blend.from->vertexCount, blend.to->vertexCount});
        for (std::uint32_t i = 0; i < object->vertexCount; ++i) {
            D3DVERTEX v = i < n ? LerpVertex(blend.from->baseVertices[i], blend.to->baseVertices[i],
                                             blend.weight)
                                : object->baseVertices[i];
            v.tu = object->baseVertices[i].tu;
            v.tv = object->baseVertices[i].tv;
            object->vertices[i] = v;
        }
        morphed = 1;
    }
    if (hideTrack != nullptr && dummy == 0) {
        hidden = hideTrack->Evaluate(frame);
        if (object != nullptr)
            object->hidden = hidden;
    }
    if (parent != nullptr)
        matrix = Multiply(matrix, parent->matrix);
}

void ObjectNode::Apply() {
    if (hidden != 0 || dummy != 0 || object == nullptr)
        return;
    object->matrix = matrix;
    if ((scene->flags & kSceneTransformOnCpu) != 0) {
        const D3DVERTEX* source = morphed != 0 ? object->vertices : object->baseVertices;
        for (std::uint32_t i = 0; i < object->vertexCount; ++i) {
            object->vertices[i] = TransformVertex(source[i], matrix);
        }
    } else if (morphed == 0) {
        std::copy(object->baseVertices, object->baseVertices + object->vertexCount,
                  object->vertices);
    }
}

// ---------------------------------------------------------------- CameraNode

CameraNode::~CameraNode() {
    delete positionTrack;
    delete rollTrack;
    delete fovTrack;
}

int CameraNode::ReadSubChunk(std::FILE* file, std::uint16_t chunkId) {
    switch (chunkId) {
        case kPosTrackTag:
            return ReadTrackInto(&positionTrack, file);
        case kRollTrackTag:
            return ReadTrackInto(&rollTrack, file);
        case kFovTrackTag:
            return ReadTrackInto(&fovTrack, file);
        default:
            return KeyframeNode::ReadSubChunk(file, chunkId);
    }
}

int CameraNode::Read(std::FILE* file) {
    if (ReadNode(file))
        return 1;
    camera = FindOfKind<CameraObject>(scene, name, kCameraKind);
    scene->nodes.Append(name, this);
    return 0;
}

void CameraNode::Update(float frame) {
    Vector3 position = camera != nullptr ? camera->position : Vector3(0.0f);
    if (positionTrack != nullptr && !positionTrack->Empty()) {
        position = ThroughParent(positionTrack->Evaluate(frame));
    }
    matrix = TranslationMatrix(position);
    if (camera == nullptr)
        return;
    camera->position = position;
    if (fovTrack != nullptr && !fovTrack->Empty())
        camera->fov = fovTrack->Evaluate(frame);
    if (rollTrack != nullptr && !rollTrack->Empty())
        camera->roll = rollTrack->Evaluate(frame);
}

// ---------------------------------------------------------------- TargetNode

TargetNode::~TargetNode() {
    delete positionTrack;
}

int TargetNode::ReadSubChunk(std::FILE* file, std::uint16_t chunkId) {
    if (chunkId == kPosTrackTag)
        return ReadTrackInto(&positionTrack, file);
    return KeyframeNode::ReadSubChunk(file, chunkId);
}

int TargetNode::Read(std::FILE* file) {
    if (ReadNode(file))
        return 1;
    // A target node carries the name of the camera it aims.
    camera = FindOfKind<CameraObject>(scene, name, kCameraKind);
    scene->nodes.Append(name, this);
    return 0;
}

void TargetNode::Update(float frame) {
    Vector3 target = camera != nullptr ? camera->target : Vector3(0.0f);
    if (positionTrack != nullptr && !positionTrack->Empty()) {
        target = ThroughParent(positionTrack->Evaluate(frame));
    }
    matrix = TranslationMatrix(target);
    if (camera != nullptr)
        camera->target = target;
}

// ---------------------------------------------------------------- LightNode

LightNode::~LightNode() {
    delete positionTrack;
}

int LightNode::ReadSubChunk(std::FILE* file, std::uint16_t chunkId) {
    if (chunkId == kPosTrackTag)
        return ReadTrackInto(&positionTrack, file);
    return KeyframeNode::ReadSubChunk(file, chunkId);
}

int LightNode::Read(std::FILE* file) {
    if (ReadNode(file))
        return 1;
    light = FindOfKind<LightObject>(scene, name, kLightKind);
    scene->nodes.Append(name, this);
    return 0;
}

void LightNode::Update(float frame) {
    Vector3 position = light != nullptr ? light->position : Vector3(0.0f);
    if (positionTrack != nullptr && !positionTrack->Empty()) {
        position = ThroughParent(positionTrack->Evaluate(frame));
    }
    matrix = TranslationMatrix(position);
    if (light != nullptr)
        light->position = position;
}
