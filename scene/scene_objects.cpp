#include "scene/scene_objects.h"

#include "math/matrix.h"
#include "scene/named_list.h"
#include "scene/scene.h"
#include "textures/texture_registry.h"

// ---------------------------------------------------------------- Material

Material::Material(Scene* scene) : scene(scene) {}

Material::Material(const char* name, Scene* scene) : scene(scene) {
    mapName = MapNameBuffer(0);
    CopyName(mapName, name);
}

Material::~Material() {
    delete[] ownedBuffers_[0];
    delete[] ownedBuffers_[1];
}

char* Material::MapNameBuffer(int slot) {
    char*& buffer = ownedBuffers_[slot == 0 ? 0 : 1];
    if (buffer == nullptr)
        buffer = new char[kNameSize]();
    return buffer;
}

void Material::Bind(IDirect3DDevice7* device) const {
    device->SetTexture(0, mapName != nullptr ? FindTexture(mapName) : nullptr);
}

// ---------------------------------------------------------------- MeshObject

MeshObject::MeshObject(Scene* scene) : SceneObject(scene), matrix(IdentityMatrix()) {}

MeshObject::~MeshObject() {
    delete[] baseVertices;
    delete[] vertices;
    while (faceGroups != nullptr) {
        FaceGroup* next = faceGroups->next;
        delete[] faceGroups->indices;
        delete faceGroups;
        faceGroups = next;
    }
}

void MeshObject::SetMaterial(Material* material) {
    for (FaceGroup* group = faceGroups; group != nullptr; group = group->next) {
        group->material = material;
    }
}

void MeshObject::AddFaceGroup(FaceGroup* group) {
    group->previous = nullptr;
    group->next = faceGroups;
    if (faceGroups != nullptr)
        faceGroups->previous = group;
    faceGroups = group;
}

void MeshObject::Render() {
    IDirect3DDevice7* device = scene->device;
    if (hidden != 0 || device == nullptr)
        return;
    // With the CPU transform the keyframer has already put the vertices in world space.
    D3DMATRIX world =
        ToD3DMatrix((scene->flags & kSceneTransformOnCpu) != 0 ? IdentityMatrix() : matrix);
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    for (FaceGroup* group = faceGroups; group != nullptr; group = group->next) {
        if (group->material != nullptr)
            group->material->Bind(device);
        if (vertices == nullptr || group->indexCount <= 0)
            continue;
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, vertices, vertexCount,
                                     group->indices, static_cast<DWORD>(group->indexCount), 0);
    }
}

// ---------------------------------------------------------------- LightObject

LightObject::LightObject(Scene* scene) : SceneObject(scene), position(0.0f) {}

void LightObject::Attach() {
    glowSize = scene->glowSize;
    index = scene->lightCount++;
}

void LightObject::Render() {
    IDirect3DDevice7* device = scene->device;
    const CameraObject* camera = scene->camera;
    // The billboard faces the current camera; without one there is nothing to face.
    if (device == nullptr || camera == nullptr)
        return;
    D3DMATRIX world =
        ToD3DMatrix(Multiply(OrientationMatrix(camera->position, camera->target, camera->roll),
                             TranslationMatrix(position)));
    const float s = glowSize;
    const D3DVECTOR normal{0.0f, 0.0f, 1.0f};
    D3DVERTEX quad[4] = {
        D3DVERTEX(D3DVECTOR{-s, -s, 0.0f}, normal, 0.0f, 1.0f),
        D3DVERTEX(D3DVECTOR{-s, s, 0.0f}, normal, 0.0f, 0.0f),
        D3DVERTEX(D3DVECTOR{s, -s, 0.0f}, normal, 1.0f, 1.0f),
        D3DVERTEX(D3DVECTOR{s, s, 0.0f}, normal, 1.0f, 0.0f),
    };
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetTexture(0, scene->glowTexture);
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    DWORD lighting = TRUE;
    device->GetRenderState(D3DRENDERSTATE_LIGHTING, &lighting);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_VERTEX, quad, 4, 0);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, lighting);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
}

// ---------------------------------------------------------------- CameraObject

CameraObject::CameraObject(Scene* scene) : SceneObject(scene), position(0.0f), target(0.0f) {}

void CameraObject::Attach() {
    nearZ = scene->nearZ;
    farZ = scene->farZ;
    xScale = scene->xScale;
}

void CameraObject::SetTransforms(IDirect3DDevice7* device) const {
    D3DMATRIX view = ToD3DMatrix(LookAtMatrix(position, target, roll));
    D3DMATRIX projection = ToD3DMatrix(ProjectionMatrix(fov, nearZ, farZ, xScale));
    device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
}

float LensToFov(float lensMm) {
    // The stock lenses of 3D Studio's camera panel, with the angles it shows for them.
    struct StockLens {
        float lens, fov;
    };
    static constexpr StockLens kStockLenses[] = {
        {15.0f, 115.0f}, {20.0f, 94.28571f}, {24.0f, 84.0f},  {28.0f, 76.36364f}, {35.0f, 63.0f},
        {50.0f, 48.0f},  {85.0f, 28.0f},     {135.0f, 18.0f}, {200.0f, 12.0f},
    };
    for (const StockLens& stock : kStockLenses) {
        if (lensMm == stock.lens)
            return stock.fov;
    }
    return 15.0f / lensMm * 160.0f;
}
