// Keyframer nodes: one per animated mesh, camera, camera target or omni light of a
// scene, each with the tracks that move it. Scene::Animate runs Update(frame) on
// every node in list order, then Apply() on every node.
//
// An object node's matrix is scale x rotation x translation (row vectors), the
// scale holding the reciprocal of the track's value, times the parent's matrix.
// A camera, target or light node's matrix is the translation to its evaluated
// position, so that children of such a node follow it.
// Missing tracks give rest values: position (0, 0, 0), the identity rotation,
// scale (1, 1, 1); a camera without FOV or roll track keeps those it has.
#pragma once

#include <cstdint>
#include <cstdio>

#include "math/matrix.h"
#include "math/vector.h"
#include "scene/keyframe_tracks.h"
#include "scene/named_list.h"

class Scene;
class MeshObject;
class CameraObject;
class LightObject;

constexpr std::uint16_t kNoParentId = 0xFFFF;

class KeyframeNode {
  public:
    explicit KeyframeNode(Scene* scene);
    KeyframeNode(const KeyframeNode&) = delete;
    KeyframeNode& operator=(const KeyframeNode&) = delete;

    // Evaluates the node's tracks at frame.
    virtual void Update(float frame) = 0;
    // Writes the evaluated state where Update did not already.
    virtual void Apply() = 0;
    // Reads the node chunk (stream right after its id) and appends the node to the
    // scene's node list; 0, or 1 on a short or malformed chunk. On failure the node
    // is not listed and the caller deletes it.
    virtual int Read(std::FILE* file) = 0;
    virtual ~KeyframeNode() = default;

    Scene* scene;
    // From NODE_ID; without one, the node's position in the node list (the
    // numbering that parent ids of files without node ids refer to).
    std::uint16_t id = 0;
    std::uint16_t parentId = kNoParentId;
    KeyframeNode* parent = nullptr;
    Matrix4 matrix;
    char name[kNameSize] = {};

  protected:
    // Reads the chunk, handing every sub-chunk id to ReadSubChunk; shared framing.
    int ReadNode(std::FILE* file);
    // One sub-chunk, stream right after its id; the default handles NODE_HDR and
    // NODE_ID and skips anything else. 0 or 1.
    virtual int ReadSubChunk(std::FILE* file, std::uint16_t chunkId);
    // A position through the parent's matrix when there is a parent.
    Vector3 ThroughParent(const Vector3& position) const;
};

class ObjectNode : public KeyframeNode {
  public:
    explicit ObjectNode(Scene* scene) : KeyframeNode(scene) {}
    ~ObjectNode() override;

    void Update(float frame) override;
    void Apply() override;
    int Read(std::FILE* file) override;

    MeshObject* object = nullptr;
    HideTrack* hideTrack = nullptr;
    MorphTrack* morphTrack = nullptr;
    RotationTrack* rotationTrack = nullptr;
    VectorTrack* positionTrack = nullptr;
    VectorTrack* scaleTrack = nullptr;
    int hidden = 0;
    int morphed = 0;
    int dummy = 0;
    Vector3 pivot{0.0f};

  protected:
    int ReadSubChunk(std::FILE* file, std::uint16_t chunkId) override;
};

class CameraNode : public KeyframeNode {
  public:
    explicit CameraNode(Scene* scene) : KeyframeNode(scene) {}
    ~CameraNode() override;

    void Update(float frame) override;
    void Apply() override {}
    int Read(std::FILE* file) override;

    CameraObject* camera = nullptr;
    VectorTrack* positionTrack = nullptr;
    FloatTrack* rollTrack = nullptr;
    FloatTrack* fovTrack = nullptr;

  protected:
    int ReadSubChunk(std::FILE* file, std::uint16_t chunkId) override;
};

class TargetNode : public KeyframeNode {
  public:
    explicit TargetNode(Scene* scene) : KeyframeNode(scene) {}
    ~TargetNode() override;

    void Update(float frame) override;
    void Apply() override {}
    int Read(std::FILE* file) override;

    CameraObject* camera = nullptr;  // the camera whose target this node moves
    VectorTrack* positionTrack = nullptr;

  protected:
    int ReadSubChunk(std::FILE* file, std::uint16_t chunkId) override;
};

class LightNode : public KeyframeNode {
  public:
    explicit LightNode(Scene* scene) : KeyframeNode(scene) {}
    ~LightNode() override;

    void Update(float frame) override;
    void Apply() override {}
    int Read(std::FILE* file) override;

    LightObject* light = nullptr;
    VectorTrack* positionTrack = nullptr;

  protected:
    int ReadSubChunk(std::FILE* file, std::uint16_t chunkId) override;
};

// For every node with a parent id, parent = the last node in list order whose id
// equals it (none when no node has it).
void LinkNodes(Scene* scene);
