// One 3D Studio scene in memory: meshes, omni lights and cameras (file order, which
// is draw order), materials, and the keyframe nodes that animate them.
//
// Life: constructed empty; configured and loaded before the show runs (SetProjection,
// SetFlags, Load, SetGlowSize, SetDevice, SetGlowTexture, SetCamera, in the order
// each show part gives); then every frame Animate(frame) and Render(). The scene owns
// everything in its three lists; it releases materials, objects, then nodes.
// Names compare without regard to letter case.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/d3d7.h"
#include "scene/keyframe_nodes.h"
#include "scene/named_list.h"
#include "scene/scene_objects.h"

// Scene flag bits.
constexpr int kSceneTransformOnCpu = 0x0002;  // the keyframer moves vertices itself
constexpr int kSceneReadMaterials = 0x0800;   // MAT_ENTRY chunks are read by Load
constexpr int kSceneDefaultFlags = 0x0406;

class Scene {
  public:
    Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    // Reads a .3ds file given by its show name; 0 when the whole file was read, 1
    // when it cannot be opened or holds bad data. Whatever the scene held before
    // is released first; what was read before a failure stays.
    int Load(const char* path);
    // The same from an open binary stream positioned at the file's first byte; the
    // stream stays open.
    int Load(std::FILE* file);
    // Releases every material, object and node; the settings stay.
    void Release();

    void SetFlags(int newFlags) { flags = newFlags; }
    void SetGlowSize(float size) { glowSize = size; }
    // Stores the values, then re-attaches every camera.
    void SetProjection(float newNearZ, float newFarZ, float newXScale);
    // Stores the device, then attaches every object in list order.
    void SetDevice(IDirect3DDevice7* newDevice);
    // The registry texture named exactly path, or none.
    void SetGlowTexture(const char* path);
    // 0 when no object has the name; the object's kind when it is not a camera;
    // else the camera becomes current and the result is non-zero.
    int SetCamera(const char* name);

    SceneObject* FindObject(const char* name) const { return objects.Find(name); }
    Material* FindMaterial(const char* name) const { return materials.Find(name); }
    KeyframeNode* FindNode(const char* name) const { return nodes.Find(name); }
    std::uint32_t FirstFrame() const { return firstFrame; }
    std::uint32_t LastFrame() const { return lastFrame; }

    // Update(frame) on every node in list order, then Apply() on every node.
    void Animate(float frame);
    // The current camera's transforms, then BeginScene, every object's Render() in
    // list order, EndScene. Without a device or a current camera nothing is drawn.
    void Render();
    void AnimateAndRender(float frame) {
        Animate(frame);
        Render();
    }
    // LightEnable(i, FALSE) for every light index handed out.
    void DisableLights();

    int lightCount = 0;
    float xScale = 0.75f;
    float farZ = 10000.0f;
    float nearZ = 1.0f;
    float glowSize = 0.0f;
    std::uint32_t version = 0;
    int flags = kSceneDefaultFlags;
    IDirect3DDevice7* device = nullptr;
    NamedList<KeyframeNode> nodes;
    NamedList<SceneObject> objects;
    NamedList<Material> materials;
    std::uint32_t firstFrame = 0;
    std::uint32_t lastFrame = 0;
    CameraObject* camera = nullptr;
    IDirectDrawSurface7* glowTexture = nullptr;
};

// SetCamera for a part that has no view without the camera: true once it is
// current. A scene that loaded whole (Load gave 0) but holds no such camera says
// so once; a missing or damaged file has said so already.
bool RequireCamera(Scene* scene, const char* scenePath, bool loaded, const char* name);
