// The shader variants: every texture operation and argument as the picture
// shows it, values that stay right when draws move between variants, clip
// planes enabled one by one, lights of each type and the specular highlight,
// the anisotropic filters on a software rasteriser, and a warm frame that
// builds nothing.
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/gl_context.h"
#include "platform/program_stats.h"
#include "tests/platform/device_fixture.h"

namespace lockstep_test {
namespace {

// The device fixture, under this file's own suite name.
using DeviceProgramTest = DeviceTest;

bool Near(uint32_t a, uint32_t b, int tolerance = 2) {
    for (int shift = 0; shift < 24; shift += 8) {
        int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance)
            return false;
    }
    return true;
}

struct Rgba {
    float r, g, b, a;
};

Rgba Unpack(uint32_t argb) {
    return Rgba{static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f};
}

uint32_t Pack(float r, float g, float b) {
    auto byte = [](float v) {
        return static_cast<uint32_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f));
    };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

D3DMATRIX Translation(float x, float y, float z) {
    D3DMATRIX m = Identity();
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

// ---------------------------------------------------------------- operations

constexpr uint32_t kTexel = 0x80C06030;
constexpr uint32_t kDiffuse = 0x40306090;
constexpr uint32_t kFactor = 0xC0204080;
constexpr uint32_t kSpecular = 0x00A05010;

struct OperationCase {
    const char* name;
    DWORD op, arg1, arg2;
    // The expected colour from texel, diffuse, factor and specular, per channel.
    float (*expected)(float t, float d, float f, float s, float ta, float da, float fa);
};

class ColourOperationTest : public DeviceTest,
                            public ::testing::WithParamInterface<OperationCase> {};

// A full-screen quad with one texel colour, one diffuse and one specular
// colour; the colour operation alone decides the picture.
TEST_P(ColourOperationTest, ColourIsTheOperationsFormula) {
    const OperationCase& c = GetParam();
    LPDIRECTDRAWSURFACE7 texture = CreateTexture(2, 2, std::vector<uint32_t>(4, kTexel), false);
    ASSERT_NE(texture, nullptr);
    ClearAll(0);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, kFactor);
    device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
    D3DTLVERTEX quad[4] = {D3DTLVERTEX({0, 0, 0.5f}, 0.5f, kDiffuse, kSpecular, 0, 0),
                           D3DTLVERTEX({640, 0, 0.5f}, 0.5f, kDiffuse, kSpecular, 1, 0),
                           D3DTLVERTEX({0, 480, 0.5f}, 0.5f, kDiffuse, kSpecular, 0, 1),
                           D3DTLVERTEX({640, 480, 0.5f}, 0.5f, kDiffuse, kSpecular, 1, 1)};
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0), D3D_OK);
    device->EndScene();
    device->SetTexture(0, nullptr);
    texture->Release();
    const Rgba t = Unpack(kTexel), d = Unpack(kDiffuse), f = Unpack(kFactor), s = Unpack(kSpecular);
    const uint32_t want = Pack(c.expected(t.r, d.r, f.r, s.r, t.a, d.a, f.a),
                               c.expected(t.g, d.g, f.g, s.g, t.a, d.a, f.a),
                               c.expected(t.b, d.b, f.b, s.b, t.a, d.a, f.a));
    const uint32_t got = Pixel(ReadPixels(), 320, 240);
    EXPECT_TRUE(Near(got, want)) << std::hex << got << " expected " << want;
}

constexpr DWORD kTex = D3DTA_TEXTURE, kDif = D3DTA_DIFFUSE, kCur = D3DTA_CURRENT;
constexpr DWORD kComplement = 0x10, kReplicate = 0x20;

INSTANTIATE_TEST_SUITE_P(
    DeviceOperations, ColourOperationTest,
    ::testing::Values(
        OperationCase{"Disable", D3DTOP_DISABLE, kTex, kCur,
                      [](float, float d, float, float, float, float, float) { return d; }},
        OperationCase{"SelectTexture", D3DTOP_SELECTARG1, kTex, kCur,
                      [](float t, float, float, float, float, float, float) { return t; }},
        OperationCase{"SelectCurrentIsDiffuse", D3DTOP_SELECTARG2, kTex, kCur,
                      [](float, float d, float, float, float, float, float) { return d; }},
        OperationCase{"SelectFactor", D3DTOP_SELECTARG1, D3DTA_TFACTOR, kCur,
                      [](float, float, float f, float, float, float, float) { return f; }},
        OperationCase{"SelectSpecular", D3DTOP_SELECTARG2, kTex, D3DTA_SPECULAR,
                      [](float, float, float, float s, float, float, float) { return s; }},
        OperationCase{"ComplementTexture", D3DTOP_SELECTARG1, kTex | kComplement, kCur,
                      [](float t, float, float, float, float, float, float) { return 1 - t; }},
        OperationCase{"ReplicateTextureAlpha", D3DTOP_SELECTARG1, kTex | kReplicate, kCur,
                      [](float, float, float, float, float ta, float, float) { return ta; }},
        OperationCase{"ComplementThenReplicate", D3DTOP_SELECTARG1, kTex | kComplement | kReplicate,
                      kCur,
                      [](float, float, float, float, float ta, float, float) { return 1 - ta; }},
        OperationCase{"Modulate", D3DTOP_MODULATE, kTex, kDif,
                      [](float t, float d, float, float, float, float, float) { return t * d; }},
        OperationCase{"Modulate2x", D3DTOP_MODULATE2X, kTex, kDif,
                      [](float t, float d, float, float, float, float, float) {
                          return std::fmin(2 * t * d, 1.0f);
                      }},
        OperationCase{"Modulate4x", D3DTOP_MODULATE4X, kTex, kDif,
                      [](float t, float d, float, float, float, float, float) {
                          return std::fmin(4 * t * d, 1.0f);
                      }},
        OperationCase{"Add", D3DTOP_ADD, kTex, kDif,
                      [](float t, float d, float, float, float, float, float) {
                          return std::fmin(t + d, 1.0f);
                      }},
        OperationCase{"AddSigned", D3DTOP_ADDSIGNED, kTex, kDif,
                      [](float t, float d, float, float, float, float, float) {
                          return std::fmin(std::fmax(t + d - 0.5f, 0.0f), 1.0f);
                      }},
        OperationCase{"AddSigned2x", static_cast<DWORD>(9), kTex, kDif,
                      [](float t, float d, float, float, float, float, float) {
                          return std::fmin(std::fmax(2 * (t + d - 0.5f), 0.0f), 1.0f);
                      }},
        OperationCase{"Subtract", static_cast<DWORD>(10), kTex, kDif,
                      [](float t, float d, float, float, float, float, float) {
                          return std::fmax(t - d, 0.0f);
                      }},
        OperationCase{"AddSmooth", static_cast<DWORD>(11), kTex, kDif,
                      [](float t, float d, float, float, float, float, float) {
                          return std::fmin(t + d - t * d, 1.0f);
                      }},
        OperationCase{"BlendDiffuseAlpha", static_cast<DWORD>(12), kTex, kDif,
                      [](float t, float d, float, float, float, float da, float) {
                          return t * da + d * (1 - da);
                      }},
        OperationCase{"BlendTextureAlpha", static_cast<DWORD>(13), kTex, kDif,
                      [](float t, float d, float, float, float ta, float, float) {
                          return t * ta + d * (1 - ta);
                      }},
        OperationCase{"BlendFactorAlpha", static_cast<DWORD>(14), kTex, kDif,
                      [](float t, float d, float, float, float, float, float fa) {
                          return t * fa + d * (1 - fa);
                      }},
        OperationCase{"BlendTextureAlphaPremultiplied", static_cast<DWORD>(15), kTex, kDif,
                      [](float t, float d, float, float, float ta, float, float) {
                          return std::fmin(t + d * (1 - ta), 1.0f);
                      }},
        OperationCase{"BlendCurrentAlpha", static_cast<DWORD>(16), kTex, kDif,
                      [](float t, float d, float, float, float, float da, float) {
                          return t * da + d * (1 - da);
                      }},
        OperationCase{"UnknownOperationModulates", static_cast<DWORD>(24), kTex, kDif,
                      [](float t, float d, float, float, float, float, float) { return t * d; }},
        OperationCase{"ArgumentsSwapped", static_cast<DWORD>(10), kDif, kTex,
                      [](float t, float d, float, float, float, float, float) {
                          return std::fmax(d - t, 0.0f);
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

class AlphaOperationTest : public DeviceTest,
                           public ::testing::WithParamInterface<OperationCase> {};

// The alpha result weights a white source over black (SRCALPHA, ZERO), so the
// picture's grey level is the alpha operation's result.
TEST_P(AlphaOperationTest, AlphaIsTheOperationsFormula) {
    const OperationCase& c = GetParam();
    LPDIRECTDRAWSURFACE7 texture = CreateTexture(2, 2, std::vector<uint32_t>(4, kTexel), false);
    ASSERT_NE(texture, nullptr);
    const uint32_t factor = (kFactor & 0xFF000000u) | 0x00FFFFFFu;
    ClearAll(0);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, factor);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.op);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.arg1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.arg2);
    device->BeginScene();
    DrawRect(0, 0, 640, 480, kDiffuse);
    device->EndScene();
    device->SetTexture(0, nullptr);
    texture->Release();
    const Rgba t = Unpack(kTexel), d = Unpack(kDiffuse), f = Unpack(factor);
    const float a = c.expected(t.a, d.a, f.a, 0, t.a, d.a, f.a);
    const uint32_t want = Pack(a, a, a);
    const uint32_t got = Pixel(ReadPixels(), 320, 240);
    EXPECT_TRUE(Near(got, want)) << std::hex << got << " expected " << want;
}

INSTANTIATE_TEST_SUITE_P(
    DeviceOperations, AlphaOperationTest,
    ::testing::Values(
        OperationCase{"Disable", D3DTOP_DISABLE, kTex, kCur,
                      [](float, float d, float, float, float, float, float) { return d; }},
        OperationCase{"SelectTexture", D3DTOP_SELECTARG1, kTex, kCur,
                      [](float t, float, float, float, float, float, float) { return t; }},
        OperationCase{"SelectDiffuse", D3DTOP_SELECTARG2, kTex, kCur,
                      [](float, float d, float, float, float, float, float) { return d; }},
        OperationCase{"SelectFactor", D3DTOP_SELECTARG1, D3DTA_TFACTOR, kCur,
                      [](float, float, float f, float, float, float, float) { return f; }},
        OperationCase{"ComplementTexture", D3DTOP_SELECTARG1, kTex | kComplement, kCur,
                      [](float t, float, float, float, float, float, float) { return 1 - t; }},
        OperationCase{"Modulate", D3DTOP_MODULATE, kTex, kCur,
                      [](float t, float d, float, float, float, float, float) { return t * d; }},
        OperationCase{"Add", D3DTOP_ADD, kTex, kCur,
                      [](float t, float d, float, float, float, float, float) {
                          return std::fmin(t + d, 1.0f);
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- switching
// Each variant holds its own uniforms. A variant that comes back into use must
// get the matrices and colours set while another variant drew.
TEST_F(DeviceProgramTest, VariantsComingBackGetTheValuesSetMeanwhile) {
    LPDIRECTDRAWSURFACE7 red = CreateTexture(2, 2, std::vector<uint32_t>(4, 0xFFFF0000), false);
    ASSERT_NE(red, nullptr);
    ClearAll(0);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    auto quad = [&](D3DCOLOR colour) {
        D3DLVERTEX v[4] = {D3DLVERTEX({-0.4f, 0.4f, 0.5f}, colour, 0, 0, 0),
                           D3DLVERTEX({0.4f, 0.4f, 0.5f}, colour, 0, 1, 0),
                           D3DLVERTEX({-0.4f, -0.4f, 0.5f}, colour, 0, 0, 1),
                           D3DLVERTEX({0.4f, -0.4f, 0.5f}, colour, 0, 1, 1)};
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, v, 4, 0), D3D_OK);
    };
    device->BeginScene();
    D3DMATRIX left = Translation(-0.5f, 0, 0), right = Translation(0.5f, 0, 0);
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &left);
    quad(0xFFFFFFFF);  // untextured variant, on the left
    device->SetTexture(0, red);
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &right);
    quad(0xFFFFFFFF);  // textured variant, on the right
    device->SetTexture(0, nullptr);
    quad(0xFF00FF00);  // the untextured variant again: on the right now
    // A viewport moved while the textured variant is away.
    D3DVIEWPORT7 lower{0, 240, 640, 240, 0.0f, 1.0f};
    device->SetViewport(&lower);
    device->SetTexture(0, red);
    D3DMATRIX centre = Identity();
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &centre);
    quad(0xFFFFFFFF);  // textured, middle of the lower half
    device->EndScene();
    device->SetTexture(0, nullptr);
    red->Release();
    auto pixels = ReadPixels();
    EXPECT_EQ(Pixel(pixels, 160, 240), 0xFFFFFFu) << "the first quad stays on the left";
    EXPECT_EQ(Pixel(pixels, 480, 240), 0x00FF00u) << "the last untextured quad moved right";
    EXPECT_EQ(Pixel(pixels, 320, 360), 0xFF0000u) << "the textured quad in the lower viewport";
    EXPECT_EQ(Pixel(pixels, 320, 120), 0x000000u);
}

// ---------------------------------------------------------------- clip planes

// Only the enabled planes cut, whichever they are: plane 2 on its own, with
// planes 0 and 1 set to cut everything but disabled.
TEST_F(DeviceProgramTest, OnlyEnabledClipPlanesCut) {
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    D3DVALUE everything[4] = {0.0f, 0.0f, 0.0f, -1.0f};
    D3DVALUE leftOut[4] = {1.0f, 0.0f, 0.0f, 0.0f};  // keeps x >= 0
    device->SetClipPlane(0, everything);
    device->SetClipPlane(1, everything);
    device->SetClipPlane(2, leftOut);
    D3DLVERTEX v[4] = {D3DLVERTEX({-1, 1, 0.5f}, 0xFFFFFFFF, 0, 0, 0),
                       D3DLVERTEX({1, 1, 0.5f}, 0xFFFFFFFF, 0, 0, 0),
                       D3DLVERTEX({-1, -1, 0.5f}, 0xFFFFFFFF, 0, 0, 0),
                       D3DLVERTEX({1, -1, 0.5f}, 0xFFFFFFFF, 0, 0, 0)};
    struct Case {
        DWORD mask;
        uint32_t left, right;
    };
    for (Case c : {Case{4, 0x000000, 0xFFFFFF}, Case{0, 0xFFFFFF, 0xFFFFFF},
                   Case{1, 0x000000, 0x000000}, Case{4, 0x000000, 0xFFFFFF}}) {
        ClearAll(0);
        device->SetRenderState(D3DRENDERSTATE_CLIPPLANEENABLE, c.mask);
        device->BeginScene();
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, v, 4, 0);
        device->EndScene();
        auto pixels = ReadPixels();
        EXPECT_EQ(Pixel(pixels, 100, 240), c.left) << "mask " << c.mask;
        EXPECT_EQ(Pixel(pixels, 540, 240), c.right) << "mask " << c.mask;
    }
}

// ---------------------------------------------------------------- lighting

// A quad over the whole screen facing the camera (normals towards -z), lit
// from the material's white diffuse.
void DrawLitQuad(LPDIRECT3DDEVICE7 device) {
    const D3DVECTOR n{0, 0, -1};
    D3DVERTEX v[4] = {D3DVERTEX({-1, 1, 0.5f}, n, 0, 0), D3DVERTEX({1, 1, 0.5f}, n, 1, 0),
                      D3DVERTEX({-1, -1, 0.5f}, n, 0, 1), D3DVERTEX({1, -1, 0.5f}, n, 1, 1)};
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_VERTEX, v, 4, 0), D3D_OK);
}

void SetLitMaterial(LPDIRECT3DDEVICE7 device, D3DCOLORVALUE specular) {
    D3DMATERIAL7 m{};
    m.diffuse = {1, 1, 1, 1};
    m.specular = specular;
    m.power = 1.0f;
    device->SetMaterial(&m);
}

D3DLIGHT7 Light(D3DLIGHTTYPE type, D3DCOLORVALUE diffuse) {
    D3DLIGHT7 l{};
    l.dltType = type;
    l.dcvDiffuse = diffuse;
    l.dvRange = 100.0f;
    l.dvAttenuation0 = 1.0f;
    return l;
}

// Each enabled light adds its own term, whatever its type and slot: a
// directional red, a point green, and neither a disabled blue light between
// them nor a blue spot light turned away from the quad.
TEST_F(DeviceProgramTest, EnabledLightsOfEachTypeAddTheirOwnTerms) {
    ClearAll(0);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    SetLitMaterial(device, {0, 0, 0, 0});
    D3DLIGHT7 sun = Light(D3DLIGHT_DIRECTIONAL, {0.25f, 0, 0, 1});
    sun.dvDirection = {0, 0, 1};
    D3DLIGHT7 off = Light(D3DLIGHT_DIRECTIONAL, {0, 0, 1, 1});
    off.dvDirection = {0, 0, 1};
    D3DLIGHT7 lamp = Light(D3DLIGHT_POINT, {0, 0.5f, 0, 1});
    lamp.dvPosition = {0, 0, -10};
    D3DLIGHT7 spot = Light(D3DLIGHT_SPOT, {0, 0, 1, 1});
    spot.dvPosition = {0, 0, -10};
    spot.dvDirection = {0, 0, -1};
    spot.dvTheta = 0.2f;
    spot.dvPhi = 0.4f;
    spot.dvFalloff = 1.0f;
    device->SetLight(0, &sun);
    device->SetLight(1, &off);
    device->SetLight(2, &lamp);
    device->SetLight(3, &spot);
    device->LightEnable(0, TRUE);
    device->LightEnable(2, TRUE);
    device->LightEnable(3, TRUE);
    device->BeginScene();
    DrawLitQuad(device);
    device->EndScene();
    const uint32_t centre = Pixel(ReadPixels(), 320, 240);
    EXPECT_TRUE(Near(centre, 0x408000)) << std::hex << centre;

    // The same lights without the point light: the variant for two lights.
    device->LightEnable(2, FALSE);
    ClearAll(0);
    device->BeginScene();
    DrawLitQuad(device);
    device->EndScene();
    const uint32_t without = Pixel(ReadPixels(), 320, 240);
    EXPECT_TRUE(Near(without, 0x400000)) << std::hex << without;
}

// SPECULARENABLE adds the highlight: light and eye both straight ahead, so
// N.H = 1 and the material's specular colour times the light's is added.
TEST_F(DeviceProgramTest, SpecularEnableAddsTheHighlight) {
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_LOCALVIEWER, FALSE);
    SetLitMaterial(device, {0, 0, 0.5f, 1});
    D3DLIGHT7 sun = Light(D3DLIGHT_DIRECTIONAL, {0.25f, 0, 0, 1});
    sun.dcvSpecular = {1, 1, 1, 1};
    sun.dvDirection = {0, 0, 1};
    device->SetLight(0, &sun);
    device->LightEnable(0, TRUE);
    for (BOOL specular : {TRUE, FALSE}) {
        ClearAll(0);
        device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, specular);
        device->BeginScene();
        DrawLitQuad(device);
        device->EndScene();
        const uint32_t centre = Pixel(ReadPixels(), 320, 240);
        EXPECT_TRUE(Near(centre, specular ? 0x400080u : 0x400000u))
            << std::hex << centre << (specular ? " with" : " without") << " specular";
    }
}

// ---------------------------------------------------------------- warm frames

// A frame drawn again with the same states builds no variant.
TEST_F(DeviceProgramTest, AWarmFrameBuildsNoVariant) {
    LPDIRECTDRAWSURFACE7 texture = CreateTexture(2, 2, std::vector<uint32_t>(4, 0xFF808080), true);
    ASSERT_NE(texture, nullptr);
    auto frame = [&] {
        ClearAll(0);
        device->BeginScene();
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetTexture(0, texture);
        DrawRect(0, 0, 100, 100, 0xFFFFFFFF);
        device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
        DrawRect(100, 0, 200, 100, 0xFFFFFFFF);
        device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, FALSE);
        device->SetTexture(0, nullptr);
        DrawRect(200, 0, 300, 100, 0xFF00FF00);
        device->EndScene();
    };
    frame();
    const size_t built = platform::ProgramCount();
    EXPECT_GE(built, 3u) << "textured, keyed and untextured draws are three variants";
    frame();
    EXPECT_EQ(platform::ProgramCount(), built);
    device->SetTexture(0, nullptr);
    texture->Release();
    auto pixels = ReadPixels();
    EXPECT_EQ(Pixel(pixels, 50, 50), 0x808080u);
    EXPECT_EQ(Pixel(pixels, 250, 50), 0x00FF00u);
}

// The variants a frame built, built ahead from their keys in a new context:
// the same frame there builds none and draws the same picture.
TEST_F(DeviceProgramTest, VariantsBuiltAheadLeaveTheFrameNothingToBuild) {
    auto frame = [&] {
        LPDIRECTDRAWSURFACE7 texture =
            CreateTexture(2, 2, std::vector<uint32_t>(4, 0xFF808080), true);
        ClearAll(0);
        device->BeginScene();
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetTexture(0, texture);
        DrawRect(0, 0, 100, 100, 0xFFFFFFFF);
        device->SetTexture(0, nullptr);
        device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, TRUE);
        DrawRect(200, 0, 300, 100, 0xFF00FF00);
        device->EndScene();
        texture->Release();
        return ReadPixels();
    };
    const auto first = frame();
    const std::vector<platform::ProgramKey> keys = platform::ProgramKeys();
    ASSERT_GE(keys.size(), 2u);
    TearDown();
    SetUp();
    // Set-up may build a variant of its own; the frame's others are new here.
    const size_t made = platform::ProgramCount();
    EXPECT_GE(platform::BuildPrograms(keys.data(), keys.size()), keys.size() - made);
    EXPECT_EQ(platform::BuildPrograms(keys.data(), keys.size()), 0u) << "each built once";
    const size_t ahead = platform::ProgramCount();
    const auto again = frame();
    EXPECT_EQ(platform::ProgramCount(), ahead) << "the frame built a variant of its own";
    EXPECT_EQ(again, first);
}

// ---------------------------------------------------------------- filtering

// A floor receding from the camera under a fine checker: where the texture is
// squeezed, anisotropic filtering and plain linear give different pictures.
class DeviceFilterTest : public DeviceTest {
  protected:
    std::vector<uint32_t> DrawFloor(DWORD minFilter, DWORD magFilter) {
        std::vector<uint32_t> texels(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                texels[static_cast<size_t>(y) * 64 + x] = ((x + y) & 1) ? 0xFFFFFFFF : 0xFF000000;
        LPDIRECTDRAWSURFACE7 texture = CreateTexture(64, 64, texels, false);
        EXPECT_NE(texture, nullptr);
        if (texture == nullptr)
            return {};
        // Left-handed perspective, 90 degrees, near 1, far 100.
        D3DMATRIX projection{};
        const float q = 100.0f / 99.0f;
        projection._11 = projection._22 = 1.0f;
        projection._33 = q;
        projection._34 = 1.0f;
        projection._43 = -q;
        device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
        device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, minFilter);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, magFilter);
        device->SetTextureStageState(0, D3DTSS_MAXANISOTROPY, 2);
        device->SetTexture(0, texture);
        D3DLVERTEX v[4] = {D3DLVERTEX({-2, -1, 1.2f}, 0xFFFFFFFF, 0, 0, 0),
                           D3DLVERTEX({2, -1, 1.2f}, 0xFFFFFFFF, 0, 4, 0),
                           D3DLVERTEX({-2, -1, 30}, 0xFFFFFFFF, 0, 0, 16),
                           D3DLVERTEX({2, -1, 30}, 0xFFFFFFFF, 0, 4, 16)};
        ClearAll(0);
        device->BeginScene();
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, v, 4, 0);
        device->EndScene();
        device->SetTexture(0, nullptr);
        texture->Release();
        return ReadPixels();
    }

    static long Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        long count = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            count += !Near(a[i], b[i], 8);
        return count;
    }
};

class DeviceAnisotropyOff : public DeviceFilterTest {
  protected:
    void SetUp() override {
        setenv("LOCKSTEP_ANISOTROPY", "off", 1);
        DeviceFilterTest::SetUp();
    }
    void TearDown() override {
        DeviceFilterTest::TearDown();
        unsetenv("LOCKSTEP_ANISOTROPY");
    }
};

class DeviceAnisotropyOn : public DeviceFilterTest {
  protected:
    void SetUp() override {
        setenv("LOCKSTEP_ANISOTROPY", "on", 1);
        DeviceFilterTest::SetUp();
    }
    void TearDown() override {
        DeviceFilterTest::TearDown();
        unsetenv("LOCKSTEP_ANISOTROPY");
    }
};

TEST_F(DeviceAnisotropyOff, AnisotropicFiltersDrawAsLinear) {
    const auto linear = DrawFloor(D3DTFN_LINEAR, D3DTFG_LINEAR);
    const auto anisotropic = DrawFloor(D3DTFN_ANISOTROPIC, D3DTFG_ANISOTROPIC);
    ASSERT_EQ(linear.size(), 640u * 480u);
    EXPECT_EQ(Differing(linear, anisotropic), 0);
}

TEST_F(DeviceAnisotropyOn, AnisotropicFiltersDifferFromLinearWhereGlHasThem) {
    if (!platform::gl::HaveAnisotropy())
        GTEST_SKIP() << "this GL has no anisotropic filtering";
    const auto linear = DrawFloor(D3DTFN_LINEAR, D3DTFG_LINEAR);
    const auto anisotropic = DrawFloor(D3DTFN_ANISOTROPIC, D3DTFG_ANISOTROPIC);
    ASSERT_EQ(linear.size(), 640u * 480u);
    EXPECT_GT(Differing(linear, anisotropic), 1000);
}

TEST_F(DeviceFilterTest, SoftwareRasterisersDrawAnisotropicAsLinearByDefault) {
    if (std::getenv("LOCKSTEP_ANISOTROPY") != nullptr)
        GTEST_SKIP() << "LOCKSTEP_ANISOTROPY decides here";
    const auto linear = DrawFloor(D3DTFN_LINEAR, D3DTFG_LINEAR);
    const auto anisotropic = DrawFloor(D3DTFN_ANISOTROPIC, D3DTFG_ANISOTROPIC);
    ASSERT_EQ(linear.size(), 640u * 480u);
    if (platform::gl::SoftwareRenderer() || !platform::gl::HaveAnisotropy())
        EXPECT_EQ(Differing(linear, anisotropic), 0);
    else
        EXPECT_GT(Differing(linear, anisotropic), 1000);
}

}  // namespace
}  // namespace lockstep_test
