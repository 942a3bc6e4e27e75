// Letters and light lattice, the opening part (0 to 31 s of the show).
//
// A lattice of 1000 glow sprites sized by five circling metaballs; the letters
// mesh appears as a fading outline, bursts into flying triangles while light
// ribbons and a trail grow from its boundary, the rays shrink and fade, the
// lattice rushes past the camera and the frame fades to white. Driven by PartTime
// alone.
//
// State (all zero at program start) is written by LoadPart and UpdatePart, read by
// RenderPart. The flags and the ray geometry carry over from frame to frame; the
// view, projection, material, ambient, alpha blending and the W-buffer set in
// UpdatePart stay set for the parts that follow.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "display/draw_helpers.h"
#include "math/matrix.h"
#include "math/metaball.h"
#include "math/vector.h"
#include "parts/carried_state.h"
#include "parts/letters_internal.h"
#include "parts/show_parts.h"
#include "scene/o3d_mesh.h"
#include "textures/texture_registry.h"

namespace letters {

namespace {

constexpr const char* kLetterTexture = "data\\textures\\letttex.jpg";
constexpr const char* kGlowTexture = "data\\textures\\light2.jpg";
constexpr const char* kLetterMeshPath = "data\\objects\\letti.o3d";

PartState State;

const Vector3 kLatticeCorners[8] = {
    {-4, 4, -4},  {4, 4, -4},  {-4, 4, 4},  {4, 4, 4},
    {-4, -4, -4}, {4, -4, -4}, {-4, -4, 4}, {4, -4, 4},
};

const Vector3 kRayCentre(0.0f, 0.0f, 50.0f);

int TriangleCount(const O3DMesh* mesh) {
    if (mesh->vertices == nullptr || mesh->indices == nullptr)
        return 0;
    return mesh->indexCount / 3;
}

Vector3 Corner(const O3DMesh* mesh, int triangle, int corner) {
    const D3DVERTEX& v = mesh->vertices[mesh->indices[triangle * 3 + corner]];
    return Vector3(v.x, v.y, v.z);
}

D3DVECTOR ToD3D(const Vector3& v) {
    return D3DVECTOR{v.x, v.y, v.z};
}

bool SamePosition(const D3DLVERTEX& v, const Vector3& p) {
    return v.x == p.x && v.y == p.y && v.z == p.z;
}

}  // namespace

// ---------------------------------------------------------------- geometry

int FindEdge(const D3DLVERTEX* vertices, int count, const Vector3& p, const Vector3& q,
             int stride) {
    if (stride <= 0)
        return -1;
    for (int m = 0; m < count; m += stride) {
        const D3DLVERTEX& first = vertices[m];
        const D3DLVERTEX& second = vertices[m + 1];
        if ((SamePosition(first, p) && SamePosition(second, q)) ||
            (SamePosition(first, q) && SamePosition(second, p)))
            return m;
    }
    return -1;
}

int BuildOutline(const O3DMesh* mesh, D3DLVERTEX* vertices, int firstTriangle, int endTriangle,
                 D3DCOLOR colour, int capacity) {
    const int triangles = TriangleCount(mesh);
    if (endTriangle < 0)
        endTriangle = triangles;
    if (firstTriangle < 0 || endTriangle > triangles || firstTriangle >= endTriangle)
        return 0;
    int count = 0;
    for (int t = firstTriangle; t < endTriangle; ++t) {
        const Vector3 corners[3] = {Corner(mesh, t, 0), Corner(mesh, t, 1), Corner(mesh, t, 2)};
        for (int e = 0; e < 3; ++e) {
            const Vector3& a = corners[e];
            const Vector3& b = corners[(e + 1) % 3];
            const int m = FindEdge(vertices, count, a, b, 2);
            if (m >= 0) {
                std::memmove(vertices + m, vertices + m + 2,
                             sizeof(D3DLVERTEX) * static_cast<size_t>(count - m - 2));
                count -= 2;
            } else if (count + 2 <= capacity) {
                vertices[count++] = D3DLVERTEX(ToD3D(a), colour, 0, 0.0f, 0.0f);
                vertices[count++] = D3DLVERTEX(ToD3D(b), colour, 0, 0.0f, 0.0f);
            }
        }
    }
    return count;
}

void BuildRayQuad(D3DLVERTEX* out, const Vector3& a, const Vector3& b, float width,
                  const Vector3& centre) {
    const Vector3 na = Scale(width, Normalize(Subtract(a, centre)));
    const Vector3 nb = Scale(width, Normalize(Subtract(b, centre)));
    const Vector3 farA = Add(a, na);
    const Vector3 farB = Add(b, nb);
    const Vector3 positions[6] = {b, a, farB, a, farA, farB};
    const D3DCOLOR colours[6] = {kRibbonInner, kRibbonInner, kRibbonOuter,
                                 kRibbonInner, kRibbonOuter, kRibbonOuter};
    for (int i = 0; i < 6; ++i) {
        out[i].x = positions[i].x;
        out[i].y = positions[i].y;
        out[i].z = positions[i].z;
        out[i].color = colours[i];
    }
}

void BuildRays(const O3DMesh* mesh, VertexSet* set, int firstTriangle, int lastTriangle,
               float width, const Vector3& centre) {
    const int triangles = TriangleCount(mesh);
    if (set->first == nullptr || set->second == nullptr || firstTriangle < 0 ||
        firstTriangle >= triangles)
        return;
    if (lastTriangle >= triangles)
        lastTriangle = triangles - 1;
    if (firstTriangle > lastTriangle)
        return;
    int n = lastTriangle - firstTriangle + 1;
    if (n * 3 > kDirectionCapacity)
        n = kDirectionCapacity / 3;

    // Ribbons: an edge met a second time removes the ribbon of its first meeting.
    auto* ribbons = static_cast<D3DLVERTEX*>(set->first);
    int ribbonCount = set->count1;
    for (int t = firstTriangle; t < firstTriangle + n; ++t) {
        const Vector3 corners[3] = {Corner(mesh, t, 0), Corner(mesh, t, 1), Corner(mesh, t, 2)};
        for (int e = 0; e < 3; ++e) {
            const Vector3& a = corners[e];
            const Vector3& b = corners[(e + 1) % 3];
            const int m = FindEdge(ribbons, ribbonCount, a, b, 6);
            if (m >= 0) {
                std::memmove(ribbons + m, ribbons + m + 6,
                             sizeof(D3DLVERTEX) * static_cast<size_t>(ribbonCount - m - 6));
                ribbonCount -= 6;
            } else if (ribbonCount + 6 <= kRibbonCapacity) {
                BuildRayQuad(ribbons + ribbonCount, a, b, width, centre);
                ribbonCount += 6;
            }
        }
    }
    set->count1 = static_cast<uint16_t>(ribbonCount);

    for (int i = 0; i < n * 3; ++i)
        State.cornerDirections[i] =
            Normalize(Subtract(Corner(mesh, firstTriangle + i / 3, i % 3), centre));

    // Shells: the letters pushed out along their corner directions, layer by layer.
    auto* shells = static_cast<D3DLVERTEX*>(set->second);
    int shellCount = set->count3;
    for (int layer = 0; layer < kShellLayers; ++layer) {
        if (shellCount + n * 3 > kShellCapacity)
            break;
        const float s = static_cast<float>(layer) * width * 0.025f;
        for (int i = 0; i < n * 3; ++i) {
            const Vector3 v = Corner(mesh, firstTriangle + i / 3, i % 3);
            shells[shellCount++] = D3DLVERTEX(ToD3D(Add(v, Scale(s, State.cornerDirections[i]))),
                                              kShellColour, 0, 0, 0);
        }
    }
    for (int i = 0; i < n * 3 && i < shellCount; ++i)
        shells[i].color = kLetterShell;
    set->count3 = static_cast<uint16_t>(shellCount);
}

void TintRays(VertexSet* set, uint32_t rgb) {
    auto* ribbons = static_cast<D3DLVERTEX*>(set->first);
    auto* shells = static_cast<D3DLVERTEX*>(set->second);
    const uint32_t low = rgb & 0x00FFFFFFu;
    if (ribbons != nullptr)
        for (int i = 0; i < set->count1; ++i)
            ribbons[i].color = (ribbons[i].color & 0xFF000000u) | low;
    if (shells != nullptr)
        for (int i = 0; i < set->count3; ++i)
            shells[i].color = (shells[i].color & 0xFF000000u) | low;
}

void DrawRays(VertexSet* set, IDirect3DDevice7* device) {
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    if (set->first != nullptr && set->count1 > 0)
        device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, set->first, set->count1, 0);
    if (set->second != nullptr && set->count3 > 0)
        device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, set->second, set->count3, 0);
}

void DrawLattice(const Vector3* corners, const MetaballGrid& grid, const Metaball* balls,
                 int ballCount, IDirect3DDevice7* device) {
    SetTransform(device, D3DTRANSFORMSTATE_WORLD, IdentityMatrix());
    // The sprites sample the grid from index 11 on, as running sums of its step.
    float startX = grid.originX;
    float startY = grid.originY;
    float startZ = grid.originZ;
    for (int i = 0; i < 11; ++i) {
        startX += grid.step;
        startY -= grid.step;
        startZ += grid.step;
    }
    int out = 0;
    float px = startX;
    for (int a = 0; a < kLatticeSide; ++a) {
        const float u = static_cast<float>(a) * 0.1111f;
        float py = startY;
        for (int b = 0; b < kLatticeSide; ++b) {
            const float v = static_cast<float>(b) * 0.1111f;
            float pz = startZ;
            for (int c = 0; c < kLatticeSide; ++c) {
                const float w = static_cast<float>(c) * 0.1111f;
                float field = 0.0f;
                for (int k = 0; k < ballCount; ++k)
                    field += FieldValue(balls[k], px, py, pz);
                double half = std::fabs(static_cast<double>(field) * 0.2);
                if (std::isnan(half))
                    half = 0.0;
                if (half > 1.5)
                    half = 1.5;
                const float s = static_cast<float>(half);
                // u runs from C0 to C1, v from the front corners to the back ones,
                // w from the top corners to the bottom ones.
                const Vector3 top =
                    Lerp(Lerp(corners[0], corners[1], u), Lerp(corners[2], corners[3], u), v);
                const Vector3 bottom =
                    Lerp(Lerp(corners[4], corners[5], u), Lerp(corners[6], corners[7], u), v);
                const Vector3 q = TransformPoint(Lerp(top, bottom, w), State.latticeMatrix);
                const float left = q.x - s;
                const float right = q.x + s;
                const float upper = q.y + s;
                const float lower = q.y - s;
                D3DLVERTEX* sprite = State.latticeVertices + out;
                sprite[0] = D3DLVERTEX(D3DVECTOR{left, upper, q.z}, kSpriteColour, 0, 0.0f, 0.0f);
                sprite[1] = D3DLVERTEX(D3DVECTOR{right, upper, q.z}, kSpriteColour, 0, 1.0f, 0.0f);
                sprite[2] = D3DLVERTEX(D3DVECTOR{left, lower, q.z}, kSpriteColour, 0, 0.0f, 1.0f);
                sprite[3] = D3DLVERTEX(D3DVECTOR{right, upper, q.z}, kSpriteColour, 0, 1.0f, 0.0f);
                sprite[4] = D3DLVERTEX(D3DVECTOR{right, lower, q.z}, kSpriteColour, 0, 1.0f, 1.0f);
                sprite[5] = D3DLVERTEX(D3DVECTOR{left, lower, q.z}, kSpriteColour, 0, 0.0f, 1.0f);
                out += 6;
                pz += grid.step;
            }
            py -= grid.step;
        }
        px += grid.step;
    }
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, State.latticeVertices,
                          kLatticeVertexCount, 0);
}

namespace test {
const PartState& State() {
    return letters::State;
}
void ResetFade() {
    letters::State.fadeActive = 0;
}
}  // namespace test

// ---------------------------------------------------------------- the part

int LoadPart(IDirect3DDevice7* device) {
    LoadTexture(kLetterTexture, device, kTextureFlags);
    LoadTexture(kGlowTexture, device, kTextureFlags);
    LoadO3D(kLetterMeshPath, &State.letterMesh);
    TransformMesh(&State.letterMesh,
                  Multiply(UniformScalingMatrix(0.4f), TranslationMatrix(10.0f, 2.0f, 0.0f)));
    State.outlineCount = BuildOutline(&State.letterMesh, State.outlineVertices, 0, -1, 0xFFFFFFFF);

    FreeVertexSet(&State.raySet);  // a second load replaces the arrays
    State.raySet.count1 = 0;
    State.raySet.count3 = 0;
    State.raySet.first = std::calloc(kRibbonCapacity, sizeof(D3DLVERTEX));
    State.raySet.second = std::calloc(kShellCapacity, sizeof(D3DLVERTEX));

    const Vector3 fly[5] = {{-0.1f, 0.1f, -1.0f},
                            {0.1f, 0.1f, -1.0f},
                            {0.0f, 0.0f, -1.0f},
                            {0.1f, -0.1f, -1.0f},
                            {-0.1f, -0.1f, -1.0f}};
    for (int i = 0; i < 5; ++i)
        State.flyDirections[i] = Normalize(fly[i]);

    D3DVIEWPORT7 viewport = {};
    device->GetViewport(&viewport);
    BuildScreenQuad(State.fadeQuad, static_cast<float>(viewport.dwWidth),
                    static_cast<float>(viewport.dwHeight), 0xFFFFFFFF);

    for (int i = 0; i < kBallCount; ++i) {
        State.letterBalls[i].x = kBalls[i].x;
        State.letterBalls[i].y = kBalls[i].y;
        State.letterBalls[i].z = kBalls[i].z;
        State.letterBalls[i].group = 0;
    }
    InitGrid(&State.latticeGrid, 0.0f, 0.0f, 0.0f, 32.0f);
    return 0;
}

namespace {

// The material, the camera and the blending the passes start from.
void SetFrameStates(IDirect3DDevice7* device) {
    D3DMATERIAL7 material = {};
    material.diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.4f};
    material.ambient = D3DCOLORVALUE{0.3f, 0.3f, 0.3f, 0.0f};
    device->SetMaterial(&material);
    SetTransform(device, D3DTRANSFORMSTATE_WORLD, IdentityMatrix());
    SetTransform(device, D3DTRANSFORMSTATE_VIEW,
                 LookAtMatrix(Vector3(0.0f, 0.0f, -10.0f), Vector3(0.0f, 0.0f, 20.0f), 0.0f));
    SetTransform(device, D3DTRANSFORMSTATE_PROJECTION,
                 ProjectionMatrix(45.0f, 0.5f, 1000.0f, 0.7f));
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_USEW);
}

void UpdateBurst(int f) {
    const float distance = BurstDistance(f);
    State.explodeActive = distance >= 0.0f ? 1 : 0;
    if (State.explodeActive)
        State.explodeDistance = distance;
}

void UpdateOutline(int f) {
    const int outlineAlpha = OutlineAlpha(f);
    State.outlineVisible = outlineAlpha >= 0 ? 1 : 0;
    if (State.outlineVisible)
        SetVertexAlpha(State.outlineVertices, static_cast<uint32_t>(State.outlineCount),
                       static_cast<uint32_t>(outlineAlpha));
}

// The rays rebuilt at this frame's width and tinted, or cleared for good.
void UpdateRays(int f) {
    const float width = RayWidth(f);
    if (width >= 0.0f) {
        State.raySet.count1 = 0;
        State.raySet.count3 = 0;
        BuildRays(&State.letterMesh, &State.raySet, 0, kBurstTriangles - 1, width, kRayCentre);
        TintRays(&State.raySet, kRayTint);
        if (f >= 950)
            TintRays(&State.raySet, RayTint(f));
    }
    if (RaysCleared(f)) {
        State.raySet.count1 = 0;
        State.raySet.count3 = 0;
    }
}

void MoveBalls(float t) {
    for (int i = 0; i < kBallCount; ++i) {
        State.letterBalls[i].strength = BallStrength(i, t);
        const Vector3 p = BallPosition(i, t);
        State.letterBalls[i].x = p.x;
        State.letterBalls[i].y = p.y;
        State.letterBalls[i].z = p.z;
    }
}

void UpdateFade(float t) {
    const int fadeAlpha = FadeAlpha(t);
    if (fadeAlpha >= 0) {
        State.fadeActive = 1;
        const D3DCOLOR colour = (static_cast<uint32_t>(fadeAlpha) << 24) | 0x00FFFFFFu;
        for (D3DTLVERTEX& v : State.fadeQuad)
            v.color = colour;
    }
}

}  // namespace

int UpdatePart(IDirect3DDevice7* device, FrameInfo* frame) {
    const float t = frame->PartTime;
    SetFrameStates(device);
    const int f = FrameNumber(t);
    UpdateBurst(f);
    UpdateOutline(f);
    UpdateRays(f);
    MoveBalls(t);
    State.latticeMatrix = LatticeTransform(t);
    UpdateFade(t);
    return 0;
}

// ---------------------------------------------------------------- passes

namespace {

// The WORLD translation the letters, their outline and their rays stand at.
Matrix4 LetterPlace() {
    return TranslationMatrix(0.0f, 0.0f, 15.0f);
}

void BeginLettersFrame(IDirect3DDevice7* device) {
    device->Clear(1, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    SetStageFilters(device);

    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendAdd);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
}

void DrawOutlineAndRays(IDirect3DDevice7* device) {
    SetTransform(device, D3DTRANSFORMSTATE_WORLD, LetterPlace());
    device->SetTexture(0, nullptr);
    if (State.outlineVisible && State.outlineCount > 0)
        device->DrawPrimitive(D3DPT_LINELIST, D3DFVF_LVERTEX, State.outlineVertices,
                              static_cast<DWORD>(State.outlineCount), 0);
    DrawRays(&State.raySet, device);
}

// The letters' triangles flying apart, each spun about its own centre.
void DrawBurst(IDirect3DDevice7* device) {
    device->SetTexture(0, FindTexture(kLetterTexture));
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    if (State.explodeActive) {
        const double e = State.explodeDistance;
        const Matrix4 spin =
            RotationMatrix(static_cast<float>(-0.25 * e), static_cast<float>(0.05 * e),
                           static_cast<float>(0.01 * e));
        int triangles = TriangleCount(&State.letterMesh);
        if (triangles > kBurstTriangles)
            triangles = kBurstTriangles;
        for (int k = 0; k < triangles; ++k) {
            const Vector3 c =
                Scale(Add(Add(Corner(&State.letterMesh, k, 0), Corner(&State.letterMesh, k, 1)),
                          Corner(&State.letterMesh, k, 2)),
                      0.333f);
            const Vector3 flight = Scale(State.explodeDistance, State.flyDirections[k % 5]);
            Matrix4 world = Multiply(TranslationMatrix(Negate(c)), spin);
            world = Multiply(world, TranslationMatrix(c));
            world = Multiply(world, LetterPlace());
            world = Multiply(world, TranslationMatrix(flight));
            SetTransform(device, D3DTRANSFORMSTATE_WORLD, world);
            DrawMeshTriangle(&State.letterMesh, static_cast<uint16_t>(k), device);
        }
    }
}

void DrawGlowLattice(IDirect3DDevice7* device) {
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendAdd);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetTexture(0, FindTexture(kGlowTexture));
    DrawLattice(kLatticeCorners, State.latticeGrid, State.letterBalls, kBallCount, device);
}

void DrawFadeAndEnd(IDirect3DDevice7* device) {
    device->SetTexture(0, nullptr);
    if (State.fadeActive)
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.fadeQuad, 4, 0);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->EndScene();
}

}  // namespace

int RenderPart(IDirect3DDevice7* device) {
    BeginLettersFrame(device);
    DrawOutlineAndRays(device);
    DrawBurst(device);
    DrawGlowLattice(device);
    DrawFadeAndEnd(device);
    return 0;
}

int ReleasePart(IDirect3DDevice7* device) {
    (void)device;
    FreeVertexSet(&State.raySet);
    State.raySet.count1 = 0;
    State.raySet.count3 = 0;
    FreeMesh(&State.letterMesh);
    State.outlineCount = 0;
    return 0;
}

// Copied aside and back as bytes by the show's checkpoints.
static_assert(std::is_trivially_copyable_v<PartState>, "the record is copied as bytes");

void AddCarriedState(CarriedBlocks* blocks) {
    blocks->push_back({&State, sizeof State});
    if (State.raySet.first != nullptr)
        blocks->push_back({State.raySet.first, kRibbonCapacity * sizeof(D3DLVERTEX)});
    if (State.raySet.second != nullptr)
        blocks->push_back({State.raySet.second, kShellCapacity * sizeof(D3DLVERTEX)});
}

}  // namespace letters
