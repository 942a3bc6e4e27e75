// Psycho scene: the 3D Studio scene "data\scenes\psycho.3ds" through "Camera02",
// with translucent plates, "FADDO" drawn textured and then with an added
// environment map, stencil shadows of Object02 to Object07 from three lights that
// orbit FADDO, lens flares on those lights, particles from three emitter lights
// and a schedule of 2D overlays, fades and the ending's spinning rings.
//
// State: built by LoadPart (again on every display rebuild); UpdatePart rewrites
// the flags and values of the frame; two things last: lastEmit and sceneVisible,
// which the fade-out clears for good. Objects, lights, emitters or the camera the
// scene lacks are absent: no shadow, flare or spray for them, no scene without
// the camera.
#include <cstring>
#include <type_traits>

#include "display/draw_helpers.h"
#include "math/matrix.h"
#include "parts/carried_state.h"
#include "parts/lens_flare.h"
#include "parts/particles.h"
#include "parts/psycho_internal.h"
#include "parts/psycho_schedule.h"
#include "parts/shadow_volumes.h"
#include "parts/show_parts.h"
#include "scene/scene.h"
#include "textures/texture_registry.h"

namespace psycho {

namespace {

constexpr const char* kScenePath = "data\\scenes\\psycho.3ds";
constexpr const char* kTextures[] = {
    "data\\textures\\part.jpg",   "data\\textures\\light2.jpg",  "data\\textures\\envir.jpg",
    "data\\textures\\mar.jpg",    "data\\textures\\faddo.jpg",   "data\\textures\\oxel.jpg",
    "data\\textures\\drumo.jpg",  "data\\textures\\pelo.jpg",    "data\\textures\\tarvin.jpg",
    "data\\textures\\nopee1.jpg", "data\\lens\\lens05.jpg",      "data\\lens\\lens01.jpg",
    "data\\lens\\lens02.jpg",     "data\\lens\\lens03.jpg",      "data\\lens\\lens04.jpg",
    "data\\textures\\circle.jpg", "data\\textures\\quorvel.jpg", "data\\textures\\3.jpg",
    "data\\textures\\line.jpg",   "data\\gfx\\drumo.jpg",        "data\\gfx\\oxel.jpg",
    "data\\gfx\\vub.jpg",         "data\\gfx\\pelo.jpg",
};

constexpr const char* kLightNames[3] = {"Light01", "Light02", "Light03"};
constexpr const char* kEmitterNames[3] = {"Emiter01", "Emiter02", "Emiter03"};
// Casters 1 to 6 (Object02 to Object07) cast; Object01 and Object08 receive.
constexpr int kFirstCastingCaster = 1;
constexpr int kLastCastingCaster = 6;

struct PlateMaterial {
    const char* object;
    const char* texture;
};
constexpr PlateMaterial kPlateMaterials[4] = {
    {"Plate02", "data\\textures\\oxel.jpg"},
    {"Plate01", "data\\textures\\drumo.jpg"},
    {"Plate03", "data\\textures\\pelo.jpg"},
    {"Plate04", "data\\textures\\tarvin.jpg"},
};

PartState State;

MeshObject* FindMesh(const char* name) {
    SceneObject* object = State.scene.FindObject(name);
    if (object == nullptr || object->Kind() != kMeshKind)
        return nullptr;
    return static_cast<MeshObject*>(object);
}

LightObject* FindLight(const char* name) {
    SceneObject* object = State.scene.FindObject(name);
    if (object == nullptr || object->Kind() != kLightKind)
        return nullptr;
    return static_cast<LightObject*>(object);
}

// "Object00" with its last character replaced by 1 to 8.
void CasterName(int caster, char name[9]) {
    std::memcpy(name, "Object00", 9);
    name[7] = static_cast<char>('1' + caster);
}

void BuildTemplates(IDirect3DDevice7* device) {
    for (int p = 0; p < kPictureCount; ++p) {
        float r[4];
        PictureRect(p, r);
        State.pictureQuads[p][0] =
            D3DTLVERTEX(D3DVECTOR{r[0], r[1], 0.0f}, 0.5f, 0x00FFFFFF, 0, 0, 0);
        State.pictureQuads[p][1] =
            D3DTLVERTEX(D3DVECTOR{r[2], r[1], 0.0f}, 0.5f, 0x00FFFFFF, 0, 1, 0);
        State.pictureQuads[p][2] =
            D3DTLVERTEX(D3DVECTOR{r[0], r[3], 0.0f}, 0.5f, 0x00FFFFFF, 0, 0, 1);
        State.pictureQuads[p][3] =
            D3DTLVERTEX(D3DVECTOR{r[2], r[3], 0.0f}, 0.5f, 0x00FFFFFF, 0, 1, 1);
    }
    D3DVIEWPORT7 viewport = {0, 0, 640, 480, 0.0f, 1.0f};
    device->GetViewport(&viewport);
    const float w = static_cast<float>(viewport.dwWidth);
    const float h = static_cast<float>(viewport.dwHeight);
    BuildScreenQuad(State.fadeQuad, w, h, 0x00000000);
    const D3DCOLOR ring = 0x30FFFFFF;
    State.ringQuad[0] = D3DLVERTEX(D3DVECTOR{-11.0f, 11.0f, 3.0f}, ring, 0, 0.0f, 0.0f);
    State.ringQuad[1] = D3DLVERTEX(D3DVECTOR{11.0f, 11.0f, 3.0f}, ring, 0, 1.0f, 0.0f);
    State.ringQuad[2] = D3DLVERTEX(D3DVECTOR{-11.0f, -11.0f, 3.0f}, ring, 0, 0.0f, 1.0f);
    State.ringQuad[3] = D3DLVERTEX(D3DVECTOR{11.0f, -11.0f, 3.0f}, ring, 0, 1.0f, 1.0f);
    for (Matrix4& m : State.ringMatrices)
        m = IdentityMatrix();
}

// The scene owns the materials the part gives its objects, so a reload frees them.
Material* NewSceneMaterial(const char* texture) {
    Material* material = new Material(texture, &State.scene);
    State.scene.materials.Append(texture, material);
    return material;
}

void AssignMaterials() {
    for (const PlateMaterial& plate : kPlateMaterials) {
        Material* material = NewSceneMaterial(plate.texture);
        if (MeshObject* mesh = FindMesh(plate.object))
            mesh->SetMaterial(material);
    }
    if (MeshObject* faddo = FindMesh("FADDO"))
        faddo->SetMaterial(&State.faddoMaterial);
    Material* mar = NewSceneMaterial("data\\textures\\mar.jpg");
    for (int c = 0; c < kCasterCount; ++c) {
        char name[9];
        CasterName(c, name);
        if (MeshObject* mesh = FindMesh(name))
            mesh->SetMaterial(mar);
    }
}

void FindCentreAndLights() {
    State.centre = Vector3(0.0f);
    if (MeshObject* faddo = FindMesh("FADDO"); faddo != nullptr && faddo->vertexCount > 0) {
        Vector3 sum(0.0f);
        for (std::uint32_t i = 0; i < faddo->vertexCount; ++i) {
            const D3DVERTEX& v = faddo->baseVertices[i];
            sum = Add(sum, Vector3(v.x, v.y, v.z));
        }
        const float n = static_cast<float>(faddo->vertexCount);
        State.centre = Vector3(sum.x / n, sum.y / n, sum.z / n);
    }
    for (int l = 0; l < 3; ++l) {
        State.lights[l] = FindLight(kLightNames[l]);
        State.lightHome[l] = State.lights[l] != nullptr ? State.lights[l]->position : Vector3(0.0f);
        State.emitters[l] = FindLight(kEmitterNames[l]);
    }
}

void SetUpCasters() {
    for (int c = 0; c < kCasterCount; ++c) {
        char name[9];
        CasterName(c, name);
        O3DMesh source;
        MeshObject* mesh = FindMesh(name);
        if (mesh != nullptr && mesh->vertices != nullptr && mesh->faceGroups != nullptr) {
            source.vertices = mesh->vertices;
            source.vertexCount = mesh->vertexCount;
            source.indices = mesh->faceGroups->indices;
            source.indexCount = static_cast<std::uint16_t>(mesh->faceGroups->indexCount);
        }
        SetUpShadowCaster(&State.casters[c], source);
    }
}

void UpdateSchedule(float t) {
    for (int p = 0; p < kPictureCount; ++p) {
        const PictureView picture = PictureAt(p, t);
        State.pictureFlags[p] = picture.shown;
        if (picture.shown)
            SetVertexAlpha(State.pictureQuads[p], 4, picture.alpha);
    }
    State.hud = HudAt(t);
    State.circlesFlag = State.hud.shown;
    State.linesFlag = State.hud.shown;
    const FadeView fade = FadeAt(t);
    State.fadeFlag = fade.shown;
    if (fade.past)
        State.sceneVisible = 0;
    if (fade.shown)
        SetVertexColor(State.fadeQuad, 4, FadeColour(fade.alpha));
    State.title = TitleAt(t);
    State.titleFlag = State.title.shown;
    State.logo = LogoAt(t);
    State.logoFlag = State.logo.shown;
    if (EndingAt(t)) {
        State.ending = 1;
        for (int k = 0; k < kRingCount; ++k)
            State.ringMatrices[k] = RingMatrix(k, t);
    }
}

void SetWorld(IDirect3DDevice7* device, const Matrix4& m) {
    D3DMATRIX world = ToD3DMatrix(m);
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
}

bool IsPlate(const char* name) {
    static const char kPlate[] = "plate";
    for (int i = 0; i < 5; ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kPlate[i])
            return false;
    }
    return true;
}

void RenderFaddo(IDirect3DDevice7* device, SceneObject* object) {
    device->SetRenderState(D3DRENDERSTATE_WRAP0, D3DWRAP_U | D3DWRAP_V);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    State.faddoMaterial.mapName = State.faddoMapName;
    object->Render();
    State.faddoMaterial.mapName = State.envirMapName;
    if (object->Kind() == kMeshKind) {
        MeshObject* mesh = static_cast<MeshObject*>(object);
        if (mesh->vertices != nullptr)
            SphereMapUV(mesh->vertices, mesh->vertexCount, device);
    }
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendAddOpaque);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    object->Render();
}

void RenderObjects(IDirect3DDevice7* device) {
    for (auto* entry = State.scene.objects.Head(); entry != nullptr; entry = entry->next) {
        if (IsPlate(entry->name)) {
            device->SetRenderState(D3DRENDERSTATE_WRAP0, 0);
            device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
            SetBlend(device, kBlendAddOpaque);
            device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
            device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
            entry->item->Render();
        } else if (SameName(entry->name, "FADDO")) {
            RenderFaddo(device, entry->item);
        } else {
            device->SetRenderState(D3DRENDERSTATE_WRAP0, 0);
            device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
            device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
            device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
            entry->item->Render();
        }
    }
}

void RenderShadows(IDirect3DDevice7* device) {
    for (int c = kFirstCastingCaster; c <= kLastCastingCaster; ++c) {
        for (int l = 0; l < 3; ++l)
            DrawShadowVolume(State.casters[c].volumeCounts[l], State.casters[c].volumes[l], device);
    }
    ShadeShadows(device);
}

// Without a camera the states are set all the same, so that the overlays after
// them draw as they always do.
void RenderFlaresAndParticles(IDirect3DDevice7* device, const CameraObject* camera,
                              const Matrix4& billboard) {
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendAddOpaque);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    if (camera != nullptr) {
        const Vector3 focus =
            Add(camera->position, Scale(0.3f, Subtract(camera->target, camera->position)));
        for (LightObject* light : State.lights) {
            if (light != nullptr)
                DrawLensFlare(light->position, focus, billboard, device);
        }
    }
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_USEW);
    SetBlend(device, kBlendAdd);
    if (camera != nullptr)
        State.particles.Draw(billboard, device);
}

void RenderOverlays(IDirect3DDevice7* device) {
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    for (int p = 0; p < kPictureCount; ++p) {
        if (!State.pictureFlags[p])
            continue;
        device->SetTexture(0, FindTexture(PictureTexture(p)));
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.pictureQuads[p], 4, 0);
    }
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendOver);
    if (State.fadeFlag)
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.fadeQuad, 4, 0);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    SetBlend(device, kBlendAdd);
    if (State.titleFlag)
        DrawOverlay(State.title.x, State.title.y, 321.0f, 125.0f, State.title.alpha,
                    FindTexture("data\\textures\\quorvel.jpg"), device, 0);
    if (State.logoFlag)
        DrawOverlay(450.0f, 120.0f, State.logo.size, State.logo.size, State.logo.alpha,
                    FindTexture("data\\textures\\3.jpg"), device, 0);
    if (State.circlesFlag) {
        IDirectDrawSurface7* circle = FindTexture("data\\textures\\circle.jpg");
        for (int i = 0; i < kCircleCount; ++i)
            DrawOverlay(State.hud.circleX[i], State.hud.circleY[i], State.hud.circleSize[i],
                        State.hud.circleSize[i], State.hud.alpha, circle, device, 0);
    }
    if (State.linesFlag) {
        IDirectDrawSurface7* line = FindTexture("data\\textures\\line.jpg");
        for (int i = 0; i < 3; ++i)
            DrawOverlay(State.hud.lineX[i], State.hud.lineY[i], 200.0f, 80.0f, State.hud.alpha,
                        line, device, 0);
        for (int i = 3; i < kLineCount; ++i)
            DrawOverlay(State.hud.lineX[i], State.hud.lineY[i], 80.0f, 200.0f, State.hud.alpha,
                        line, device, 1);
    }
    device->SetTexture(0, nullptr);
}

void RenderRings(IDirect3DDevice7* device) {
    D3DMATRIX view =
        ToD3DMatrix(LookAtMatrix(Vector3(0.0f, 0.0f, -10.0f), Vector3(0.0f, 0.0f, 20.0f), 0.0f));
    device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    D3DMATRIX projection = ToD3DMatrix(ProjectionMatrix(45.0f, 0.5f, 1000.0f, 0.7f));
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    SetBlend(device, kBlendAdd);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_WRAP0, 0);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetTexture(0, FindTexture("data\\textures\\nopee1.jpg"));
    for (int k = 0; k < kRingCount; ++k) {
        SetWorld(device, State.ringMatrices[k]);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, State.ringQuad, 4, 0);
    }
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_USEW);
}

}  // namespace

int LoadPart(IDirect3DDevice7* device) {
    for (const char* path : kTextures)
        LoadTexture(path, device, kTextureFlags);
    BuildTemplates(device);
    const bool loaded = State.scene.Load(kScenePath) == 0;
    State.particles.Configure(10, Vector3(0.1f, -0.2f, -0.1f),
                              FindTexture("data\\textures\\part.jpg"));
    State.scene.SetGlowSize(2.0f);
    State.scene.SetFlags(0x402);
    State.scene.SetProjection(1.0f, 1000.0f, 0.75f);
    State.scene.SetDevice(device);
    State.scene.SetGlowTexture("data\\textures\\light2.jpg");
    RequireCamera(&State.scene, kScenePath, loaded, "Camera02");
    AssignMaterials();
    FindCentreAndLights();
    SetUpCasters();
    return 0;
}

namespace {

// The lights' home positions through the orbit about the centre of "FADDO".
void OrbitLights(float t) {
    const Matrix4 orbit = LightOrbit(State.centre, t);
    for (int l = 0; l < 3; ++l) {
        if (State.lights[l] != nullptr)
            State.lights[l]->position = TransformPoint(State.lightHome[l], orbit);
    }
}

void SprayParticles(float t) {
    if (EmitDue(t, State.lastEmit)) {
        for (LightObject* emitter : State.emitters) {
            if (emitter != nullptr)
                State.particles.Emit(t, emitter->position);
        }
        State.lastEmit = t;
    }
    State.particles.Advance(t);
}

// Each casting object's volume away from each light; none for a missing light.
void PrepareShadows() {
    for (int c = kFirstCastingCaster; c <= kLastCastingCaster; ++c) {
        for (int l = 0; l < 3; ++l) {
            if (State.lights[l] != nullptr)
                PrepareShadowVolume(&State.casters[c], l, State.lights[l]->position);
            else
                State.casters[c].volumeCounts[l] = 0;
        }
    }
}

}  // namespace

int UpdatePart(IDirect3DDevice7* device, FrameInfo* frame) {
    const float t = frame->PartTime;
    device->LightEnable(0, FALSE);
    State.scene.Animate(t * kKeyframesPerSecond);
    OrbitLights(t);
    SprayParticles(t);
    PrepareShadows();
    UpdateSchedule(t);
    return 0;
}

int RenderPart(IDirect3DDevice7* device) {
    const CameraObject* camera = State.scene.camera;
    Matrix4 billboard = IdentityMatrix();
    if (camera != nullptr)
        billboard = OrientationMatrix(camera->position, camera->target, camera->roll);
    device->SetTexture(0, FindTexture("data\\textures\\mar.jpg"));
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    SetStageFilters(device);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_USEW);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x00000000,
                  1.0f, 0);
    if (camera != nullptr)
        camera->SetTransforms(device);
    device->BeginScene();
    if (State.sceneVisible) {
        if (camera != nullptr) {
            RenderObjects(device);
            RenderShadows(device);
        }
        RenderFlaresAndParticles(device, camera, billboard);
        RenderOverlays(device);
    }
    if (State.ending)
        RenderRings(device);
    device->EndScene();
    return 0;
}

int ReleasePart(IDirect3DDevice7* device) {
    // Everything the part builds lives until the program ends.
    (void)device;
    return 0;
}

namespace test {

const PartState& State() {
    return psycho::State;
}

void ResetRunState() {
    psycho::State.lastEmit = 0.0f;
    psycho::State.sceneVisible = 1;
    psycho::State.ending = 0;
    psycho::State.particles.activeCount = 0;
    psycho::State.particles.nextIndex = 0;
}

}  // namespace test

// Copied aside and back as bytes by the show's checkpoints, though the scene
// (and the particle system) are classes: they are named here as the members
// restored that way on purpose. The scene's
// objects keep no time of their own (each update poses them from the part
// time), so the bytes of its lists, which name the same objects from load to
// release, are all there is to keep of it.

void AddCarriedState(CarriedBlocks* blocks) {
    blocks->push_back({&State, sizeof State});
    // The particles live in the system's own array.
    if (State.particles.particles != nullptr)
        blocks->push_back({State.particles.particles, State.particles.capacity * sizeof(Particle)});
}

}  // namespace psycho
