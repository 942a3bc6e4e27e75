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

#include "display/draw_helpers.h"
#include "math/matrix.h"
#include "parts/lens_flare.h"
#include "parts/particles.h"
#include "parts/psycho_schedule.h"
#include "parts/psycho_state.h"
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

Scene scene;
ParticleSystem particles(2000, 0, nullptr);
ShadowCaster casters[test::kCasterCount];
LightObject* lights[3] = {};
LightObject* emitters[3] = {};
Vector3 lightHome[3] = {Vector3(0.0f), Vector3(0.0f), Vector3(0.0f)};
Vector3 centre(0.0f);
Material faddoMaterial(&scene);
char faddoMapName[80] = "data\\textures\\faddo.jpg";
char envirMapName[80] = "data\\textures\\envir.jpg";
float lastEmit = 0.0f;

D3DTLVERTEX pictureQuads[kPictureCount][4];
D3DTLVERTEX fadeQuad[4];
D3DLVERTEX ringQuad[4];
Matrix4 ringMatrices[kRingCount];

int pictureFlags[kPictureCount] = {};
int circlesFlag = 0;
int linesFlag = 0;
int titleFlag = 0;
int logoFlag = 0;
int fadeFlag = 0;
int ending = 0;
int sceneVisible = 1;
HudView hud{};
TitleView title{};
LogoView logo{};

MeshObject* FindMesh(const char* name) {
    SceneObject* object = scene.FindObject(name);
    if (object == nullptr || object->Kind() != kMeshKind)
        return nullptr;
    return static_cast<MeshObject*>(object);
}

LightObject* FindLight(const char* name) {
    SceneObject* object = scene.FindObject(name);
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
        pictureQuads[p][0] = D3DTLVERTEX(D3DVECTOR{r[0], r[1], 0.0f}, 0.5f, 0x00FFFFFF, 0, 0, 0);
        pictureQuads[p][1] = D3DTLVERTEX(D3DVECTOR{r[2], r[1], 0.0f}, 0.5f, 0x00FFFFFF, 0, 1, 0);
        pictureQuads[p][2] = D3DTLVERTEX(D3DVECTOR{r[0], r[3], 0.0f}, 0.5f, 0x00FFFFFF, 0, 0, 1);
        pictureQuads[p][3] = D3DTLVERTEX(D3DVECTOR{r[2], r[3], 0.0f}, 0.5f, 0x00FFFFFF, 0, 1, 1);
    }
    D3DVIEWPORT7 viewport = {0, 0, 640, 480, 0.0f, 1.0f};
    device->GetViewport(&viewport);
    const float w = static_cast<float>(viewport.dwWidth);
    const float h = static_cast<float>(viewport.dwHeight);
    BuildScreenQuad(fadeQuad, w, h, 0x00000000);
    const D3DCOLOR ring = 0x30FFFFFF;
    ringQuad[0] = D3DLVERTEX(D3DVECTOR{-11.0f, 11.0f, 3.0f}, ring, 0, 0.0f, 0.0f);
    ringQuad[1] = D3DLVERTEX(D3DVECTOR{11.0f, 11.0f, 3.0f}, ring, 0, 1.0f, 0.0f);
    ringQuad[2] = D3DLVERTEX(D3DVECTOR{-11.0f, -11.0f, 3.0f}, ring, 0, 0.0f, 1.0f);
    ringQuad[3] = D3DLVERTEX(D3DVECTOR{11.0f, -11.0f, 3.0f}, ring, 0, 1.0f, 1.0f);
    for (Matrix4& m : ringMatrices)
        m = IdentityMatrix();
}

// The scene owns the materials the part gives its objects, so a reload frees them.
Material* NewSceneMaterial(const char* texture) {
    Material* material = new Material(texture, &scene);
    scene.materials.Append(texture, material);
    return material;
}

void AssignMaterials() {
    for (const PlateMaterial& plate : kPlateMaterials) {
        Material* material = NewSceneMaterial(plate.texture);
        if (MeshObject* mesh = FindMesh(plate.object))
            mesh->SetMaterial(material);
    }
    if (MeshObject* faddo = FindMesh("FADDO"))
        faddo->SetMaterial(&faddoMaterial);
    Material* mar = NewSceneMaterial("data\\textures\\mar.jpg");
    for (int c = 0; c < test::kCasterCount; ++c) {
        char name[9];
        CasterName(c, name);
        if (MeshObject* mesh = FindMesh(name))
            mesh->SetMaterial(mar);
    }
}

void FindCentreAndLights() {
    centre = Vector3(0.0f);
    if (MeshObject* faddo = FindMesh("FADDO"); faddo != nullptr && faddo->vertexCount > 0) {
        Vector3 sum(0.0f);
        for (std::uint32_t i = 0; i < faddo->vertexCount; ++i) {
            const D3DVERTEX& v = faddo->baseVertices[i];
            sum = Add(sum, Vector3(v.x, v.y, v.z));
        }
        const float n = static_cast<float>(faddo->vertexCount);
        centre = Vector3(sum.x / n, sum.y / n, sum.z / n);
    }
    for (int l = 0; l < 3; ++l) {
        lights[l] = FindLight(kLightNames[l]);
        lightHome[l] = lights[l] != nullptr ? lights[l]->position : Vector3(0.0f);
        emitters[l] = FindLight(kEmitterNames[l]);
    }
}

void SetUpCasters() {
    for (int c = 0; c < test::kCasterCount; ++c) {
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
        SetUpShadowCaster(&casters[c], source);
    }
}

void UpdateSchedule(float t) {
    for (int p = 0; p < kPictureCount; ++p) {
        const PictureView picture = PictureAt(p, t);
        pictureFlags[p] = picture.shown;
        if (picture.shown)
            SetVertexAlpha(pictureQuads[p], 4, picture.alpha);
    }
    hud = HudAt(t);
    circlesFlag = hud.shown;
    linesFlag = hud.shown;
    const FadeView fade = FadeAt(t);
    fadeFlag = fade.shown;
    if (fade.past)
        sceneVisible = 0;
    if (fade.shown)
        SetVertexColor(fadeQuad, 4, FadeColour(fade.alpha));
    title = TitleAt(t);
    titleFlag = title.shown;
    logo = LogoAt(t);
    logoFlag = logo.shown;
    if (EndingAt(t)) {
        ending = 1;
        for (int k = 0; k < kRingCount; ++k)
            ringMatrices[k] = RingMatrix(k, t);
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
    faddoMaterial.mapName = faddoMapName;
    object->Render();
    faddoMaterial.mapName = envirMapName;
    if (object->Kind() == kMeshKind) {
        MeshObject* mesh = static_cast<MeshObject*>(object);
        if (mesh->vertices != nullptr)
            SphereMapUV(mesh->vertices, mesh->vertexCount, device);
    }
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    object->Render();
}

void RenderObjects(IDirect3DDevice7* device) {
    for (auto* entry = scene.objects.Head(); entry != nullptr; entry = entry->next) {
        if (IsPlate(entry->name)) {
            device->SetRenderState(D3DRENDERSTATE_WRAP0, 0);
            device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
            device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
            device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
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
            DrawShadowVolume(casters[c].volumeCounts[l], casters[c].volumes[l], device);
    }
    ShadeShadows(device);
}

// Without a camera the states are set all the same, so that the overlays after
// them draw as they always do.
void RenderFlaresAndParticles(IDirect3DDevice7* device, const CameraObject* camera,
                              const Matrix4& billboard) {
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    if (camera != nullptr) {
        const Vector3 focus =
            Add(camera->position, Scale(0.3f, Subtract(camera->target, camera->position)));
        for (LightObject* light : lights) {
            if (light != nullptr)
                DrawLensFlare(light->position, focus, billboard, device);
        }
    }
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_USEW);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    if (camera != nullptr)
        particles.Draw(billboard, device);
}

void RenderOverlays(IDirect3DDevice7* device) {
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    for (int p = 0; p < kPictureCount; ++p) {
        if (!pictureFlags[p])
            continue;
        device->SetTexture(0, FindTexture(PictureTexture(p)));
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, pictureQuads[p], 4, 0);
    }
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    if (fadeFlag)
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, fadeQuad, 4, 0);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    if (titleFlag)
        DrawOverlay(title.x, title.y, 321.0f, 125.0f, title.alpha,
                    FindTexture("data\\textures\\quorvel.jpg"), device, 0);
    if (logoFlag)
        DrawOverlay(450.0f, 120.0f, logo.size, logo.size, logo.alpha,
                    FindTexture("data\\textures\\3.jpg"), device, 0);
    if (circlesFlag) {
        IDirectDrawSurface7* circle = FindTexture("data\\textures\\circle.jpg");
        for (int i = 0; i < kCircleCount; ++i)
            DrawOverlay(hud.circleX[i], hud.circleY[i], hud.circleSize[i], hud.circleSize[i],
                        hud.alpha, circle, device, 0);
    }
    if (linesFlag) {
        IDirectDrawSurface7* line = FindTexture("data\\textures\\line.jpg");
        for (int i = 0; i < 3; ++i)
            DrawOverlay(hud.lineX[i], hud.lineY[i], 200.0f, 80.0f, hud.alpha, line, device, 0);
        for (int i = 3; i < kLineCount; ++i)
            DrawOverlay(hud.lineX[i], hud.lineY[i], 80.0f, 200.0f, hud.alpha, line, device, 1);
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
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_WRAP0, 0);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetTexture(0, FindTexture("data\\textures\\nopee1.jpg"));
    for (int k = 0; k < kRingCount; ++k) {
        SetWorld(device, ringMatrices[k]);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, ringQuad, 4, 0);
    }
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_USEW);
}

}  // namespace

int LoadPart(IDirect3DDevice7* device) {
    for (const char* path : kTextures)
        LoadTexture(path, device, 0x38);
    BuildTemplates(device);
    const bool loaded = scene.Load(kScenePath) == 0;
    particles.Configure(10, Vector3(0.1f, -0.2f, -0.1f), FindTexture("data\\textures\\part.jpg"));
    scene.SetGlowSize(2.0f);
    scene.SetFlags(0x402);
    scene.SetProjection(1.0f, 1000.0f, 0.75f);
    scene.SetDevice(device);
    scene.SetGlowTexture("data\\textures\\light2.jpg");
    RequireCamera(&scene, kScenePath, loaded, "Camera02");
    AssignMaterials();
    FindCentreAndLights();
    SetUpCasters();
    return 0;
}

int UpdatePart(IDirect3DDevice7* device, FrameInfo* frame) {
    const float t = frame->PartTime;
    device->LightEnable(0, FALSE);
    scene.Animate(t * kKeyframesPerSecond);
    const Matrix4 orbit = LightOrbit(centre, t);
    for (int l = 0; l < 3; ++l) {
        if (lights[l] != nullptr)
            lights[l]->position = TransformPoint(lightHome[l], orbit);
    }
    if (EmitDue(t, lastEmit)) {
        for (LightObject* emitter : emitters) {
            if (emitter != nullptr)
                particles.Emit(t, emitter->position);
        }
        lastEmit = t;
    }
    particles.Advance(t);
    for (int c = kFirstCastingCaster; c <= kLastCastingCaster; ++c) {
        for (int l = 0; l < 3; ++l) {
            if (lights[l] != nullptr)
                PrepareShadowVolume(&casters[c], l, lights[l]->position);
            else
                casters[c].volumeCounts[l] = 0;
        }
    }
    UpdateSchedule(t);
    return 0;
}

int RenderPart(IDirect3DDevice7* device) {
    const CameraObject* camera = scene.camera;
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
    if (sceneVisible) {
        if (camera != nullptr) {
            RenderObjects(device);
            RenderShadows(device);
        }
        RenderFlaresAndParticles(device, camera, billboard);
        RenderOverlays(device);
    }
    if (ending)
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

PartFlags Flags() {
    PartFlags flags{};
    for (int p = 0; p < kPictureCount; ++p)
        flags.pictures[p] = pictureFlags[p];
    flags.circles = circlesFlag;
    flags.lines = linesFlag;
    flags.title = titleFlag;
    flags.logo = logoFlag;
    flags.fade = fadeFlag;
    flags.ending = ending;
    flags.sceneVisible = sceneVisible;
    flags.lastEmit = lastEmit;
    return flags;
}

const ParticleSystem& Particles() {
    return particles;
}

const ShadowCaster& Caster(int i) {
    return casters[i];
}

const Scene& PartScene() {
    return scene;
}

std::uint32_t FadeVertexColour() {
    return fadeQuad[0].color;
}

std::uint32_t PictureVertexColour(int picture) {
    return pictureQuads[picture][0].color;
}

void ResetRunState() {
    lastEmit = 0.0f;
    sceneVisible = 1;
    ending = 0;
    particles.activeCount = 0;
    particles.nextIndex = 0;
}

}  // namespace test

}  // namespace psycho
