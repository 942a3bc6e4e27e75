#include "scene/scene.h"

#include "platform/report.h"
#include "textures/texture_registry.h"

Scene::~Scene() {
    Release();
}

void Scene::Release() {
    // Materials first: face groups only point at them and never look through them
    // while being freed.
    materials.DeleteAll();
    objects.DeleteAll();
    nodes.DeleteAll();
    camera = nullptr;
    lightCount = 0;
    version = 0;
    firstFrame = 0;
    lastFrame = 0;
}

void Scene::SetProjection(float newNearZ, float newFarZ, float newXScale) {
    nearZ = newNearZ;
    farZ = newFarZ;
    xScale = newXScale;
    for (auto* entry = objects.Head(); entry != nullptr; entry = entry->next) {
        if (entry->item->Kind() == kCameraKind)
            entry->item->Attach();
    }
}

void Scene::SetDevice(IDirect3DDevice7* newDevice) {
    device = newDevice;
    for (auto* entry = objects.Head(); entry != nullptr; entry = entry->next) {
        entry->item->Attach();
    }
}

void Scene::SetGlowTexture(const char* path) {
    glowTexture = FindTexture(path);
}

int Scene::SetCamera(const char* name) {
    SceneObject* object = FindObject(name);
    if (object == nullptr)
        return 0;
    if (object->Kind() != kCameraKind)
        return object->Kind();
    camera = static_cast<CameraObject*>(object);
    return kCameraKind;
}

void Scene::Animate(float frame) {
    for (auto* entry = nodes.Head(); entry != nullptr; entry = entry->next) {
        entry->item->Update(frame);
    }
    for (auto* entry = nodes.Head(); entry != nullptr; entry = entry->next) {
        entry->item->Apply();
    }
}

void Scene::Render() {
    // No camera (a missing camera name, a scene that failed to load): there is no
    // view to draw through, so nothing is drawn rather than an undefined one.
    if (device == nullptr || camera == nullptr)
        return;
    camera->SetTransforms(device);
    device->BeginScene();
    for (auto* entry = objects.Head(); entry != nullptr; entry = entry->next) {
        entry->item->Render();
    }
    device->EndScene();
}

void Scene::DisableLights() {
    if (device == nullptr)
        return;
    for (int i = 0; i < lightCount; ++i)
        device->LightEnable(static_cast<DWORD>(i), FALSE);
}

bool RequireCamera(Scene* scene, const char* scenePath, bool loaded, const char* name) {
    if (scene->SetCamera(name) == kCameraKind)
        return true;
    if (loaded)
        platform::Report(platform::FileSubject(scenePath),
                         "no camera \"%s\"; the scene is not drawn", name);
    return false;
}
