// The things a Scene holds: materials, and the named scene objects (meshes, omni
// lights, cameras) with their virtual operations. Positions are in the renderer's
// space (left-handed, y up, row vectors); angles in degrees where a name says so.
//
// Ownership: a scene object owns its arrays; a face group owns its index array but
// not its material; a material owns the map-name buffers it allocated itself (a
// caller may point mapName at a buffer of its own, which the material never frees).
#pragma once

#include <cstdint>
#include <cstdio>

#include "math/matrix.h"
#include "math/vector.h"
#include "platform/d3d7.h"

class Scene;

// Kind() of the three object classes.
constexpr int kMeshKind = 1;
constexpr int kLightKind = 2;
constexpr int kCameraKind = 3;

class Material {
  public:
    explicit Material(Scene* scene);
    // A material with a copy of mapName (cut to 79 characters) as its first map.
    Material(const char* mapName, Scene* scene);
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
    ~Material();

    // SetTexture(0, the registry texture named exactly mapName); no texture when
    // there is no name or the registry holds no such texture.
    void Bind(IDirect3DDevice7* device) const;
    // The material's own 80-byte buffer for map slot 0 (mapName) or 1 (map2Name),
    // made empty on first use; the same buffer on every later call.
    char* MapNameBuffer(int slot);

    char* mapName = nullptr;   // texture map file name, or null
    char* map2Name = nullptr;  // second texture map file name, or null
    Scene* scene;

  private:
    char* ownedBuffers_[2] = {};
};

// Triangles of one mesh drawn with one material; three indices per triangle.
struct FaceGroup {
    Material* material = nullptr;  // not owned; null draws with stage 0 as it is
    std::uint16_t* indices = nullptr;
    int indexCount = 0;
    FaceGroup* next = nullptr;
    FaceGroup* previous = nullptr;
};

class SceneObject {
  public:
    explicit SceneObject(Scene* scene) : scene(scene) {}
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // Called once per SetDevice (and, for cameras, per SetProjection).
    virtual void Attach() = 0;
    // Draws the object through the scene's device and current camera.
    virtual void Render() = 0;
    // Reads the object's chunk; the stream is right after the chunk id. 0 on
    // success with the stream at the chunk's end, 1 on failure.
    virtual int Read(std::FILE* file) = 0;
    virtual int Kind() const = 0;
    virtual ~SceneObject() = default;

    Scene* scene;
};

class MeshObject : public SceneObject {
  public:
    explicit MeshObject(Scene* scene);
    ~MeshObject() override;

    void Attach() override {}
    void Render() override;
    int Read(std::FILE* file) override;
    int Kind() const override { return kMeshKind; }

    // Every face group draws with material from now on.
    void SetMaterial(Material* material);
    // Puts group at the front of faceGroups; the mesh owns it from then on.
    void AddFaceGroup(FaceGroup* group);

    std::uint32_t vertexCount = 0;
    D3DVERTEX* baseVertices = nullptr;  // the mesh in its own frame, about its pivot
    D3DVERTEX* vertices = nullptr;      // what is drawn, written by the keyframer
    FaceGroup* faceGroups = nullptr;    // head of the list, walked in draw order
    int hidden = 0;
    Matrix4 matrix;  // world matrix written by the keyframer

  private:
    int ReadPointArray(std::FILE* file);
    int ReadFaceArray(std::FILE* file);
    int ReadTexVerts(std::FILE* file);
    int ReadMeshMatrix(std::FILE* file);
};

class LightObject : public SceneObject {
  public:
    explicit LightObject(Scene* scene);

    // Takes the scene's glow size and the next light index.
    void Attach() override;
    // The glow billboard: an additive quad at position facing the current camera.
    void Render() override;
    int Read(std::FILE* file) override;
    int Kind() const override { return kLightKind; }

    Vector3 position;
    int index = 0;
    float glowSize = 15.0f;
};

class CameraObject : public SceneObject {
  public:
    explicit CameraObject(Scene* scene);

    // Copies the scene's nearZ, farZ and xScale.
    void Attach() override;
    void Render() override {}
    int Read(std::FILE* file) override;
    int Kind() const override { return kCameraKind; }

    // View = LookAtMatrix(position, target, roll); projection =
    // ProjectionMatrix(fov, nearZ, farZ, xScale).
    void SetTransforms(IDirect3DDevice7* device) const;

    float fov = 48.0f;  // vertical, degrees (a 50 mm lens until read)
    float roll = 0.0f;  // degrees
    Vector3 position;
    Vector3 target;
    float nearZ = 1.0f;
    float farZ = 10000.0f;
    float xScale = 0.75f;
};

// The field of view in degrees of a 3D Studio lens in millimetres: the stock
// lenses by table, any other 2400 / lens.
float LensToFov(float lensMm);
