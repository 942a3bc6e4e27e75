// Tunnel flight, the sixth part (168 to 210 s of the show).
//
// The camera flies at 150 units per second along a winding tunnel of 14 bands
// that are rebuilt one by one ahead of it, its cross-section morphing through four
// outlines; a half-size inner tunnel with light sprites on its rings; a spinning
// sphere-mapped ball ahead, throwing six beams of 100 stacked discs; two blended
// blobs on a fixed camera with wireframe echoes; two captions; the overlay
// picture. For its first 3 s it draws only where the box lattice left stencil
// value 1, under its own soft wipe. From 32 s the storm rises and the tentacles'
// overlay fades in; from 35 s the image fades to black.
//
// Sync ids read and cleared: 0 widens the field of view, 1 kicks the ball back,
// 2 to 7 blink the beams off, 8 and 9 echo the blobs.
//
// Takes over from the box lattice: the stencil band (value 1). Leaves set: the
// blob view and projection, light 0 on, the main material, ambient white,
// W-buffering on, no texture.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "display/draw_helpers.h"
#include "math/matrix.h"
#include "math/vector.h"
#include "parts/carried_state.h"
#include "parts/show_parts.h"
#include "parts/storm.h"
#include "parts/tunnel_internal.h"
#include "platform/report.h"
#include "scene/o3d_mesh.h"
#include "textures/texture_registry.h"

namespace tunnel {

namespace {

constexpr const char* kTunnelTexture = "data\\textures\\alien2.jpg";
constexpr const char* kBlobTexture = "data\\textures\\texturka.jpg";
constexpr const char* kBallTexture = "data\\textures\\efxtex.jpg";
constexpr const char* kSpriteTexture = "data\\textures\\light2.jpg";
constexpr const char* kBeamTexture = "data\\textures\\volume.jpg";
constexpr const char* kInnerTexture = "data\\textures\\innertun.jpg";
constexpr const char* kStormTexture = "data\\textures\\toonel.jpg";
constexpr const char* kOverlayTexture = "data\\textures\\fg_Tunnel.jpg";
constexpr const char* kCaption1Texture = "data\\texts\\napis_9.jpg";
constexpr const char* kCaption2Texture = "data\\texts\\napis_3.jpg";
constexpr const char* kNextOverlayTexture = "data\\textures\\fg_Tentacle.jpg";
constexpr const char* kBlobAlpha = "data\\textures\\alpha3.bmp";
constexpr const char* kOverlayAlpha = "data\\textures\\fg_Tunnel_alpha.bmp";
constexpr const char* kWipeAlpha = "data\\textures\\move2.bmp";
constexpr const char* kBallMesh = "data\\objects\\disco.o3d";
constexpr const char* kBlobAMesh = "data\\objects\\blob01.o3d";
constexpr const char* kBlobBMesh = "data\\objects\\blob02.o3d";
constexpr const char* kProfileMeshes[kProfileCount] = {
    "data\\objects\\tor00.o3d", "data\\objects\\tor01.o3d", "data\\objects\\tor02.o3d",
    "data\\objects\\tor03.o3d", "data\\objects\\tor04.o3d"};

constexpr DWORD kWrapUV = D3DWRAP_U | D3DWRAP_V;
constexpr D3DCOLOR kBeamColour = 0xFFFFFF;
// Rows whose vertices carry a light sprite.
constexpr int kSpriteRows[] = {0, 6, 12, 18, 24};

PartState State;

Matrix4 Transpose(const Matrix4& m) {
    Matrix4 t;
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c)
            t.At(r, c) = m.At(c, r);
    return t;
}

// Unlike the other parts' full-screen quads, the tunnel's overlay and fade take
// the whole picture, texture coordinates 0 to 1.
void BuildWholePictureQuad(D3DTLVERTEX* quad, float w, float h, D3DCOLOR colour) {
    quad[0] = D3DTLVERTEX(D3DVECTOR{0.0f, h, 0.5f}, 0.5f, colour, 0, 0.0f, 1.0f);
    quad[1] = D3DTLVERTEX(D3DVECTOR{0.0f, 0.0f, 0.5f}, 0.5f, colour, 0, 0.0f, 0.0f);
    quad[2] = D3DTLVERTEX(D3DVECTOR{w, h, 0.5f}, 0.5f, colour, 0, 1.0f, 1.0f);
    quad[3] = D3DTLVERTEX(D3DVECTOR{w, 0.0f, 0.5f}, 0.5f, colour, 0, 1.0f, 0.0f);
}

void BuildWipeQuad(D3DTLVERTEX* quad) {
    quad[0] = D3DTLVERTEX(D3DVECTOR{0.0f, 0.0f, 0.5f}, 0.5f, 0x00000000, 0, 0.02f, 0.98f);
    quad[1] = D3DTLVERTEX(D3DVECTOR{0.0f, 0.0f, 0.5f}, 0.5f, 0x00000000, 0, 0.02f, 0.02f);
    quad[2] = D3DTLVERTEX(D3DVECTOR{0.0f, 0.0f, 0.5f}, 0.5f, 0x00000000, 0, 0.98f, 0.98f);
    quad[3] = D3DTLVERTEX(D3DVECTOR{0.0f, 0.0f, 0.5f}, 0.5f, 0x00000000, 0, 0.98f, 0.02f);
}

void SetLightAndMaterials() {
    std::memset(&State.light, 0, sizeof State.light);
    State.light.dltType = D3DLIGHT_POINT;
    State.light.dcvDiffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
    State.light.dvPosition = D3DVECTOR{10.0f, 0.0f, 40.0f};
    State.light.dvRange = 40.0f;
    State.light.dvAttenuation0 = 1.0f;
    State.light.dvAttenuation1 = 0.02f;
    State.light.dvAttenuation2 = 0.0002f;

    std::memset(&State.mainMaterial, 0, sizeof State.mainMaterial);
    State.mainMaterial.ambient = D3DCOLORVALUE{0.7f, 0.7f, 0.7f, 0.0f};
}

void SetEchoMaterialAndSprite() {
    std::memset(&State.echoMaterial, 0, sizeof State.echoMaterial);
    State.echoMaterial.diffuse = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.2f};
    State.echoMaterial.ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};

    State.sprite[0] = D3DLVERTEX(D3DVECTOR{-3.0f, 3.0f, 0.0f}, 0x80FFFFFF, 0, 0.0f, 0.0f);
    State.sprite[1] = D3DLVERTEX(D3DVECTOR{3.0f, 3.0f, 0.0f}, 0x80FFFFFF, 0, 1.0f, 0.0f);
    State.sprite[2] = D3DLVERTEX(D3DVECTOR{-3.0f, -3.0f, 0.0f}, 0x80FFFFFF, 0, 0.0f, 1.0f);
    State.sprite[3] = D3DLVERTEX(D3DVECTOR{3.0f, -3.0f, 0.0f}, 0x80FFFFFF, 0, 1.0f, 1.0f);
}

// Reads one mesh afresh; a file that cannot be read leaves the mesh empty.
void ReadMesh(const char* path, O3DMesh* mesh) {
    FreeMesh(mesh);
    LoadO3D(path, mesh);
}

void LoadBall() {
    ReadMesh(kBallMesh, &State.ball);
    O3DMesh& ball = State.ball;
    // A missing ball has no mean to move; SphereMapUV counts with 16 bits.
    if (ball.vertexCount == 0 || ball.vertexCount >= 65536) {
        FreeMesh(&ball);
        return;
    }
    Vector3 sum(0.0f);
    for (uint32_t i = 0; i < ball.vertexCount; ++i)
        sum = Add(sum, Vector3(ball.vertices[i].x, ball.vertices[i].y, ball.vertices[i].z));
    const Vector3 mean = Scale(sum, 1.0f / static_cast<float>(ball.vertexCount));
    TransformMesh(&ball, Multiply(TranslationMatrix(Negate(mean)), UniformScalingMatrix(0.4f)));
}

void LoadProfiles() {
    State.tunnelOk = 1;
    for (int p = 0; p < kProfileCount; ++p) {
        ReadMesh(kProfileMeshes[p], &State.profileMeshes[p]);
        State.profileOk[p] = TakeProfile(State.profileMeshes[p], State.profiles[p]) ? 1 : 0;
        if (!State.profileOk[p])
            State.tunnelOk = 0;
    }
}

void LoadBlobs() {
    ReadMesh(kBlobAMesh, &State.blobSourceA);
    ReadMesh(kBlobBMesh, &State.blobSourceB);
    ReadMesh(kBlobBMesh, &State.blobBufferA);
    ReadMesh(kBlobAMesh, &State.blobBufferB);
    delete[] State.edges;
    State.edges = nullptr;
    State.edgeCount = 0;
    State.blobsOk =
        BlobsMatch(State.blobSourceA, State.blobSourceB, State.blobBufferA, State.blobBufferB) ? 1
                                                                                               : 0;
    if (State.blobsOk)
        BuildEdgeList(&State.blobSourceA, &State.edgeCount, &State.edges);
    else
        SayWhyBlobsAreLeftOut(State.blobSourceA, State.blobSourceB);
}

void ResetBands() {
    State.bands = BandRing{};
    if (State.profileOk[0])
        BuildTunnelBands(State.tunnel, State.profiles[0], kRingPoints, 0.0f, kBandSlots, 0,
                         kBandLength);
}

void UpdateWipe(float t) {
    State.wipeOn = t < 3.0f ? 1 : 0;
    if (!State.wipeOn)
        return;
    const float left = WipeLeft(t, State.screenWidth);
    const float right = left + State.screenWidth;
    const float h = State.screenHeight;
    PlaceScreenStrip(State.wipeQuad, left, 0.0f, right, h);
}

void UpdateCaptions(float t) {
    State.caption1 = (t > 12.0f && t < 20.0f) ? 1 : 0;
    if (State.caption1) {
        State.x1 = 20.0f * (t - 12.0f);
        State.alpha1 = static_cast<uint32_t>(std::sin((t - 12.0f) * 0.3926875f) * 200.0f);
    }
    State.caption2 = (t > 18.0f && t < 28.0f) ? 1 : 0;
    if (State.caption2) {
        State.x2 = 20.0f * (t - 18.0f);
        State.alpha2 = static_cast<uint32_t>(std::sin((t - 18.0f) * 0.31415f) * 200.0f);
    }
}

void DrawTunnel(IDirect3DDevice7* device) {
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, State.tunnel, kTunnelVertices,
                                 State.tunnelIndices, kTunnelIndices, 0);
}

// The beam turned k quarter turns about y (0 to 3), or a quarter turn about x
// either way (4 and 5).
Matrix4 BeamTurn(int k) {
    if (k < 4)
        return RotationMatrix(static_cast<float>(k) * 1.570795f, 0.0f, 0.0f);
    return Transpose(RotationMatrix(0.0f, k == 4 ? 1.570795f : -1.570795f, 0.0f));
}

void DrawBlob(IDirect3DDevice7* device, O3DMesh* buffer, const Matrix4& world, const Echo& echo) {
    SetTransform(device, D3DTRANSFORMSTATE_WORLD, world);
    SphereMapUV(buffer->vertices, buffer->vertexCount, device);
    DrawMesh(buffer, device);
    if (!echo.on)
        return;
    SetTransform(device, D3DTRANSFORMSTATE_WORLD,
                 Multiply(UniformScalingMatrix(1.0f + 2.0f * echo.value), world));
    D3DMATERIAL7 kept;
    device->GetMaterial(&kept);
    D3DMATERIAL7 material = State.echoMaterial;
    material.diffuse.a = echo.value;
    device->SetMaterial(&material);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    device->DrawIndexedPrimitive(D3DPT_LINELIST, D3DFVF_VERTEX, buffer->vertices,
                                 buffer->vertexCount, State.edges,
                                 static_cast<DWORD>(State.edgeCount), 0);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetMaterial(&kept);
}

}  // namespace

bool BlobsMatch(const O3DMesh& sourceA, const O3DMesh& sourceB, const O3DMesh& bufferA,
                const O3DMesh& bufferB) {
    const uint32_t n = sourceA.vertexCount;
    return n > 0 && n < 65536 && sourceA.vertices != nullptr && sourceB.vertices != nullptr &&
           bufferA.vertices != nullptr && bufferB.vertices != nullptr && sourceB.vertexCount == n &&
           bufferA.vertexCount == n && bufferB.vertexCount == n;
}

// A mesh that could not be read was said as it was read; two that were read
// but cannot morph into each other would otherwise leave the blobs out unsaid.
void SayWhyBlobsAreLeftOut(const O3DMesh& a, const O3DMesh& b) {
    if (a.vertexCount == 0 || b.vertexCount == 0)
        return;
    const std::string subject = platform::FileSubject(kBlobAMesh);
    if (a.vertexCount != b.vertexCount)
        platform::Report(
            subject, "%u vertices, but %s, which it morphs into, has %u; the blobs are left out",
            a.vertexCount, platform::FileSubject(kBlobBMesh).c_str(), b.vertexCount);
    else if (a.vertexCount >= 65536)
        platform::Report(subject,
                         "%u vertices, more than a morphed draw takes (65535); the blobs are left "
                         "out",
                         a.vertexCount);
}

namespace test {
const PartState& State() {
    return tunnel::State;
}

void ResetSchedules() {
    tunnel::State.fovKick = Kick{};
    tunnel::State.ballKick = Kick{};
    for (int k = 0; k < kBeamCount; ++k) {
        tunnel::State.strobe[k] = 0;
        tunnel::State.strobeStart[k] = 0.0f;
    }
    tunnel::State.echoA = Echo{};
    tunnel::State.echoB = Echo{};
    ResetBands();
    SetVertexColor(tunnel::State.overlayQuad, 4, 0xFFFFFFFF);
    SetVertexColor(tunnel::State.fadeQuad, 4, 0x00000000);
}
}  // namespace test

// ---------------------------------------------------------------- operations

int LoadPart(IDirect3DDevice7* device) {
    if (State.wipeTexture != nullptr) {
        State.wipeTexture->Release();
        State.wipeTexture = nullptr;
    }
    LoadAlphaMap(kWipeAlpha, &State.wipeTexture, device, kAlphaOnlyFlags);

    const char* textures[] = {kTunnelTexture,   kBlobTexture,    kBallTexture,  kSpriteTexture,
                              kBeamTexture,     kInnerTexture,   kStormTexture, kOverlayTexture,
                              kCaption1Texture, kCaption2Texture};
    for (const char* path : textures)
        LoadTexture(path, device, kTextureFlags);
    // A picture that failed to load has no registry entry to take its map.
    if (IDirectDrawSurface7* blob = FindTexture(kBlobTexture))
        LoadAlphaMap(kBlobAlpha, &blob, device, 0);
    if (IDirectDrawSurface7* overlay = FindTexture(kOverlayTexture))
        LoadAlphaMap(kOverlayAlpha, &overlay, device, 0);

    for (int k = 0; k < kBeamRingPoints; ++k) {
        const float a = static_cast<float>(k) * 0.628318f;
        State.beamRing[k] = Vector3(std::cos(a) * 0.6f, std::sin(a) * 0.6f, 4.02f);
    }
    State.beamApex = Vector3(0.0f, 0.0f, -3.0f);
    // The beam's arrays are made once here and rewritten while it grows; a display
    // rebuilt after the growth gets the beam back at its last length.
    AllocateBeam(&State.beam, kBeamRingPoints);
    if (State.beamBuilt && State.beam.third != nullptr)
        BuildBeam(State.beamRing, kBeamRingPoints, State.beamApex, &State.beam, State.beamLength,
                  kBeamColour);
    else
        State.beamBuilt = 0;

    LoadBall();
    if (State.ball.vertexCount > 0)
        SphereMapUV(State.ball.vertices, State.ball.vertexCount, device);

    LoadProfiles();
    BuildTunnelIndices(State.tunnelIndices, kBandSlots, kRingPoints);
    if (State.profileOk[0])
        BuildTunnelBands(State.tunnel, State.profiles[0], kRingPoints, 0.0f, kBandSlots, 0,
                         kBandLength);

    LoadBlobs();

    storm::BuildStormQuads(State.storm, State.stormIndices);
    D3DVIEWPORT7 viewport = {0, 0, 640, 480, 0.0f, 1.0f};
    device->GetViewport(&viewport);
    State.screenWidth = static_cast<float>(viewport.dwWidth);
    State.screenHeight = static_cast<float>(viewport.dwHeight);
    BuildWholePictureQuad(State.overlayQuad, State.screenWidth, State.screenHeight, 0xFFFFFFFF);
    BuildWholePictureQuad(State.fadeQuad, State.screenWidth, State.screenHeight, 0x00000000);
    BuildWipeQuad(State.wipeQuad);

    SetLightAndMaterials();
    SetEchoMaterialAndSprite();
    State.blobProjection = ProjectionMatrix(50.0f, 1.0f, 1000.0f, 0.7f);
    return 0;
}

namespace {

// The light, the materials, the blob view and the ambient the passes start from.
void SetFrameStates(IDirect3DDevice7* device) {
    device->SetLight(0, &State.light);
    device->LightEnable(0, TRUE);
    device->SetMaterial(&State.mainMaterial);
    SetEchoMaterialAndSprite();
    SetTransform(device, D3DTRANSFORMSTATE_VIEW,
                 LookAtMatrix(Vector3(0.0f, 0.0f, -10.0f), Vector3(0.0f, 0.0f, 10.0f), 0.0f));
    device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF);
}

// The camera at 150 units a second along the centre line, looking 50 ahead, and
// the anchor the ball swings about.
void FollowPath(float t) {
    const float z = 150.0f * t;
    State.tunnelZ = z;
    State.eye = Vector3(PathX(z), PathY(z), z);
    State.target = Vector3(PathX(z + 50.0f), PathY(z + 50.0f), z + 50.0f);
    const float w = z + 80.0f + 10.0f * std::sin(0.5f * t);
    State.anchor = Vector3(PathX(w), PathY(w), z + 80.0f + 10.0f * std::sin(t));
}

void GrowBeam(float t) {
    if (t > 2.0f && t < 2.5f && State.beam.third != nullptr) {
        State.beamLength = (t - 2.0f) * 100.0f;
        BuildBeam(State.beamRing, kBeamRingPoints, State.beamApex, &State.beam, State.beamLength,
                  kBeamColour);
        State.beamBuilt = 1;
    }
}

void UpdateZoom(IDirect3DDevice7* device, FrameInfo* frame, float t) {
    State.fov = FieldOfView(&State.fovKick, t, TakeSync(frame, 0));
    State.zoomProjection = ProjectionMatrix(State.fov, 1.0f, 1000.0f, 0.7f);
    SetTransform(device, D3DTRANSFORMSTATE_PROJECTION, State.zoomProjection);
}

// Sync ids 2 to 7 blink beams 0 to 5 off for 0.2 s.
void UpdateStrobes(FrameInfo* frame, float t) {
    for (int k = 0; k < kBeamCount; ++k) {
        if (TakeSync(frame, 2 + k)) {
            State.strobe[k] = 1;
            State.strobeStart[k] = t;
        }
        if (State.strobe[k] && t - State.strobeStart[k] > 0.2f)
            State.strobe[k] = 0;
    }
}

void PlaceBall(FrameInfo* frame, float t) {
    State.ballOffset = BallOffset(&State.ballKick, t, TakeSync(frame, 1));
    State.ballWorld = Multiply(RotationMatrix(-0.6f * t, 1.05f * t, -0.85f * t),
                               TranslationMatrix(State.anchor.x + 10.0f, State.anchor.y,
                                                 State.anchor.z + State.ballOffset));
}

// Both blobs slide in together; from 34 s one leaves to the right, one upwards.
void PlaceBlobs(float t) {
    Vector3 blobA(BlobSlide(t), -1.0f, 20.0f);
    Vector3 blobB = blobA;
    if (t > 34.0f) {
        const float u = t - 34.0f;
        blobA = Vector3(15.0f * u - 8.0f, -1.0f, 20.0f);
        blobB = Vector3(-8.0f, 20.0f * u - 1.0f, 20.0f);
    }
    State.blobAWorld = Multiply(RotationMatrix(-1.5f * t, 1.5f * t, -t), TranslationMatrix(blobA));
    State.blobBWorld = Multiply(RotationMatrix(t, -1.5f * t, 1.5f * t), TranslationMatrix(blobB));
}

void MorphCrossSection(float t) {
    if (!State.tunnelOk)
        return;
    const ShapeMorph morph = CrossSectionMorph(t);
    MorphShape(State.profiles[morph.from], State.profiles[morph.to], morph.f, State.shape);
    AdvanceBands(State.tunnel, State.profiles[0], State.tunnelZ, &State.bands);
}

// The wall's rows on the centre line; the shape then halved for the inner layer.
void FitTunnel() {
    if (!State.tunnelOk)
        return;
    FitTunnelRows(State.tunnel, State.shape, kBandSlots, kRingPoints);
    for (D3DVERTEX& v : State.shape) {
        v.x *= 0.5f;
        v.y *= 0.5f;
    }
}

void MorphBlobs(float t) {
    if (!State.blobsOk)
        return;
    const float f = (std::sin(t) + 1.0f) * 0.5f;
    MorphMesh(&State.blobSourceA, &State.blobSourceB, f, State.blobBufferA.vertices);
    MorphMesh(&State.blobSourceB, &State.blobSourceA, f, State.blobBufferB.vertices);
}

void UpdateStorm(float t) {
    State.stormOn = t > 32.0f ? 1 : 0;
    if (State.stormOn) {
        const float s = t - 32.0f;
        storm::UpdateStorm(State.storm, 9.0f + 0.1f * s, 1.0f);
        SetVertexColor(State.storm, storm::kVertexCount, (StormAlpha(t) << 24) | 0xFFFFFF);
    }
}

// The black fade rises and the overlay goes with it.
void UpdateFade(float t) {
    State.fadeOn = t > 35.0f ? 1 : 0;
    if (State.fadeOn) {
        const uint32_t a = FadeAlpha(t);
        SetVertexColor(State.fadeQuad, 4, (a << 24) | 0x010101);
        SetVertexColor(State.overlayQuad, 4, ((255u - a) << 24) | 0xFFFFFF);
    }
}

}  // namespace

int UpdatePart(IDirect3DDevice7* device, FrameInfo* frame) {
    const float t = frame->PartTime;
    SetFrameStates(device);
    FollowPath(t);
    GrowBeam(t);
    UpdateZoom(device, frame, t);
    UpdateStrobes(frame, t);
    UpdateEcho(&State.echoA, t, TakeSync(frame, 8));
    UpdateEcho(&State.echoB, t, TakeSync(frame, 9));
    PlaceBall(frame, t);
    PlaceBlobs(t);
    MorphCrossSection(t);
    State.mainView = LookAtMatrix(State.eye, State.target, 0.3f * State.tunnelZ);
    FitTunnel();
    MorphBlobs(t);
    UpdateStorm(t);
    UpdateFade(t);
    UpdateWipe(t);
    UpdateCaptions(t);
    return 0;
}

// ---------------------------------------------------------------- passes

namespace {

void BeginTunnelFrame(IDirect3DDevice7* device) {
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    SetStageFilters(device);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_USEW);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_WRAP0, kWrapUV);
    device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, FALSE);

    if (State.wipeOn) {
        // Only inside the band the box lattice has just marked.
        device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_EQUAL);
        device->SetRenderState(D3DRENDERSTATE_STENCILZFAIL, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRENDERSTATE_STENCILFAIL, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRENDERSTATE_STENCILREF, 1);
        device->SetRenderState(D3DRENDERSTATE_STENCILMASK, 0xFFFFFFFF);
        device->SetRenderState(D3DRENDERSTATE_STENCILWRITEMASK, 0xFFFFFFFF);
    }

    device->BeginScene();
    SetTransform(device, D3DTRANSFORMSTATE_VIEW, State.mainView);
}

void DrawBall(IDirect3DDevice7* device) {
    device->SetTexture(0, FindTexture(kBallTexture));
    SetTransform(device, D3DTRANSFORMSTATE_WORLD, State.ballWorld);
    SphereMapUV(State.ball.vertices, State.ball.vertexCount, device);
    DrawMesh(&State.ball, device);
}

// The tunnel's textured wall, then its lit inner layer added over it.
void DrawTunnelLayers(IDirect3DDevice7* device) {
    device->SetTexture(0, FindTexture(kTunnelTexture));
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_USEW);
    SetTransform(device, D3DTRANSFORMSTATE_WORLD, IdentityMatrix());
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    if (State.tunnelOk)
        DrawTunnel(device);

    if (State.tunnelOk)
        FitTunnelRows(State.tunnel, State.shape, kBandSlots, kRingPoints);

    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendAddOpaque);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    device->SetTexture(0, FindTexture(kInnerTexture));
    if (State.tunnelOk)
        DrawTunnel(device);
}

void DrawTunnelSprites(IDirect3DDevice7* device) {
    device->SetTexture(0, FindTexture(kSpriteTexture));
    device->SetRenderState(D3DRENDERSTATE_WRAP0, 0);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    SetBlend(device, kBlendAddOpaque);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    if (State.tunnelOk)
        for (int row : kSpriteRows)
            for (int i = 0; i < kRingPoints; ++i) {
                const D3DVERTEX& v = State.tunnel[row * kRingPoints + i];
                SetTransform(device, D3DTRANSFORMSTATE_WORLD, TranslationMatrix(v.x, v.y, v.z));
                device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, State.sprite, 4, 0);
            }
}

void DrawBeams(IDirect3DDevice7* device) {
    device->SetRenderState(D3DRENDERSTATE_WRAP0, kWrapUV);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    IDirectDrawSurface7* beamTexture = FindTexture(kBeamTexture);
    device->SetTexture(0, beamTexture);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendAdd);
    if (State.beamBuilt)
        for (int k = 0; k < kBeamCount; ++k) {
            if (State.strobe[k])
                continue;
            SetTransform(device, D3DTRANSFORMSTATE_WORLD, Multiply(BeamTurn(k), State.ballWorld));
            DrawBeam(&State.beam, beamTexture, device);
        }
}

void DrawBlobs(IDirect3DDevice7* device) {
    SetTransform(device, D3DTRANSFORMSTATE_VIEW,
                 LookAtMatrix(Vector3(0.0f, 0.0f, -10.0f), Vector3(0.0f, 0.0f, 10.0f), 0.0f));
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTexture(0, FindTexture(kBlobTexture));
    SetTransform(device, D3DTRANSFORMSTATE_PROJECTION, State.blobProjection);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    SetBlend(device, kBlendAdd);
    if (State.blobsOk) {
        DrawBlob(device, &State.blobBufferA, State.blobAWorld, State.echoA);
        DrawBlob(device, &State.blobBufferB, State.blobBWorld, State.echoB);
    }
}

void DrawOverlayAndCaptions(IDirect3DDevice7* device) {
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendUnder);
    device->SetRenderState(D3DRENDERSTATE_WRAP0, 0);
    device->SetTexture(0, FindTexture(kOverlayTexture));
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.overlayQuad, 4, 0);

    if (State.caption1)
        DrawOverlay(240.0f, 140.0f, 399.0f + State.x1, 200.0f + State.x1, State.alpha1,
                    FindTexture(kCaption1Texture), device, 0);
    if (State.caption2)
        DrawOverlay(500.0f - State.x2, 266.0f, 207.0f, 96.0f, State.alpha2,
                    FindTexture(kCaption2Texture), device, 0);
}

void DrawFade(IDirect3DDevice7* device) {
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRENDERSTATE_WRAP0, kWrapUV);
    SetBlend(device, kBlendOver);
    if (State.fadeOn)
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.fadeQuad, 4, 0);
}

void DrawStorm(IDirect3DDevice7* device) {
    if (State.stormOn) {
        device->SetRenderState(D3DRENDERSTATE_WRAP0, 0);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        SetBlend(device, kBlendAdd);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        SetTransform(device, D3DTRANSFORMSTATE_WORLD, IdentityMatrix());
        device->SetTexture(0, FindTexture(kStormTexture));
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, State.storm,
                                     storm::kVertexCount, State.stormIndices, storm::kIndexCount,
                                     0);
        // The next part's picture shows through only where the fade has lowered
        // the quad's alpha: at 255 the added alpha saturates and the blend keeps
        // the screen.
        SetBlend(device, kBlendUnder);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_ADD);
        device->SetTexture(0, FindTexture(kNextOverlayTexture));
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.overlayQuad, 4, 0);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetRenderState(D3DRENDERSTATE_WRAP0, kWrapUV);
    }
}

void DrawWipe(IDirect3DDevice7* device) {
    if (State.wipeOn) {
        device->SetRenderState(D3DRENDERSTATE_WRAP0, 0);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        SetBlend(device, kBlendOver);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTexture(0, State.wipeTexture);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.wipeQuad, 4, 0);
    }
}

void EndTunnelFrame(IDirect3DDevice7* device) {
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_USEW);
    device->SetRenderState(D3DRENDERSTATE_WRAP0, kWrapUV);
    device->SetTexture(0, nullptr);
    device->EndScene();
}

}  // namespace

int RenderPart(IDirect3DDevice7* device) {
    BeginTunnelFrame(device);
    DrawBall(device);
    DrawTunnelLayers(device);
    DrawTunnelSprites(device);
    DrawBeams(device);
    DrawBlobs(device);
    DrawOverlayAndCaptions(device);
    DrawFade(device);
    DrawStorm(device);
    DrawWipe(device);
    EndTunnelFrame(device);
    return 0;
}

int ReleasePart(IDirect3DDevice7* device) {
    (void)device;
    FreeVertexSet(&State.beam);
    FreeMesh(&State.ball);
    for (O3DMesh& profile : State.profileMeshes)
        FreeMesh(&profile);
    FreeMesh(&State.blobSourceA);
    FreeMesh(&State.blobSourceB);
    FreeMesh(&State.blobBufferA);
    FreeMesh(&State.blobBufferB);
    State.blobsOk = 0;
    if (State.wipeTexture != nullptr) {
        State.wipeTexture->Release();
        State.wipeTexture = nullptr;
    }
    delete[] State.edges;
    State.edges = nullptr;
    State.edgeCount = 0;
    return 0;
}

// Copied aside and back as bytes by the show's checkpoints.
static_assert(std::is_trivially_copyable_v<PartState>, "the record is copied as bytes");

void AddCarriedState(CarriedBlocks* blocks) {
    blocks->push_back({&State, sizeof State});
    // The beam's arrays grow while it is drawn out; the blobs are morphed in place.
    if (State.beam.first != nullptr)
        blocks->push_back({State.beam.first, 2 * kBeamRingPoints * sizeof(D3DLVERTEX)});
    if (State.beam.second != nullptr)
        blocks->push_back({State.beam.second, kBeamLayers * kBeamRingPoints * sizeof(D3DLVERTEX)});
    if (State.beam.third != nullptr)
        blocks->push_back({State.beam.third, 6 * kBeamRingPoints * sizeof(uint16_t)});
    for (O3DMesh* mesh : {&State.blobBufferA, &State.blobBufferB})
        if (mesh->vertices != nullptr)
            blocks->push_back({mesh->vertices, mesh->vertexCount * sizeof(D3DVERTEX)});
}

}  // namespace tunnel
