// Tentacles, the seventh part (210 to 245 s of the show).
//
// A bundle of 22 textured tentacles, tapering tubes bent along cubic Bezier
// curves from one root, writhes and slowly tumbles in front of the storm of 300
// quads that the tunnel flight began. Every frame the scene is also drawn into a
// 256 x 256 texture over the previous such picture, and that texture lies over
// the screen, so everything leaves fading trails. Sync ids 0 to 4 pump the
// bundle, stretch the trail picture across or up and down, kick the tumbling and
// release sparks. From 31 s a growing disc with stencil value 5 is cut out of the
// picture; the finale draws inside it in the same frames.
//
// State (zero at program start, the event times -50) is written by LoadPart and
// UpdatePart and read by RenderPart; the event times, the tumble offset and the
// trail parity carry over from frame to frame. The two trail textures and their
// depth buffers are the part's own and live from LoadPart to ReleasePart.
#include <cmath>
#include <type_traits>

#include "display/draw_helpers.h"
#include "math/random.h"
#include "parts/carried_state.h"
#include "parts/show_parts.h"
#include "parts/storm.h"
#include "parts/tentacles_internal.h"
#include "textures/texture_registry.h"

namespace tentacles {

namespace {

constexpr const char* kTentacleTexture = "data\\textures\\tent.jpg";
constexpr const char* kStormTexture = "data\\textures\\toonel.jpg";
constexpr const char* kSparkTexture = "data\\textures\\part.jpg";
constexpr const char* kCaption1Texture = "data\\texts\\napis_11.jpg";
constexpr const char* kCaption2Texture = "data\\texts\\napis_7.jpg";
constexpr const char* kOverlayTexture = "data\\textures\\fg_Tentacle.jpg";
constexpr const char* kOverlayAlpha = "data\\textures\\fg_Tentacle_alpha.bmp";

constexpr D3DCOLOR kOffscreenTrailColour = 0xB0FFFFFF;
constexpr float kIrisStep = 0.06346647f;

// B3 of tentacles 0 to 9: 30-degree steps from 30 to 330 degrees without 180.
constexpr float kEndAngles[10] = {0.5215039f, 1.0461495f, 1.570795f, 2.092299f, 2.6169446f,
                                  3.663094f,  4.1877394f, 4.712385f, 5.233889f, 5.7585344f};

const D3DVIEWPORT7 kOffscreenViewport = {0, 0, kTrailSize, kTrailSize, 0.0f, 1.0f};

PartState State;

D3DTLVERTEX ScreenVertex(float x, float y, D3DCOLOR colour, float tu, float tv) {
    return D3DTLVERTEX(D3DVECTOR{x, y, 0.5f}, 0.5f, colour, 0, tu, tv);
}

void PlaceScreenTrailQuad(float x0, float x1, float y0, float y1) {
    const D3DCOLOR colour = State.screenTrailQuad[0].color;
    State.screenTrailQuad[0] = ScreenVertex(x0, y0, colour, 0.0f, 0.0f);
    State.screenTrailQuad[1] = ScreenVertex(x1, y0, colour, 1.0f, 0.0f);
    State.screenTrailQuad[2] = ScreenVertex(x0, y1, colour, 0.0f, 1.0f);
    State.screenTrailQuad[3] = ScreenVertex(x1, y1, colour, 1.0f, 1.0f);
}

void BuildScreenQuads() {
    PlaceScreenTrailQuad(0.0f, 640.0f, 0.0f, 480.0f);
    State.offscreenTrailQuad[0] = ScreenVertex(0.0f, 256.0f, kOffscreenTrailColour, 0.0f, 1.0f);
    State.offscreenTrailQuad[1] = ScreenVertex(0.0f, 0.0f, kOffscreenTrailColour, 0.0f, 0.0f);
    State.offscreenTrailQuad[2] = ScreenVertex(256.0f, 256.0f, kOffscreenTrailColour, 1.0f, 1.0f);
    State.offscreenTrailQuad[3] = ScreenVertex(256.0f, 0.0f, kOffscreenTrailColour, 1.0f, 0.0f);
    State.overlayQuad[0] = ScreenVertex(0.0f, 480.0f, 0xFFFFFFFF, 0.0f, 1.0f);
    State.overlayQuad[1] = ScreenVertex(0.0f, 0.0f, 0xFFFFFFFF, 0.0f, 0.0f);
    State.overlayQuad[2] = ScreenVertex(640.0f, 480.0f, 0xFFFFFFFF, 1.0f, 1.0f);
    State.overlayQuad[3] = ScreenVertex(640.0f, 0.0f, 0xFFFFFFFF, 1.0f, 0.0f);
    for (D3DTLVERTEX& v : State.irisFan)
        v = ScreenVertex(0.0f, 0.0f, 0, 0.0f, 0.0f);
    State.sparkQuad[0] = D3DLVERTEX(D3DVECTOR{-0.2f, 0.2f, 0.0f}, 0xFFFFFFFF, 0, 0.0f, 0.0f);
    State.sparkQuad[1] = D3DLVERTEX(D3DVECTOR{0.2f, 0.2f, 0.0f}, 0xFFFFFFFF, 0, 1.0f, 0.0f);
    State.sparkQuad[2] = D3DLVERTEX(D3DVECTOR{-0.2f, -0.2f, 0.0f}, 0xFFFFFFFF, 0, 0.0f, 1.0f);
    State.sparkQuad[3] = D3DLVERTEX(D3DVECTOR{0.2f, -0.2f, 0.0f}, 0xFFFFFFFF, 0, 1.0f, 1.0f);
}

void ReleaseTrail() {
    for (int i = 0; i < 2; ++i) {
        if (State.trailTextures[i] != nullptr) {
            State.trailTextures[i]->Release();
            State.trailTextures[i] = nullptr;
        }
        if (State.trailDepths[i] != nullptr) {
            State.trailDepths[i]->Release();
            State.trailDepths[i] = nullptr;
        }
    }
    State.trailReady = 0;
}

// Two 256 x 256 render-target textures, each with a depth buffer of the screen's
// depth format. trailReady tells whether all four exist and are joined: the
// off-screen pass must never fall back on whatever target the device keeps, which
// is the screen.
void CreateTrail(IDirect3DDevice7* device) {
    ReleaseTrail();
    IDirectDrawSurface7* screen = nullptr;
    if (FAILED(device->GetRenderTarget(&screen)) || screen == nullptr)
        return;
    DDSURFACEDESC2 screenDesc;
    InitSurfaceDesc(&screenDesc);
    screen->GetSurfaceDesc(&screenDesc);
    IDirectDraw7* directDraw = nullptr;
    screen->GetDDInterface(reinterpret_cast<void**>(&directDraw));
    if (directDraw == nullptr) {
        screen->Release();
        return;
    }

    bool ready = true;
    for (IDirectDrawSurface7*& texture : State.trailTextures) {
        DDSURFACEDESC2 desc;
        InitSurfaceDesc(&desc);
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
        desc.dwWidth = kTrailSize;
        desc.dwHeight = kTrailSize;
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE;
        if (FAILED(directDraw->CreateSurface(&desc, &texture, nullptr)) || texture == nullptr) {
            texture = nullptr;
            ready = false;
        }
    }

    DDSCAPS2 depthCaps = {DDSCAPS_ZBUFFER, 0, 0, 0};
    IDirectDrawSurface7* screenDepth = nullptr;
    if (FAILED(screen->GetAttachedSurface(&depthCaps, &screenDepth)) || screenDepth == nullptr) {
        ready = false;
    } else {
        DDSURFACEDESC2 depthDesc;
        InitSurfaceDesc(&depthDesc);
        screenDepth->GetSurfaceDesc(&depthDesc);
        for (int i = 0; i < 2; ++i) {
            DDSURFACEDESC2 desc;
            InitSurfaceDesc(&desc);
            desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
            desc.dwWidth = kTrailSize;
            desc.dwHeight = kTrailSize;
            desc.ddpfPixelFormat = depthDesc.ddpfPixelFormat;
            desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER;
            if (FAILED(directDraw->CreateSurface(&desc, &State.trailDepths[i], nullptr)) ||
                State.trailDepths[i] == nullptr) {
                State.trailDepths[i] = nullptr;
                ready = false;
            } else if (State.trailTextures[i] == nullptr ||
                       FAILED(State.trailTextures[i]->AddAttachedSurface(State.trailDepths[i]))) {
                ready = false;
            }
        }
        screenDepth->Release();
    }
    directDraw->Release();
    screen->Release();
    State.trailReady = ready ? 1 : 0;
}

// One component of a random direction: the difference of two consecutive draws.
float RandomDifference() {
    const int first = StandardRandom();
    const int second = StandardRandom();
    return static_cast<float>(first - second) * 0.000015259255f;
}

Vector3 RandomPoint() {
    const float x = RandomDifference();
    const float y = RandomDifference();
    const float z = RandomDifference();
    return Scale(15.0f, Normalize(Vector3(x, y, z)));
}

void BuildBasePoints() {
    const Matrix4 tilt = RotationMatrix(0.0f, 0.52358335f, 0.0f);
    for (int n = 0; n < kTentacleCount; ++n) {
        State.basePoints[n][0] = Vector3(0.0f);
        State.basePoints[n][1] = RandomPoint();
        State.basePoints[n][2] = RandomPoint();
        if (n < 10) {
            const float a = kEndAngles[n];
            State.basePoints[n][3] = Vector3(30.0f * std::cos(a), 30.0f * std::sin(a), 0.0f);
        } else if (n < 20) {
            State.basePoints[n][3] = TransformPoint(State.basePoints[n - 10][3], tilt);
        } else {
            State.basePoints[n][3] = Vector3(n == 20 ? 40.0f : -40.0f, 0.0f, 0.0f);
        }
    }
}

void UpdateTentacles(float k) {
    for (int n = 0; n < kTentacleCount; ++n) {
        const float theta = 1.5f * static_cast<float>(n);
        const float a = 2.0f * std::sin(theta);
        const float b = 2.0f * std::cos(theta);
        const float c = 2.0f * std::sin(theta + 0.7853975f);
        Vector3* p = State.controlPoints[n];
        p[0] = Vector3(0.0f);
        p[1] = TransformPoint(State.basePoints[n][1],
                              Multiply(UniformScalingMatrix(std::sin(a * k) * c),
                                       RotationMatrix(a * k, b * k, c * k)));
        p[2] = TransformPoint(State.basePoints[n][2],
                              Multiply(UniformScalingMatrix(std::cos(c * k) * b),
                                       RotationMatrix(b * k, -c * k, a * k)));
        p[3] = TransformPoint(TransformPoint(State.basePoints[n][3],
                                             UniformScalingMatrix(0.5f * b * std::cos(a * k))),
                              RotationMatrix(-c * k, a * k, -b * k));
        BuildTentacle(State.tentacles[n], State.sparks[n], p, 1.0f);
    }
}

void UpdateIris(float t) {
    State.irisFan[0].sx = 320.0f;
    State.irisFan[0].sy = 240.0f;
    const float r = IrisRadius(t);
    for (int k = 1; k <= kIrisRimPoints; ++k) {
        const float angle = static_cast<float>(k - 1) * kIrisStep;
        State.irisFan[k].sx = r * std::cos(angle) + 320.0f;
        State.irisFan[k].sy = r * std::sin(angle) + 240.0f;
    }
}

void ScenePass(IDirect3DDevice7* device, D3DTLVERTEX* trailQuad) {
    SetBlend(device, kBlendAddOpaque);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_USEW);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetTexture(0, FindTexture(kStormTexture));
    Matrix4 world = IdentityMatrix();
    SetTransform(device, D3DTRANSFORMSTATE_WORLD, world);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, State.stormVertices,
                                 storm::kVertexCount, State.stormIndices, storm::kIndexCount, 0);

    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    SetTransform(device, D3DTRANSFORMSTATE_WORLD, State.bundleWorld);
    device->SetTexture(0, FindTexture(kTentacleTexture));
    for (D3DVERTEX* tentacle : State.tentacles)
        device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, tentacle, kTentacleVertices, 0);

    device->SetTexture(0, FindTexture(kSparkTexture));
    SetBlend(device, kBlendAdd);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    if (State.sparksOn) {
        for (const Vector3* points : State.sparks)
            for (int k = 0; k < kSparkPoints; k += 2) {
                Matrix4 place = TranslationMatrix(TransformPoint(points[k], State.sparkMatrix));
                SetTransform(device, D3DTRANSFORMSTATE_WORLD, place);
                device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, State.sparkQuad, 4, 0);
            }
    }

    // Without its textures the trail stays out of the picture altogether: drawn
    // untextured it would only whiten the frame.
    if (State.trailReady) {
        device->SetTexture(0, State.trailTextures[State.parity]);
        SetBlend(device, kBlendOver);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, trailQuad, 4, 0);
    }
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}

// The scene over the older trail picture, into the other trail texture. Runs only
// when both trail textures have their depth buffers (see CreateTrail).
void OffscreenPass(IDirect3DDevice7* device) {
    D3DVIEWPORT7 keptViewport = {};
    device->GetViewport(&keptViewport);
    IDirectDrawSurface7* keptTarget = nullptr;
    device->GetRenderTarget(&keptTarget);
    if (FAILED(device->SetRenderTarget(State.trailTextures[1 - State.parity], 0))) {
        if (keptTarget != nullptr)
            keptTarget->Release();
        return;
    }
    D3DVIEWPORT7 viewport = kOffscreenViewport;
    device->SetViewport(&viewport);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    Matrix4 world = IdentityMatrix();
    SetTransform(device, D3DTRANSFORMSTATE_WORLD, world);
    device->BeginScene();
    ScenePass(device, State.offscreenTrailQuad);
    device->SetTexture(0, nullptr);
    device->EndScene();
    if (keptTarget != nullptr) {
        device->SetRenderTarget(keptTarget, 0);
        keptTarget->Release();
    }
    device->SetViewport(&keptViewport);
    State.parity = 1 - State.parity;
}

}  // namespace

// ---------------------------------------------------------------- geometry

Vector3 BezierPoint(float u, const Vector3* p) {
    const float v = 1.0f - u;
    const float w0 = v * v * v;
    const float w1 = 3.0f * u * v * v;
    const float w2 = 3.0f * u * u * v;
    const float w3 = u * u * u;
    return Vector3(w0 * p[0].x + w1 * p[1].x + w2 * p[2].x + w3 * p[3].x,
                   w0 * p[0].y + w1 * p[1].y + w2 * p[2].y + w3 * p[3].y,
                   w0 * p[0].z + w1 * p[1].z + w2 * p[2].z + w3 * p[3].z);
}

Vector3 BezierTangent(float u, const Vector3* p) {
    const float v = 1.0f - u;
    const float w0 = -3.0f * v * v;
    const float w1 = 3.0f * (u - 1.0f) * (3.0f * u - 1.0f);
    const float w2 = -3.0f * u * (3.0f * u - 2.0f);
    const float w3 = 3.0f * u * u;
    return Normalize(Vector3(w0 * p[0].x + w1 * p[1].x + w2 * p[2].x + w3 * p[3].x,
                             w0 * p[0].y + w1 * p[1].y + w2 * p[2].y + w3 * p[3].y,
                             w0 * p[0].z + w1 * p[1].z + w2 * p[2].z + w3 * p[3].z));
}

void BuildTentacle(D3DVERTEX* vertices, Vector3* sparks, const Vector3* p, float radiusScale) {
    Vector3 rings[kRingCount][kRingPoints];
    for (int i = 0; i < kRingCount; ++i) {
        const float u = 0.1f * static_cast<float>(i);
        const float r = radiusScale * std::exp(-0.2f * static_cast<float>(i));
        const Matrix4 frame = Multiply(OrientationMatrix(Vector3(0.0f), BezierTangent(u, p), 30.0f),
                                       TranslationMatrix(BezierPoint(u, p)));
        for (int k = 0; k < kRingPoints; ++k) {
            const float angle = 0.628f * static_cast<float>(k);
            const Vector3 local(r * std::cos(angle), r * std::sin(angle), 0.0f);
            rings[i][k] = TransformPoint(local, frame);
            sparks[i * kRingPoints + k] = TransformPoint(Scale(1.1f, local), frame);
        }
    }
    const D3DVECTOR noNormal = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < kBandCount; ++i) {
        const Vector3* a = rings[i];
        const Vector3* b = rings[i + 1];
        const float tvA = 0.1f * static_cast<float>(i);
        const float tvB = 0.1f * static_cast<float>(i + 1);
        D3DVERTEX* out = vertices + i * kVerticesPerBand;
        for (int k = 0; k < kRingPoints; ++k) {
            const int next = (k + 1) % kRingPoints;
            const float tu = 0.1f * static_cast<float>(k);
            const float tuNext = 0.1f * static_cast<float>(k + 1);
            auto corner = [&](const Vector3& q, float tu_, float tv_) {
                return D3DVERTEX(D3DVECTOR{q.x, q.y, q.z}, noNormal, tu_, tv_);
            };
            *out++ = corner(a[k], tu, tvA);
            *out++ = corner(a[next], tuNext, tvA);
            *out++ = corner(b[next], tuNext, tvB);
            *out++ = corner(a[k], tu, tvA);
            *out++ = corner(b[next], tuNext, tvB);
            *out++ = corner(b[k], tu, tvB);
        }
    }
}

Vector3 EndPoint(int n) {
    return State.basePoints[n][3];
}

namespace test {
const PartState& State() {
    return tentacles::State;
}
void ResetEvents() {
    for (float& e : tentacles::State.eventTimes)
        e = kNoEventTime;
    tentacles::State.tumbleOffset = 0.0f;
}
}  // namespace test

// ---------------------------------------------------------------- the part

int LoadPart(IDirect3DDevice7* device) {
    BuildScreenQuads();
    CreateTrail(device);

    LoadTexture(kTentacleTexture, device, kTextureFlags);
    LoadTexture(kStormTexture, device, kTextureFlags);
    LoadTexture(kSparkTexture, device, kTextureFlags);
    LoadTexture(kCaption1Texture, device, kTextureFlags);
    LoadTexture(kCaption2Texture, device, kTextureFlags);
    LoadTexture(kOverlayTexture, device, kTextureFlags);
    IDirectDrawSurface7* overlay = FindTexture(kOverlayTexture);
    if (overlay != nullptr)
        LoadAlphaMap(kOverlayAlpha, &overlay, device, 0);

    BuildBasePoints();
    storm::BuildStormQuads(State.stormVertices, State.stormIndices);
    State.irisFan[0].sx = 320.0f;
    State.irisFan[0].sy = 240.0f;
    return 0;
}

namespace {

void SetFrameTransforms(IDirect3DDevice7* device) {
    Matrix4 world = IdentityMatrix();
    Matrix4 view = TranslationMatrix(0.0f, 0.0f, 10.0f);
    Matrix4 projection = ProjectionMatrix(50.0f, 1.0f, 1000.0f, 0.7f);
    SetTransform(device, D3DTRANSFORMSTATE_WORLD, world);
    SetTransform(device, D3DTRANSFORMSTATE_VIEW, view);
    SetTransform(device, D3DTRANSFORMSTATE_PROJECTION, projection);
}

// Each sync event that fired notes its time; the effects run from it.
void TakeEvents(FrameInfo* frame, float t) {
    for (int k = 0; k < kEventCount; ++k)
        if (TakeSync(frame, k))
            State.eventTimes[k] = t;
}

void StretchTrail(float t) {
    const Edges x = StretchedEdges(t - State.eventTimes[kStretchXEvent], 640.0f);
    const Edges y = StretchedEdges(t - State.eventTimes[kStretchYEvent], 480.0f);
    PlaceScreenTrailQuad(x.low, x.high, y.low, y.high);
}

// A tumble event speeds the turn up for half a second.
void Tumble(float t) {
    const float sinceKick = t - State.eventTimes[kTumbleEvent];
    if (sinceKick < 0.5f)
        State.tumbleOffset += 0.2f * sinceKick;
}

void UpdateSparks(float t) {
    const float sinceSparks = t - State.eventTimes[kSparkEvent];
    State.sparksOn = sinceSparks < 1.0f ? 1 : 0;
    if (State.sparksOn) {
        const D3DCOLOR colour = (SparkAlpha(sinceSparks) << 24) | 0x00FFFFFFu;
        for (D3DLVERTEX& v : State.sparkQuad)
            v.color = colour;
    }
}

// The sparks and the bundle turn together; returns the turn's angle.
float TurnBundle(float t) {
    const float k = 0.1f * t + State.tumbleOffset;
    const Matrix4 turn = RotationMatrix(k, -k, k);
    State.sparkMatrix = Multiply(turn, TranslationMatrix(0.0f, 0.0f, 20.0f));
    State.bundleWorld = Multiply(Multiply(UniformScalingMatrix(State.bundleScale), turn),
                                 TranslationMatrix(0.0f, BundleRise(t), 20.0f));
    return k;
}

// The disc only grows, and part time only runs forwards, so the flag set at
// 31 s stays set.
void OpenIris(float t) {
    State.irisOn = t >= 31.0f ? 1 : 0;
    if (State.irisOn)
        UpdateIris(t);
}

void UpdateCaptions(float t) {
    const Caption first = FirstCaption(t);
    State.caption1On = first.on ? 1 : 0;
    State.caption1Grow = first.grow;
    State.caption1Alpha = first.alpha;
    const Caption second = SecondCaption(t);
    State.caption2On = second.on ? 1 : 0;
    State.caption2Grow = second.grow;
    State.caption2Alpha = second.alpha;
}

}  // namespace

int UpdatePart(IDirect3DDevice7* device, FrameInfo* frame) {
    const float t = frame->PartTime;
    SetFrameTransforms(device);
    State.bundleScale = 1.0f;
    TakeEvents(frame, t);
    StretchTrail(t);
    State.bundleScale = PumpScale(t - State.eventTimes[kPumpEvent]);
    Tumble(t);
    UpdateSparks(t);
    const float k = TurnBundle(t);
    SetVertexColor(State.screenTrailQuad, 4, (TrailAlpha(t) << 24) | 0x00FFFFFFu);
    UpdateTentacles(k);
    storm::UpdateStorm(State.stormVertices, 0.1f * t + 10.0f, 1.0f);
    OpenIris(t);
    UpdateCaptions(t);
    return 0;
}

// ---------------------------------------------------------------- passes

namespace {

void BeginTentaclesFrame(IDirect3DDevice7* device) {
    SetStageFilters(device);
    device->SetRenderState(D3DRENDERSTATE_WRAP0, 0);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    SetTransform(device, D3DTRANSFORMSTATE_WORLD, IdentityMatrix());
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, FALSE);
}

// Stencil 5 inside the disc, colours untouched; the rest of the frame then
// draws only outside it, and the finale inside.
void MarkIrisDisc(IDirect3DDevice7* device) {
    if (State.irisOn) {
        device->SetTexture(0, nullptr);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        SetBlend(device, kBlendKeepTarget);
        device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRENDERSTATE_STENCILZFAIL, D3DSTENCILOP_REPLACE);
        device->SetRenderState(D3DRENDERSTATE_STENCILFAIL, D3DSTENCILOP_REPLACE);
        device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_REPLACE);
        device->SetRenderState(D3DRENDERSTATE_STENCILREF, 5);
        device->SetRenderState(D3DRENDERSTATE_STENCILMASK, 0xFFFFFFFF);
        device->SetRenderState(D3DRENDERSTATE_STENCILWRITEMASK, 0xFFFFFFFF);
        device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
        device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, State.irisFan, 1 + kIrisRimPoints,
                              0);
        device->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_NOTEQUAL);
        device->SetRenderState(D3DRENDERSTATE_STENCILZFAIL, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRENDERSTATE_STENCILFAIL, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP);
    }
}

void DrawOverlayAndCaptions(IDirect3DDevice7* device) {
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendUnder);
    device->SetTexture(0, FindTexture(kOverlayTexture));
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.overlayQuad, 4, 0);

    if (State.caption1On)
        DrawOverlay(340.0f, 150.0f, 504.0f + State.caption1Grow, 114.0f + State.caption1Grow,
                    static_cast<uint32_t>(State.caption1Alpha), FindTexture(kCaption1Texture),
                    device, 0);
    if (State.caption2On)
        DrawOverlay(450.0f, 300.0f, 319.0f + State.caption2Grow, 141.0f + State.caption2Grow,
                    static_cast<uint32_t>(State.caption2Alpha), FindTexture(kCaption2Texture),
                    device, 0);
}

void EndTentaclesFrame(IDirect3DDevice7* device) {
    device->SetTexture(0, nullptr);
    device->EndScene();
}

}  // namespace

int RenderPart(IDirect3DDevice7* device) {
    BeginTentaclesFrame(device);
    MarkIrisDisc(device);
    ScenePass(device, State.screenTrailQuad);
    DrawOverlayAndCaptions(device);
    EndTentaclesFrame(device);
    if (State.irisOn)
        return 0;

    if (State.trailReady)
        OffscreenPass(device);
    return 0;
}

int ReleasePart(IDirect3DDevice7* device) {
    (void)device;
    ReleaseTrail();
    return 0;
}

// Copied aside and back as bytes by the show's checkpoints.
static_assert(std::is_trivially_copyable_v<PartState>, "the record is copied as bytes");

void AddCarriedState(CarriedBlocks* blocks) {
    blocks->push_back({&State, sizeof State});
}

}  // namespace tentacles
