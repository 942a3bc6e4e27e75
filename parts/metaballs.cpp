// Metaballs and mirrors, the fourth part (100 to 134 s of the show).
//
// Five metaballs, three adding and two subtracting, give two surfaces that dent
// each other: one opaque and lit, one an additive glowing skin, both sphere-mapped.
// Four mirror walls around them fly in during the first four seconds and then
// tumble; each mirror shows the balls reflected, clipped to the pyramid from the
// eye through the mirror. Behind: a spinning tunnel of translucent squares, a
// drifting dark pattern, wobbling bars and streaming black strips; in front: a
// framing picture, two captions and a starting flash. Sync event 0 jumps the
// walls outwards and back, event 1 swells the balls.
//
// Left set for the parts that follow: the view, projection and material, light 0
// (a white point light at the camera, enabled), ambient white, alpha blending on
// (SRCALPHA, ONE), W-buffering on.
#include <cmath>
#include <cstring>
#include <type_traits>

#include "display/draw_helpers.h"
#include "math/matrix.h"
#include "math/metaball.h"
#include "math/vector.h"
#include "parts/carried_state.h"
#include "parts/metaballs_internal.h"
#include "parts/show_parts.h"
#include "textures/texture_registry.h"

namespace metaballs {

namespace {

constexpr const char* kTunnelTexture = "data\\textures\\nopee1.jpg";
constexpr const char* kEnvTexture = "data\\textures\\env.jpg";
constexpr const char* kBlobTexture = "data\\textures\\blobo.jpg";
constexpr const char* kFrameTexture = "data\\textures\\ramka.bmp";
constexpr const char* kBackTexture = "data\\textures\\tyl.bmp";
constexpr const char* kBarTexture = "data\\textures\\efxx.jpg";
constexpr const char* kCaptionTexture = "data\\texts\\napis_1.jpg";
constexpr const char* kSecondCaptionTexture = "data\\texts\\napis_10.jpg";
constexpr const char* kOverlayTexture = "data\\textures\\fg_Blobs.jpg";
constexpr const char* kOverlayAlpha = "data\\textures\\fg_Blobs_alpha.bmp";
constexpr const char* kPatternAlpha = "data\\textures\\baran1.bmp";

// Entry k here and in the next three tables belongs to ball k, so the tables must keep the same
// order. Balls 0, 2 and 4 form group 0, balls 1 and 3 group 1.
constexpr int32_t kGroups[kBallCount] = {0, 1, 0, 1, 0};
constexpr float kBase[kBallCount][3] = {
    {-2.5f, 0.0f, 0.0f}, {2.5f, 0.0f, 0.0f},   {0.0f, 3.0f, 0.0f},
    {0.0f, -3.0f, 0.0f}, {-0.1f, 1.0f, -2.0f},
};
constexpr float kStrengthCaps[kBallCount] = {3.5f, 3.0f, 4.0f, 5.5f, 4.5f};
constexpr float kSpinFactors[kBallCount] = {1.75f, -2.0f, -1.0f, 1.5f, -0.75f};

PartState State;

D3DVECTOR ToD3D(const Vector3& v) {
    return D3DVECTOR{v.x, v.y, v.z};
}

Vector3 Position(const D3DLVERTEX& v) {
    return Vector3(v.x, v.y, v.z);
}

void BuildWalls() {
    // Corners run upper left, upper right, lower left, lower right: the order a triangle strip
    // needs and the one MirrorMatrix and MirrorClipPlanes count on.
    const float outer[4][2] = {{-3.5f, 3.5f}, {3.5f, 3.5f}, {-3.5f, -3.5f}, {3.5f, -3.5f}};
    const float inner[4][2] = {{-2.8f, 2.8f}, {2.8f, 2.8f}, {-2.8f, -2.8f}, {2.8f, -2.8f}};
    const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    for (int v = 0; v < 4; ++v) {
        State.outerWalls[0][v] = D3DLVERTEX(D3DVECTOR{outer[v][0], outer[v][1], 7.5f}, 0x00FFFFFF,
                                            0, uv[v][0], uv[v][1]);
        // The glass lies 0.03 nearer the centre than the panel, so the two do not share a plane
        // and the depth test can tell them apart. Its colour is half transparent black.
        State.innerWalls[0][v] = D3DLVERTEX(D3DVECTOR{inner[v][0], inner[v][1], 7.47f}, 0x80000000,
                                            0, uv[v][0], uv[v][1]);
    }
    // Walls 1 to 3 are wall 0 turned a quarter further about the y axis each.
    float angle = 0.0f;
    for (int k = 1; k < kWallCount; ++k) {
        angle += 1.57075f;
        const Matrix4 turn = RotationMatrix(angle, 0.0f, 0.0f);
        for (int v = 0; v < 4; ++v) {
            State.outerWalls[k][v] = State.outerWalls[0][v];
            State.innerWalls[k][v] = State.innerWalls[0][v];
            const Vector3 o = TransformPoint(Position(State.outerWalls[0][v]), turn);
            const Vector3 i = TransformPoint(Position(State.innerWalls[0][v]), turn);
            State.outerWalls[k][v].x = o.x;
            State.outerWalls[k][v].y = o.y;
            State.outerWalls[k][v].z = o.z;
            State.innerWalls[k][v].x = i.x;
            State.innerWalls[k][v].y = i.y;
            State.innerWalls[k][v].z = i.z;
        }
    }
    // Direction k has to match the side wall k was turned to. The length is 8, so a pushOut of 1
    // moves a wall 8 units outwards.
    State.pushDirections[0] = Vector3(0.0f, 0.0f, 8.0f);
    State.pushDirections[1] = Vector3(8.0f, 0.0f, 0.0f);
    State.pushDirections[2] = Vector3(0.0f, 0.0f, -8.0f);
    State.pushDirections[3] = Vector3(-8.0f, 0.0f, 0.0f);
    std::memcpy(State.currentOuter, State.outerWalls, sizeof State.currentOuter);
    std::memcpy(State.currentInner, State.innerWalls, sizeof State.currentInner);
}

void UpdateSync(float t, FrameInfo* frame) {
    if (TakeSync(frame, 0)) {
        State.pushActive = 1;
        State.pushStart = t;
    }
    if (TakeSync(frame, 1)) {
        State.swellActive = 1;
        State.swellStart = t;
    }
}

void UpdateStrengths(float t) {
    // Until 1 s the strengths stay at the 0 LoadPart gave them. Afterwards they grow by one per
    // second up to the cap: ball 0 has 2.0 at 3 s and reaches its 3.5 at 4.5 s. Exactly at 9 s
    // neither branch runs and the last values stay; the highest cap, 5.5, is reached at 6.5 s.
    if (t > 1.0f && t < 9.0f) {
        const float g = t - 1.0f;
        for (int k = 0; k < kBallCount; ++k)
            State.balls[k].strength = g < kStrengthCaps[k] ? g : kStrengthCaps[k];
    } else if (t > 9.0f) {
        for (int k = 0; k < kBallCount; ++k)
            State.balls[k].strength = kStrengthCaps[k];
    }
}

void UpdatePushOut(float t) {
    float e = 0.0f;
    if (State.pushActive) {
        const float d = t - State.pushStart;
        // A tent over 0.8 s: up to 0.8 at 0.4 s, then along 1.6 - 2 * d back to 0. Times the
        // direction length of 8, the walls jump out 6.4 units at most.
        if (d < 0.4f) {
            e = 2.0f * d;
        } else if (d < 0.8f) {
            e = 1.6f - 2.0f * d;
        } else if (d > 0.8f) {
            State.pushActive = 0;
        } else {
            e = State.pushOut;
        }
    }
    // The walls fly in from far away during the first four seconds.
    if (t < 4.0f)
        e = (4.0f - t) * 5.0f;
    // The fly-in overrides a sync jump that falls into the first 4 s. It starts at 20, or 160
    // units out, and reaches 0 at 4 s, where the walls come to rest.
    State.pushOut = e;
}

void UpdateCluster(float t) {
    const Matrix4 r = RotationMatrix(t, -1.5f * t, 0.5f * t);
    State.clusterMatrix = r;
    if (!State.swellActive)
        return;
    const float d = t - State.swellStart;
    // Grows to 1 + 1.5 * 0.2 = 1.3 at 0.2 s and shrinks along 1.6 - 1.5 * d to 1.0 at 0.4 s, so
    // the size joins up without a step at both ends. After that the flag is cleared and the plain
    // rotation set above stands.
    if (d < 0.2f)
        State.clusterMatrix = Multiply(UniformScalingMatrix(1.0f + 1.5f * d), r);
    else if (d < 0.4f)
        State.clusterMatrix = Multiply(UniformScalingMatrix(1.6f - 1.5f * d), r);
    else
        State.swellActive = 0;
}

void UpdateBars(float t) {
    // The bars slide in during 8 s, the vertical ones from above (lower end 0 to 480, upper end
    // -460 to 20), the horizontal ones from the right (left end 640 to 0). From 8 s on the last
    // coordinates stay.
    if (t < 8.0f) {
        State.verticalBar[0].sy = 60.0f * t;
        State.verticalBar[2].sy = 60.0f * t;
        State.verticalBar[1].sy = 60.0f * t - 460.0f;
        State.verticalBar[3].sy = 60.0f * t - 460.0f;
        State.horizontalBar[0].sx = 640.0f - 80.0f * t;
        State.horizontalBar[1].sx = 640.0f - 80.0f * t;
        State.horizontalBar[2].sx = 1280.0f - 80.0f * t;
        State.horizontalBar[3].sx = 1280.0f - 80.0f * t;
    }
    for (int i = 0; i < 5; ++i) {
        const float fi = static_cast<float>(i);
        const float u = (fi + 1.0f) * t;
        State.barX[2 * i] = 40.0f + 20.0f * (1.0f + std::sin(0.155f * u + fi));
        State.barX[2 * i + 1] = 40.0f + 20.0f * (1.0f + std::cos(0.075f * u - 0.5f * fi));
        State.barY[2 * i] = 400.0f + 20.0f * (1.0f + std::cos(fi + 0.5f * t));
        State.barY[2 * i + 1] = 400.0f + 20.0f * (1.0f + std::sin(0.125f * u - fi));
    }
}

void UpdateWalls(float t) {
    if (t < 4.0f) {
        State.wallRotation = RotationMatrix(0.0f, 1.570795f, 0.0f);
    } else {
        const float d = t - 4.0f;
        // At d = 0 this equals the resting rotation above, so the tumbling starts without a jump.
        State.wallRotation = RotationMatrix(-0.25f * d, 1.570795f + 0.6f * d, 1.05f * d);
    }
    for (int k = 0; k < kWallCount; ++k) {
        const Vector3 push = Scale(State.pushOut, State.pushDirections[k]);
        for (int v = 0; v < 4; ++v) {
            // The push is added before the rotation, so each wall moves along its own normal while
            // the group tumbles. Starting from the resting walls keeps rounding from piling up.
            const Vector3 o =
                TransformPoint(Add(push, Position(State.outerWalls[k][v])), State.wallRotation);
            const Vector3 i =
                TransformPoint(Add(push, Position(State.innerWalls[k][v])), State.wallRotation);
            State.currentOuter[k][v] = State.outerWalls[k][v];
            State.currentInner[k][v] = State.innerWalls[k][v];
            State.currentOuter[k][v].x = o.x;
            State.currentOuter[k][v].y = o.y;
            State.currentOuter[k][v].z = o.z;
            State.currentInner[k][v].x = i.x;
            State.currentInner[k][v].y = i.y;
            State.currentInner[k][v].z = i.z;
        }
    }
}

void UpdateCaptions(float t) {
    // Up to 25 s the caption and its zooming copy are drawn over each other, each fading in to an
    // alpha of 127. When the copy ends, the caption alone goes on at 255, about the sum of the
    // two.
    if (t >= 22.0f && t < 32.0f) {
        State.captionOn = 1;
        if (t < 25.0f)
            State.captionAlpha = static_cast<int32_t>((t - 22.0f) * 42.624f);
        else if (t < 29.0f)
            State.captionAlpha = 255;
        else
            State.captionAlpha = static_cast<int32_t>((32.0f - t) * 63.75f);
        if (t < 25.0f) {
            State.captionZoomOn = 1;
            // Shrinks from 275 at 22 s to 140 at 25 s, the height at which DrawCaptions draws the
            // caption itself, so the copy ends up on top of it.
            State.captionZoomHeight = (25.0f - t) * 45.0f + 140.0f;
        } else {
            State.captionZoomOn = 0;
        }
        if (t > 24.5f) {
            State.echoesOn = 1;
            for (int i = 0; i < kEchoCount; ++i) {
                // The echoes start 0.3 s apart. Each repeats every 2 s: its extra width grows from
                // 0 to 110 while its alpha falls from 60 to 0, so the widest stage has faded out
                // before it starts over.
                const float s = 24.5f + 0.3f * static_cast<float>(i);
                State.echoAlphas[i] = 0.0f;
                if (t > s) {
                    const float q = std::fmod(t - s, 2.0f);
                    State.echoWidths[i] = 55.0f * q;
                    State.echoAlphas[i] = 30.0f * (2.0f - q);
                }
            }
        } else {
            State.echoesOn = 0;
        }
    } else {
        State.captionOn = 0;
    }

    if (t > 6.0f && t < 16.0f) {
        State.secondCaptionOn = 1;
        const float d = t - 6.0f;
        State.secondGrow = 14.0f * d;
        // Half a sine wave over the 10 s: alpha 0 at 6 s, about 200 at 11 s, 0 at 16 s. The factor
        // lies just below pi / 10, so the sine does not turn negative before the end and the later
        // cast to unsigned holds.
        State.secondAlpha =
            static_cast<int32_t>(std::sin(0.31415 * static_cast<double>(d)) * 200.0);
    } else {
        State.secondCaptionOn = 0;
    }
}

// The balls as the mirror of wall k shows them, cut to the window of the mirror.
void DrawReflection(IDirect3DDevice7* device, int k, const Matrix4& place) {
    const D3DLVERTEX* inner = State.currentInner[k];
    const Vector3 c0 = Position(inner[0]), c1 = Position(inner[1]), c2 = Position(inner[2]),
                  c3 = Position(inner[3]);
    // The mirror is computed in the walls' own space, around the origin, where MirrorMatrix's rule
    // holds; the blobs are turned, reflected and only then moved to their place.
    const Matrix4 mirror = MirrorMatrix(c0, c1, c2, c3);
    const Matrix4 reflected = Multiply(Multiply(State.clusterMatrix, mirror), place);

    float planes[4][4];
    // The eye is given in world coordinates, so the corners must be moved there too.
    MirrorClipPlanes(kEye, TransformPoint(c0, place), TransformPoint(c1, place),
                     TransformPoint(c2, place), TransformPoint(c3, place), planes);
    for (DWORD j = 0; j < 4; ++j)
        device->SetClipPlane(j, planes[j]);
    device->SetRenderState(D3DRENDERSTATE_CLIPPLANEENABLE, 0x0F);

    SetTransform(device, D3DTRANSFORMSTATE_WORLD, reflected);
    // Run again for each mirror and once more in DrawBlobs, because the surfaces are shared and
    // the placement differs each time.
    SphereMapUV(State.surface1, static_cast<uint32_t>(State.count1), device);
    SphereMapUV(State.surface0, static_cast<uint32_t>(State.count0), device);

    device->SetTexture(0, FindTexture(kEnvTexture));
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    // A reflection turns the winding round, so culling by winding would drop the wrong side.
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, State.surface1,
                          static_cast<DWORD>(State.count1), 0);

    device->SetTexture(0, FindTexture(kBlobTexture));
    // The additive skin comes after the opaque surface and writes no depth. Its blend mode is not
    // set here: it is the kBlendAddOpaque left by DrawWalls or by the end of the previous
    // DrawWall.
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, State.surface0,
                          static_cast<DWORD>(State.count0), 0);
}

// Draw order makes the mirror: inner face in black, outside picture, clipped reflection, glass,
// then the frame picture on top. The two panel draws cull opposite windings, so from one viewpoint
// just one of them shows.
void DrawWall(IDirect3DDevice7* device, int k, const Matrix4& place) {
    D3DLVERTEX* outer = State.currentOuter[k];
    D3DLVERTEX* inner = State.currentInner[k];

    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CLIPPLANEENABLE, 0);
    SetTransform(device, D3DTRANSFORMSTATE_WORLD, place);
    device->SetTexture(0, nullptr);

    // Black where the camera looks at the inner face (clockwise from inside).
    SetVertexColor(outer, 4, 0x00000000);
    // With depth writing on, the black face would hide the reflected balls, which lie behind the
    // mirror's plane.
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, outer, 4, 0);

    // Seen from outside the panel shows its back picture and hides what lies behind.
    SetVertexColor(outer, 4, 0x00FFFFFF);
    device->SetTexture(0, FindTexture(kBackTexture));
    // Here depth is written: seen from outside, the panel has to block the reflection and the
    // glass drawn after it.
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CW);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, outer, 4, 0);

    DrawReflection(device, k, place);

    // The glass halves the reflection.
    device->SetRenderState(D3DRENDERSTATE_CLIPPLANEENABLE, 0);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    // Blending black at alpha 0x80 leaves about half of what is there. Blending is already on, and
    // depth writing and culling already off, from the end of DrawReflection.
    SetBlend(device, kBlendOver);
    SetTransform(device, D3DTRANSFORMSTATE_WORLD, place);
    device->SetTexture(0, nullptr);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, inner, 4, 0);

    // The frame picture added over the inner face.
    SetBlend(device, kBlendAddOpaque);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CLIPPLANEENABLE, 0);
    SetTransform(device, D3DTRANSFORMSTATE_WORLD, place);
    device->SetTexture(0, FindTexture(kFrameTexture));
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, outer, 4, 0);
}

}  // namespace

// ---------------------------------------------------------------- mirrors

Matrix4 MirrorMatrix(const Vector3& c0, const Vector3& c1, const Vector3& c2, const Vector3& c3) {
    const Vector3 n = Normalize(Cross(Subtract(c1, c0), Subtract(c3, c0)));
    const Vector3 centre = Scale(0.25f, Add(Add(c0, c1), Add(c2, c3)));
    // The length of the centre serves as the plane's distance from the origin. That holds only
    // while the centre lies on the normal through the origin and n points back to the origin,
    // which the corner order, the push along the normal and the turning about the origin preserve.
    const float d = Length(centre);
    const float nv[3] = {n.x, n.y, n.z};
    Matrix4 m = IdentityMatrix();
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            m.At(i, j) -= 2.0f * nv[i - 1] * nv[j - 1];
    m.At(4, 1) = -2.0f * d * n.x;
    m.At(4, 2) = -2.0f * d * n.y;
    m.At(4, 3) = -2.0f * d * n.z;
    m.At(4, 4) = 1.0f;
    return m;
}

// Each plane passes through the eye and one side of the window, with its normal pointing inwards,
// so a point inside the pyramid has a positive distance to all four. Seen from behind, the corners
// run the other way round, the normals flip and the pyramid's inside is cut away.
void MirrorClipPlanes(const Vector3& eye, const Vector3& c0, const Vector3& c1, const Vector3& c2,
                      const Vector3& c3, float planes[4][4]) {
    // Walks round the outline. The corners come in strip order, so the sides are 0-1, 1-3, 3-2 and
    // 2-0; taking them as 0-1-2-3 would cut along the diagonals.
    const Vector3* pairs[4][2] = {{&c0, &c1}, {&c1, &c3}, {&c3, &c2}, {&c2, &c0}};
    for (int j = 0; j < 4; ++j) {
        const Vector3& a = *pairs[j][0];
        const Vector3& b = *pairs[j][1];
        const Vector3 n = Normalize(Cross(Subtract(b, eye), Subtract(a, eye)));
        planes[j][0] = n.x;
        planes[j][1] = n.y;
        planes[j][2] = n.z;
        planes[j][3] = -Dot(n, eye);
    }
}

namespace test {
const PartState& State() {
    return metaballs::State;
}
// Zeroes the pattern's pointer without releasing the surface, so a loaded part must go through
// ReleasePart first.
void ResetState() {
    std::memset(&metaballs::State, 0, sizeof metaballs::State);
}
}  // namespace test

// ---------------------------------------------------------------- operations

int LoadPart(IDirect3DDevice7* device) {
    LoadTexture(kTunnelTexture, device, kTextureFlags);
    LoadTexture(kEnvTexture, device, kTextureFlags);
    LoadTexture(kBlobTexture, device, kTextureFlags);
    LoadTexture(kFrameTexture, device, kTextureFlags);
    LoadTexture(kBackTexture, device, kTextureFlags);
    LoadTexture(kBarTexture, device, kTextureFlags);
    LoadTexture(kCaptionTexture, device, kTextureFlags);
    LoadTexture(kSecondCaptionTexture, device, kTextureFlags);
    // The pattern is reached through State, not through FindTexture, and ReleasePart lets go of
    // it.
    LoadAlphaMap(kPatternAlpha, &State.patternTexture, device, kAlphaOnlyFlags);
    LoadTexture(kOverlayTexture, device, kTextureFlags);
    // A picture that failed to load has no registry entry to take the map.
    if (IDirectDrawSurface7* overlay = FindTexture(kOverlayTexture))
        LoadAlphaMap(kOverlayAlpha, &overlay, device, 0);

    for (int k = 0; k < kBallCount; ++k) {
        State.basePositions[k] = Vector3(kBase[k][0], kBase[k][1], kBase[k][2]);
        State.balls[k].x = kBase[k][0];
        State.balls[k].y = kBase[k][1];
        State.balls[k].z = kBase[k][2];
        // Must start at 0, since UpdateStrengths does not touch it during the first second.
        State.balls[k].strength = 0.0f;
        State.balls[k].group = kGroups[k];
    }
    InitGrid(&State.grid, 0.0f, 0.0f, 0.0f, 25.0f);

    const float screenUv[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    for (int v = 0; v < 4; ++v)
        State.screenQuad[v] = D3DTLVERTEX(D3DVECTOR{0.0f, 0.0f, 0.5f}, 0.5f, 0xFFFFFFFF, 0,
                                          screenUv[v][0], screenUv[v][1]);
    const float barXY[4][2] = {{10.0f, 470.0f}, {10.0f, 10.0f}, {15.0f, 470.0f}, {15.0f, 10.0f}};
    for (int v = 0; v < 4; ++v) {
        State.verticalBar[v] = D3DTLVERTEX(D3DVECTOR{barXY[v][0], barXY[v][1], 0.5f}, 0.5f,
                                           0x70FFFFFF, 0, screenUv[v][0], screenUv[v][1]);
        // The copy is made for depth, colour and texture coordinates; UpdateBars sets the
        // horizontal bar's sx and DrawBars its sy before it is drawn.
        State.horizontalBar[v] = State.verticalBar[v];
    }
    State.tunnelSquare[0] = D3DLVERTEX(D3DVECTOR{-11.0f, 11.0f, 3.0f}, 0x30FFFFFF, 0, 0.0f, 0.0f);
    State.tunnelSquare[1] = D3DLVERTEX(D3DVECTOR{11.0f, 11.0f, 3.0f}, 0x30FFFFFF, 0, 1.0f, 0.0f);
    State.tunnelSquare[2] = D3DLVERTEX(D3DVECTOR{-11.0f, -11.0f, 3.0f}, 0x30FFFFFF, 0, 0.0f, 1.0f);
    State.tunnelSquare[3] = D3DLVERTEX(D3DVECTOR{11.0f, -11.0f, 3.0f}, 0x30FFFFFF, 0, 1.0f, 1.0f);

    D3DVIEWPORT7 viewport = {0, 0, 640, 480, 0.0f, 1.0f};
    device->GetViewport(&viewport);
    const float w = static_cast<float>(viewport.dwWidth);
    const float h = static_cast<float>(viewport.dwHeight);
    const float corners[4][2] = {{0.0f, h}, {0.0f, 0.0f}, {w, h}, {w, 0.0f}};
    const float overlayUv[4][2] = {{0.01f, 0.99f}, {0.01f, 0.01f}, {0.99f, 0.99f}, {0.99f, 0.01f}};
    for (int v = 0; v < 4; ++v) {
        State.screenQuad[v].sx = corners[v][0];
        State.screenQuad[v].sy = corners[v][1];
        // Copied after sx and sy are set; moving it up would leave the overlay and the flash
        // without a size.
        State.overlayQuad[v] = State.screenQuad[v];
        State.overlayQuad[v].tu = overlayUv[v][0];
        State.overlayQuad[v].tv = overlayUv[v][1];
        State.flashQuad[v] = State.screenQuad[v];
    }

    BuildWalls();

    State.strip[0] = D3DLVERTEX(D3DVECTOR{0.0f, 2.0f, 105.0f}, 0x80FFFFFF, 0, 0.0f, 1.0f);
    State.strip[1] = D3DLVERTEX(D3DVECTOR{0.0f, 2.0f, 95.0f}, 0x80FFFFFF, 0, 1.0f, 1.0f);
    State.strip[2] = D3DLVERTEX(D3DVECTOR{0.0f, -2.0f, 105.0f}, 0x80FFFFFF, 0, 0.0f, 0.0f);
    State.strip[3] = D3DLVERTEX(D3DVECTOR{0.0f, -2.0f, 95.0f}, 0x80FFFFFF, 0, 1.0f, 0.0f);
    return 0;
}

namespace {

// The material, the white point light at the eye, the view, the projection and
// the blending every pass starts from.
void SetFrameStates(IDirect3DDevice7* device) {
    D3DMATERIAL7 material;
    std::memset(&material, 0, sizeof material);
    material.diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.4f};
    material.ambient = D3DCOLORVALUE{0.1f, 0.1f, 0.1f, 0.0f};
    device->SetMaterial(&material);

    D3DLIGHT7 light;
    std::memset(&light, 0, sizeof light);
    light.dltType = D3DLIGHT_POINT;
    light.dcvDiffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
    light.dvPosition = ToD3D(kEye);
    light.dvRange = D3DLIGHT_RANGE_MAX;
    light.dvAttenuation0 = 1.0f;
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);

    SetTransform(device, D3DTRANSFORMSTATE_VIEW,
                 LookAtMatrix(kEye, Vector3(0.0f, 0.0f, 20.0f), 0.0f));
    SetTransform(device, D3DTRANSFORMSTATE_PROJECTION,
                 ProjectionMatrix(45.0f, 0.5f, 1000.0f, 0.7f));

    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_USEW);
}

// Each ball turns about its base position at its own rate.
void SpinBalls(float t) {
    for (int k = 0; k < kBallCount; ++k) {
        const float a = t * kSpinFactors[k];
        const Vector3 p = TransformPoint(State.basePositions[k], RotationMatrix(a, a, 0.0f));
        State.balls[k].x = p.x;
        State.balls[k].y = p.y;
        State.balls[k].z = p.z;
    }
}

// The pattern drifts round a circle of radius 1; the whole picture fades in over
// the first 4 s.
void DriftPattern(float t) {
    const float drift[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    for (int v = 0; v < 4; ++v) {
        // The coordinates leave the range 0 to 1, so the picture has to repeat at its borders. A
        // full circle takes 2 pi / 0.05, about 126 s, so the part shows little more than a quarter
        // of it.
        State.screenQuad[v].tu = std::sin(0.05f * t) + drift[v][0];
        State.screenQuad[v].tv = std::cos(0.05f * t) + drift[v][1];
    }
    State.fadeIn = 0.25f * t;
    if (State.fadeIn > 1.0f)
        State.fadeIn = 1.0f;
}

void PlaceTunnelSquares(float t) {
    for (int i = 0; i < kTunnelSquares; ++i) {
        const float fi = static_cast<float>(i);
        // Deeper squares turn faster: square 0 at 0.275 radians per second, square 10 at 0.55. The
        // added 5 s give a twist from the start, 1.375 against 2.75 radians at t = 0. With the
        // square's own 3, square i stands at z = 2 * i + 6.
        State.tunnelMatrices[i] =
            Multiply(RotationMatrix(0.0f, 0.0f, (0.1f * fi + 1.0f) * (t + 5.0f) * -0.275f),
                     TranslationMatrix(0.0f, 0.0f, 2.0f * fi + 3.0f));
    }
}

// The black strips stream towards the eye, tilted, and start over every 160.
void PlaceStrips(float t) {
    for (int i = 0; i < kStripCount; ++i) {
        // Strips follow each other at 20 units. At t = 0 strip 3 has z = -60 and stands at 100 -
        // 60 = 40; after 160 units of travel the shift is back at 0.
        const float z = -std::fmod(20.0f * (static_cast<float>(i) + t), 160.0f);
        // The shift along z comes before the turn of 3 degrees about y, so the whole path is
        // tilted and not just the strip: 100 units from the pivot at z = 100 a strip is about 5
        // units off to the side.
        State.stripMatrices[i] = Multiply(Multiply(Multiply(TranslationMatrix(0.0f, 0.0f, -100.0f),
                                                            TranslationMatrix(0.0f, 0.0f, z)),
                                                   RotationMatrix(-0.052358333f, 0.0f, 0.0f)),
                                          TranslationMatrix(0.0f, 0.0f, 100.0f));
    }
}

// The white flash of the first second.
void UpdateFlash(float t) {
    if (t < 1.0f) {
        State.flashOn = 1;
        uint32_t alpha = static_cast<uint32_t>((1.0f - t) * 255.0f);
        if (alpha > 255)
            alpha = 255;
        State.flashAlpha = alpha;
        SetVertexColor(State.flashQuad, 4, (alpha << 24) | 0x00FFFFFF);
    } else {
        State.flashOn = 0;
    }
}

}  // namespace

int UpdatePart(IDirect3DDevice7* device, FrameInfo* frame) {
    const float t = frame->PartTime;
    SetFrameStates(device);
    // Comes before UpdatePushOut and UpdateCluster so that an event acts in the frame it arrives
    // in. UpdatePushOut in turn must precede UpdateWalls, which reads pushOut.
    UpdateSync(t, frame);
    UpdateStrengths(t);
    UpdatePushOut(t);
    UpdateBars(t);
    SpinBalls(t);
    UpdateCluster(t);
    UpdateWalls(t);
    DriftPattern(t);
    PlaceTunnelSquares(t);
    PlaceStrips(t);
    UpdateFlash(t);
    UpdateCaptions(t);
    return 0;
}

// ---------------------------------------------------------------- passes

namespace {

// Where the walls and the blobs stand in the world.
Matrix4 ClusterPlace() {
    return TranslationMatrix(-7.0f, 0.0f, 20.0f);
}

// The two surfaces of the blobs' field for this frame.
void PolygonizeBlobs() {
    // The field is filled once and cut twice, once per group. The counts and vertices then serve
    // the four reflections and the direct view, so this must come before the walls.
    FillGrid(&State.grid, State.balls, kBallCount);
    State.count1 = Polygonize(State.grid, State.balls, kBallCount, State.surface1, 1);
    State.count0 = Polygonize(State.grid, State.balls, kBallCount, State.surface0, 0);
}

void BeginMetaballsFrame(IDirect3DDevice7* device) {
    device->Clear(1, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    device->BeginScene();

    SetStageFilters(device);
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    device->SetRenderState(D3DRENDERSTATE_WRAP0, 0);
    // The background layers leave no depth behind, so walls and blobs cover them whatever their
    // distance.
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendAdd);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
}

void DrawTunnelSquares(IDirect3DDevice7* device) {
    device->SetTexture(0, FindTexture(kTunnelTexture));
    for (int i = 0; i < kTunnelSquares; ++i) {
        SetTransform(device, D3DTRANSFORMSTATE_WORLD, State.tunnelMatrices[i]);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, State.tunnelSquare, 4, 0);
    }
}

void DrawPattern(IDirect3DDevice7* device) {
    SetBlend(device, kBlendOver);
    device->SetTexture(0, State.patternTexture);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.screenQuad, 4, 0);
    // Set back at once: DrawStrips uses the same texture but needs the strip's own alpha.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
}

void DrawBars(IDirect3DDevice7* device) {
    device->SetTexture(0, FindTexture(kBarTexture));
    SetBlend(device, kBlendAdd);
    // One quad of each kind is moved and drawn again per bar. DrawPrimitive takes the vertices
    // during the call, so changing them afterwards does not alter bars already drawn.
    for (int j = 0; j < kBarCount; ++j) {
        State.verticalBar[0].sx = State.barX[j];
        State.verticalBar[1].sx = State.barX[j];
        State.verticalBar[2].sx = State.barX[j] + 12.0f;
        State.verticalBar[3].sx = State.barX[j] + 12.0f;
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.verticalBar, 4, 0);
        State.horizontalBar[1].sy = State.barY[j];
        State.horizontalBar[3].sy = State.barY[j];
        State.horizontalBar[0].sy = State.barY[j] + 12.0f;
        State.horizontalBar[2].sy = State.barY[j] + 12.0f;
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.horizontalBar, 4, 0);
    }
}

void DrawStrips(IDirect3DDevice7* device) {
    // Half-transparent black: the pattern's black texels at the strip's alpha.
    device->SetTexture(0, State.patternTexture);
    SetBlend(device, kBlendOver);
    for (int i = 0; i < kStripCount; ++i) {
        SetTransform(device, D3DTRANSFORMSTATE_WORLD, State.stripMatrices[i]);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, State.strip, 4, 0);
    }
}

// The mirror walls at 0.35 of the fade-in; material keeps what was set, for
// the blobs after them.
void DrawWalls(IDirect3DDevice7* device, D3DMATERIAL7* material) {
    SetBlend(device, kBlendAddOpaque);
    device->SetTexture(0, FindTexture(kBackTexture));
    // Reads back what UpdatePart set so that just the diffuse alpha changes. DrawBlobs goes on
    // with this structure, which RenderPart leaves unset, so DrawWalls has to run before it.
    device->GetMaterial(material);
    material->diffuse.a = State.fadeIn * 0.35f;
    device->SetMaterial(material);

    for (int k = 0; k < kWallCount; ++k)
        DrawWall(device, k, ClusterPlace());
}

void DrawBlobs(IDirect3DDevice7* device, D3DMATERIAL7* material) {
    material->diffuse.a = State.fadeIn;
    device->SetMaterial(material);
    device->SetTexture(0, FindTexture(kBlobTexture));
    device->SetRenderState(D3DRENDERSTATE_CLIPPLANEENABLE, 0);
    SetTransform(device, D3DTRANSFORMSTATE_WORLD, Multiply(State.clusterMatrix, ClusterPlace()));
    SphereMapUV(State.surface1, static_cast<uint32_t>(State.count1), device);
    SphereMapUV(State.surface0, static_cast<uint32_t>(State.count0), device);

    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // The opaque surface first: its depth then hides the parts of the glowing skin that lie inside
    // or behind it.
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, State.surface1,
                          static_cast<DWORD>(State.count1), 0);

    device->SetTexture(0, FindTexture(kEnvTexture));
    // Added with the kBlendAddOpaque mode the last wall left behind.
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, State.surface0,
                          static_cast<DWORD>(State.count0), 0);
}

void DrawFramingPicture(IDirect3DDevice7* device) {
    // The framing picture covers where its map is dark.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendUnder);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetTexture(0, FindTexture(kOverlayTexture));
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.overlayQuad, 4, 0);

    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendAdd);
}

void DrawCaptions(IDirect3DDevice7* device) {
    if (State.captionOn) {
        IDirectDrawSurface7* caption = FindTexture(kCaptionTexture);
        const uint32_t a = static_cast<uint32_t>(State.captionAlpha);
        DrawOverlay(400.0f, 120.0f, 403.0f, 140.0f, a, caption, device, 0);
        if (State.captionZoomOn)
            DrawOverlay(400.0f, 120.0f, 403.0f, State.captionZoomHeight, a, caption, device, 0);
        if (State.echoesOn) {
            for (int i = 0; i < kEchoCount; ++i) {
                // An echo is never brighter than the caption it repeats.
                if (static_cast<float>(State.captionAlpha) < State.echoAlphas[i])
                    State.echoAlphas[i] = static_cast<float>(State.captionAlpha);
                DrawOverlay(400.0f, 120.0f, 403.0f + State.echoWidths[i], 140.0f,
                            static_cast<uint32_t>(State.echoAlphas[i]), caption, device, 0);
            }
        }
    }
    if (State.secondCaptionOn)
        DrawOverlay(200.0f, 320.0f, 241.0f + State.secondGrow, 137.0f + State.secondGrow,
                    static_cast<uint32_t>(State.secondAlpha), FindTexture(kSecondCaptionTexture),
                    device, 0);
}

// The flash comes after the captions so that it covers them as well.
void DrawFlashAndEnd(IDirect3DDevice7* device) {
    device->SetTexture(0, nullptr);
    if (State.flashOn)
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.flashQuad, 4, 0);

    device->EndScene();
}

}  // namespace

// Takes the frame prepared by UpdatePart. Back to front: the layers without depth, then walls and
// blobs, then the flat pictures in front. The order cannot be changed freely, as the passes hand
// on blend mode, alpha source and material.
int RenderPart(IDirect3DDevice7* device) {
    D3DMATERIAL7 material;
    PolygonizeBlobs();
    BeginMetaballsFrame(device);
    DrawTunnelSquares(device);
    DrawPattern(device);
    DrawBars(device);
    DrawStrips(device);
    DrawWalls(device, &material);
    DrawBlobs(device, &material);
    DrawFramingPicture(device);
    DrawCaptions(device);
    DrawFlashAndEnd(device);
    return 0;
}

int ReleasePart(IDirect3DDevice7* device) {
    (void)device;
    // The null check and the reset let a second call pass without another Release.
    if (State.patternTexture != nullptr) {
        State.patternTexture->Release();
        State.patternTexture = nullptr;
    }
    return 0;
}

// Copied aside and back as bytes by the show's checkpoints.
static_assert(std::is_trivially_copyable_v<PartState>, "the record is copied as bytes");

void AddCarriedState(CarriedBlocks* blocks) {
    blocks->push_back({&State, sizeof State});
}

}  // namespace metaballs
