// Render states and texture stage 0 as the picture shows them: blending,
// the texture operations, stencil, culling, shading, colour keys and WRAP0.
#include <cstdlib>

#include "tests/platform/device_fixture.h"

namespace lockstep_test {
namespace {

// The device fixture, under this file's own suite name.
using DeviceStatesTest = DeviceTest;

bool Near(uint32_t a, uint32_t b, int tolerance = 2) {
    for (int shift = 0; shift < 32; shift += 8) {
        int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- blending

struct BlendCase {
    const char* name;
    DWORD source, dest;
    DWORD vertexAlpha;
    uint32_t expected;  // over 0x404040 with texture colour 0x802010
};

class BlendTest : public DeviceTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendTest, OverlayBlendsTextureWeightedByVertexAlpha) {
    const BlendCase& c = GetParam();
    LPDIRECTDRAWSURFACE7 texture = CreateTexture(2, 2, std::vector<uint32_t>(4, 0x00802010));
    ClearAll(0x00404040);
    device->BeginScene();
    // The overlay routine's states: additive by default, alpha from the vertex.
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, c.source);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, c.dest);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    DrawRect(0, 0, 640, 480, (c.vertexAlpha << 24) | 0x00FFFFFF);
    device->EndScene();
    device->SetTexture(0, nullptr);
    texture->Release();
    auto pixels = ReadPixels();
    EXPECT_TRUE(Near(Pixel(pixels, 320, 240), c.expected))
        << std::hex << Pixel(pixels, 320, 240) << " expected " << c.expected;
}

INSTANTIATE_TEST_SUITE_P(
    Factors, BlendTest,
    ::testing::Values(
        BlendCase{"AdditiveAlphaZeroLeavesTarget", D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0, 0x404040},
        BlendCase{"AdditiveAlphaFullAddsTexture", D3DBLEND_SRCALPHA, D3DBLEND_ONE, 255, 0xC06050},
        BlendCase{"AdditiveHalfAlphaAddsHalf", D3DBLEND_SRCALPHA, D3DBLEND_ONE, 128, 0x805048},
        BlendCase{"OneOneAdds", D3DBLEND_ONE, D3DBLEND_ONE, 0, 0xC06050},
        BlendCase{"ZeroOneKeepsTarget", D3DBLEND_ZERO, D3DBLEND_ONE, 255, 0x404040},
        BlendCase{"OneZeroReplaces", D3DBLEND_ONE, D3DBLEND_ZERO, 0, 0x802010},
        BlendCase{"SrcAlphaInvSrcAlphaMixes", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 128,
                  0x603028},
        BlendCase{"InvSrcAlphaSrcAlphaAtFullKeepsTarget", D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA,
                  255, 0x404040},
        BlendCase{"DestColorZeroMultiplies", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0, 0x200804},
        BlendCase{"BothSrcAlphaIgnoresDestBlend", D3DBLEND_BOTHSRCALPHA, D3DBLEND_ONE, 128,
                  0x603028}),
    [](const auto& info) { return std::string(info.param.name); });
TEST_F(DeviceStatesTest, BlendingOffReplacesWhateverTheFactors) {
    ClearAll(0x00404040);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    device->BeginScene();
    DrawRect(0, 0, 640, 480, 0x00102030);
    device->EndScene();
    EXPECT_EQ(Pixel(ReadPixels(), 5, 5), 0x102030u);
}

// ---------------------------------------------------------------- texture stage 0

struct StageCase {
    const char* name;
    bool textured;
    DWORD colorOp, alphaOp;
    uint32_t expected;  // ARGB in an ARGB render target
};

// Texture texel 0x80806040, vertex colour 0x40FF8020.
class StageTest : public DeviceTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(StageTest, OperationCombinesTextureAndDiffuse) {
    const StageCase& c = GetParam();
    // An ARGB render target keeps the alpha the stage produced.
    DDSURFACEDESC2 desc = EmptyDesc();
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = 64;
    desc.dwHeight = 64;
    desc.ddpfPixelFormat = TextureFormat(32, true);
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE;
    LPDIRECTDRAWSURFACE7 target = nullptr;
    ASSERT_EQ(ddraw->CreateSurface(&desc, &target, nullptr), DD_OK);
    LPDIRECTDRAWSURFACE7 texture = CreateTexture(2, 2, std::vector<uint32_t>(4, 0x80806040));
    ASSERT_EQ(device->SetRenderTarget(target, 0), D3D_OK);
    D3DVIEWPORT7 viewport{0, 0, 64, 64, 0.0f, 1.0f};
    device->SetViewport(&viewport);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetTexture(0, c.textured ? texture : nullptr);
    device->SetTextureStageState(0, D3DTSS_COLOROP, c.colorOp);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
    device->BeginScene();
    DrawRect(0, 0, 64, 64, 0x40FF8020);
    device->EndScene();
    auto pixels = ReadPixels(target);
    device->SetRenderTarget(back, 0);
    device->SetTexture(0, nullptr);
    texture->Release();
    target->Release();
    uint32_t got = pixels[32 * 64 + 32];
    EXPECT_TRUE(Near(got, c.expected)) << std::hex << got << " expected " << c.expected;
}

INSTANTIATE_TEST_SUITE_P(
    Operations, StageTest,
    ::testing::Values(
        StageCase{"DefaultsModulateColourSelectTextureAlpha", true, D3DTOP_MODULATE,
                  D3DTOP_SELECTARG1, 0x80803008},
        StageCase{"SelectArg1IsTheTexture", true, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, 0x80806040},
        StageCase{"SelectArg2IsTheDiffuse", true, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, 0x40FF8020},
        StageCase{"ModulateMultiplies", true, D3DTOP_MODULATE, D3DTOP_MODULATE, 0x20803008},
        StageCase{"AddSaturates", true, D3DTOP_ADD, D3DTOP_ADD, 0xC0FFE060},
        StageCase{"NoTextureSelectArg1PassesDiffuse", false, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1,
                  0x40FF8020},
        StageCase{"NoTextureModulatePassesDiffuse", false, D3DTOP_MODULATE, D3DTOP_MODULATE,
                  0x40FF8020},
        StageCase{"NoTextureAddPassesDiffuse", false, D3DTOP_ADD, D3DTOP_ADD, 0x40FF8020}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- stencil

TEST_F(DeviceStatesTest, StencilReplaceThenEqualAndNotEqualMaskTheScreen) {
    ClearAll(0x00000080);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->BeginScene();
    // Mark a band with 5, leaving the colours as they are (the iris's states).
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_REPLACE);
    device->SetRenderState(D3DRENDERSTATE_STENCILFAIL, D3DSTENCILOP_REPLACE);
    device->SetRenderState(D3DRENDERSTATE_STENCILZFAIL, D3DSTENCILOP_REPLACE);
    device->SetRenderState(D3DRENDERSTATE_STENCILREF, 5);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    DrawRect(200, 0, 400, 480, 0xFFFFFFFF);
    device->EndScene();
    auto marked = ReadPixels();
    EXPECT_EQ(Pixel(marked, 300, 240), 0x000080u) << "marking leaves the colours";

    device->BeginScene();
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRENDERSTATE_STENCILFAIL, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRENDERSTATE_STENCILZFAIL, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_EQUAL);
    DrawRect(0, 0, 640, 240, 0xFF00FF00);
    device->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_NOTEQUAL);
    DrawRect(0, 240, 640, 480, 0xFFFF0000);
    device->EndScene();
    auto pixels = ReadPixels();
    EXPECT_EQ(Pixel(pixels, 300, 100), 0x00FF00u) << "EQUAL draws inside the mark";
    EXPECT_EQ(Pixel(pixels, 100, 100), 0x000080u) << "EQUAL leaves the outside";
    EXPECT_EQ(Pixel(pixels, 300, 400), 0x000080u) << "NOTEQUAL leaves the mark";
    EXPECT_EQ(Pixel(pixels, 100, 400), 0xFF0000u) << "NOTEQUAL draws outside";
    EXPECT_EQ(Pixel(pixels, 199, 100), 0x000080u);
    EXPECT_EQ(Pixel(pixels, 200, 100), 0x00FF00u);
    EXPECT_EQ(Pixel(pixels, 399, 100), 0x00FF00u);
    EXPECT_EQ(Pixel(pixels, 400, 100), 0x000080u);
}

// A triangle pair facing the viewer on screen as the show winds its quads:
// clockwise, front-facing under the default CCW culling.
void DrawClockwiseRect(LPDIRECT3DDEVICE7 device, float x0, float y0, float x1, float y1, float z) {
    D3DTLVERTEX v[6] = {
        D3DTLVERTEX({x0, y0, z}, 0.5f, 0xFFFFFFFF, 0, 0, 0),
        D3DTLVERTEX({x1, y0, z}, 0.5f, 0xFFFFFFFF, 0, 0, 0),
        D3DTLVERTEX({x0, y1, z}, 0.5f, 0xFFFFFFFF, 0, 0, 0),
        D3DTLVERTEX({x1, y0, z}, 0.5f, 0xFFFFFFFF, 0, 0, 0),
        D3DTLVERTEX({x1, y1, z}, 0.5f, 0xFFFFFFFF, 0, 0, 0),
        D3DTLVERTEX({x0, y1, z}, 0.5f, 0xFFFFFFFF, 0, 0, 0),
    };
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 6, 0);
}

void DrawCounterClockwiseRect(LPDIRECT3DDEVICE7 device, float x0, float y0, float x1, float y1,
                              float z) {
    D3DTLVERTEX v[6] = {
        D3DTLVERTEX({x0, y0, z}, 0.5f, 0xFFFFFFFF, 0, 0, 0),
        D3DTLVERTEX({x0, y1, z}, 0.5f, 0xFFFFFFFF, 0, 0, 0),
        D3DTLVERTEX({x1, y0, z}, 0.5f, 0xFFFFFFFF, 0, 0, 0),
        D3DTLVERTEX({x1, y0, z}, 0.5f, 0xFFFFFFFF, 0, 0, 0),
        D3DTLVERTEX({x0, y1, z}, 0.5f, 0xFFFFFFFF, 0, 0, 0),
        D3DTLVERTEX({x1, y1, z}, 0.5f, 0xFFFFFFFF, 0, 0, 0),
    };
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 6, 0);
}

TEST_F(DeviceStatesTest, DepthPassStencilVolumeCountsWithIncrSatAndDecrSat) {
    ClearAll(0x00000000);
    device->BeginScene();
    // The receiver: the left half of the screen at depth 0.5.
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    DrawRect(0, 0, 320, 480, 0xFF202020);
    // The volume spans the middle band: its front cap in front of the receiver,
    // its back cap behind it. Colours stay; only the stencil counts.
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_ALWAYS);
    // Front faces (clockwise on screen) add one where they pass the depth test.
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_INCRSAT);
    DrawClockwiseRect(device, 160, 100, 480, 380, 0.3f);
    DrawCounterClockwiseRect(device, 160, 100, 480, 380, 0.7f);  // culled here
    // Back faces take one away where they pass; a back face alone at the far
    // right must not wrap below zero.
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CW);
    device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_DECRSAT);
    DrawClockwiseRect(device, 160, 100, 480, 380, 0.3f);  // culled here
    DrawCounterClockwiseRect(device, 160, 100, 480, 380, 0.7f);
    DrawCounterClockwiseRect(device, 560, 0, 640, 480, 0.7f);
    // Show the counts: red where the stencil is 1, green where it is not 0.
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRENDERSTATE_STENCILREF, 1);
    device->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_EQUAL);
    DrawRect(0, 0, 640, 240, 0xFFFF0000);
    device->SetRenderState(D3DRENDERSTATE_STENCILREF, 0);
    device->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_NOTEQUAL);
    DrawRect(0, 240, 640, 480, 0xFF00FF00);
    device->EndScene();
    auto pixels = ReadPixels();
    EXPECT_EQ(Pixel(pixels, 240, 200), 0xFF0000u) << "receiver inside the volume";
    EXPECT_EQ(Pixel(pixels, 400, 200), 0x000000u) << "volume over empty space";
    EXPECT_EQ(Pixel(pixels, 80, 200), 0x202020u) << "receiver outside the volume";
    EXPECT_EQ(Pixel(pixels, 240, 300), 0x00FF00u) << "count 1 is not 0";
    EXPECT_EQ(Pixel(pixels, 400, 300), 0x000000u) << "front and back cancel";
    EXPECT_EQ(Pixel(pixels, 600, 300), 0x000000u) << "DECRSAT stops at 0";
}

TEST_F(DeviceStatesTest, IncrSatStopsAtTheTop) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0,
                            1.0f, 255),
              D3D_OK);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    device->BeginScene();
    device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_INCRSAT);
    device->SetRenderState(D3DRENDERSTATE_COLORVERTEX, TRUE);
    DrawRect(0, 0, 640, 480, 0xFF000000);
    device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_EQUAL);
    device->SetRenderState(D3DRENDERSTATE_STENCILREF, 255);
    DrawRect(0, 0, 640, 480, 0xFFFFFFFF);
    device->EndScene();
    EXPECT_EQ(Pixel(ReadPixels(), 320, 240), 0xFFFFFFu);
}

// ---------------------------------------------------------------- culling

struct CullCase {
    const char* name;
    DWORD mode;
    bool clockwise;
    bool drawn;
};

class CullTest : public DeviceTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(CullTest, WindingIsJudgedOnScreen) {
    const CullCase& c = GetParam();
    ClearAll(0);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, c.mode);
    device->BeginScene();
    if (c.clockwise)
        DrawClockwiseRect(device, 100, 100, 300, 300, 0.5f);
    else
        DrawCounterClockwiseRect(device, 100, 100, 300, 300, 0.5f);
    // The same through the transform: projection identity maps x, y in [-1, 1]
    // onto the viewport with y up, so screen winding flips with y.
    D3DLVERTEX cw[3] = {D3DLVERTEX({0.2f, 0.8f, 0.5f}, 0xFFFFFFFF, 0, 0, 0),
                        D3DLVERTEX({0.8f, 0.8f, 0.5f}, 0xFFFFFFFF, 0, 0, 0),
                        D3DLVERTEX({0.2f, 0.2f, 0.5f}, 0xFFFFFFFF, 0, 0, 0)};
    if (!c.clockwise)
        std::swap(cw[1], cw[2]);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, cw, 3, 0);
    device->EndScene();
    auto pixels = ReadPixels();
    EXPECT_EQ(Pixel(pixels, 150, 150) == 0xFFFFFFu, c.drawn) << "pre-transformed";
    // (0.3, 0.7) lands at x = 416, y = 72 in the 640 x 480 viewport.
    EXPECT_EQ(Pixel(pixels, 416, 72) == 0xFFFFFFu, c.drawn) << "transformed";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CullTest,
    ::testing::Values(CullCase{"NoneKeepsClockwise", D3DCULL_NONE, true, true},
                      CullCase{"NoneKeepsCounterClockwise", D3DCULL_NONE, false, true},
                      CullCase{"CcwKeepsClockwise", D3DCULL_CCW, true, true},
                      CullCase{"CcwRemovesCounterClockwise", D3DCULL_CCW, false, false},
                      CullCase{"CwRemovesClockwise", D3DCULL_CW, true, false},
                      CullCase{"CwKeepsCounterClockwise", D3DCULL_CW, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- shading

TEST_F(DeviceStatesTest, FlatShadingTakesTheFirstVertexGouraudBlends) {
    for (DWORD mode : {D3DSHADE_FLAT, D3DSHADE_GOURAUD}) {
        ClearAll(0);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRENDERSTATE_SHADEMODE, mode);
        D3DTLVERTEX v[3] = {Tl(100, 100, 0xFFFF0000), Tl(400, 100, 0xFF00FF00),
                            Tl(100, 400, 0xFF0000FF)};
        device->BeginScene();
        device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0);
        device->EndScene();
        auto pixels = ReadPixels();
        uint32_t centre = Pixel(pixels, 200, 200);
        uint32_t nearGreen = Pixel(pixels, 380, 105);
        if (mode == D3DSHADE_FLAT) {
            EXPECT_EQ(centre, 0xFF0000u);
            EXPECT_EQ(nearGreen, 0xFF0000u);
        } else {
            EXPECT_TRUE(Near(centre, 0x555555, 3)) << std::hex << centre;
            EXPECT_GT((nearGreen >> 8) & 0xFF, 0xE0u);
        }
    }
}

// ---------------------------------------------------------------- colour key

TEST_F(DeviceStatesTest, ColourKeyLeavesHolesWhereTexelsAreBlack) {
    // 2 x 2: black, white / white, black.
    LPDIRECTDRAWSURFACE7 texture =
        CreateTexture(2, 2, {0x00000000, 0x00FFFFFF, 0x00FFFFFF, 0x00000000});
    for (BOOL keyed : {TRUE, FALSE}) {
        ClearAll(0x00FF0000);
        device->SetTexture(0, texture);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, keyed);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        device->BeginScene();
        DrawRect(0, 0, 400, 400, 0xFFFFFFFF);
        device->EndScene();
        auto pixels = ReadPixels();
        // Texel centres: the black ones are holes when keyed.
        EXPECT_EQ(Pixel(pixels, 100, 100), keyed ? 0xFF0000u : 0x000000u);
        EXPECT_EQ(Pixel(pixels, 300, 300), keyed ? 0xFF0000u : 0x000000u);
        EXPECT_EQ(Pixel(pixels, 300, 100), 0xFFFFFFu);
        EXPECT_EQ(Pixel(pixels, 100, 300), 0xFFFFFFu);
        // Near the edge the filtered colour is a grey, but the nearest texel
        // is black, and that decides.
        uint32_t edge = Pixel(pixels, 190, 100);
        if (keyed)
            EXPECT_EQ(edge, 0xFF0000u);
        else
            EXPECT_NE(edge, 0xFF0000u);
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(DeviceStatesTest, ColourKeyNeedsTheSurfaceKey) {
    LPDIRECTDRAWSURFACE7 texture = CreateTexture(1, 1, {0x00000000}, false);
    ClearAll(0x00FF0000);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
    device->BeginScene();
    DrawRect(0, 0, 100, 100, 0xFFFFFFFF);
    device->EndScene();
    EXPECT_EQ(Pixel(ReadPixels(), 50, 50), 0x000000u);
    device->SetTexture(0, nullptr);
    texture->Release();
}

// ---------------------------------------------------------------- WRAP0

struct WrapCase {
    const char* name;
    DWORD wrap;
    int columnLeft, columnRight, rowTop, rowBottom;  // texel seen at 1/4 and 3/4
};

class WrapTest : public DeviceTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapTest, CoordinatesCrossTheSeamTheShortWay) {
    const WrapCase& c = GetParam();
    // 4 x 4 texels: red tells the column, green the row.
    std::vector<uint32_t> texels(16);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            texels[row * 4 + column] =
                static_cast<uint32_t>(((60 * column + 30) << 16) | ((60 * row + 30) << 8));
    LPDIRECTDRAWSURFACE7 texture = CreateTexture(4, 4, texels, false);
    ClearAll(0);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_WRAP0, c.wrap);
    // From 0.875 on the left and top to 0.125 on the right and bottom.
    D3DTLVERTEX quad[4] = {
        Tl(0, 0, 0xFFFFFFFF, 0.875f, 0.875f), Tl(400, 0, 0xFFFFFFFF, 0.125f, 0.875f),
        Tl(0, 400, 0xFFFFFFFF, 0.875f, 0.125f), Tl(400, 400, 0xFFFFFFFF, 0.125f, 0.125f)};
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0);
    device->EndScene();
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRENDERSTATE_WRAP0, 0);
    texture->Release();
    auto pixels = ReadPixels();
    auto column = [](uint32_t p) { return static_cast<int>((((p >> 16) & 0xFF) - 30) / 60); };
    auto row = [](uint32_t p) { return static_cast<int>((((p >> 8) & 0xFF) - 30) / 60); };
    EXPECT_EQ(column(Pixel(pixels, 90, 200)), c.columnLeft);
    EXPECT_EQ(column(Pixel(pixels, 310, 200)), c.columnRight);
    EXPECT_EQ(row(Pixel(pixels, 200, 90)), c.rowTop);
    EXPECT_EQ(row(Pixel(pixels, 200, 310)), c.rowBottom);
}

INSTANTIATE_TEST_SUITE_P(Axes, WrapTest,
                         ::testing::Values(WrapCase{"OffInterpolatesAcross", 0, 2, 1, 2, 1},
                                           WrapCase{"UWrapsOnlyU", D3DWRAP_U, 3, 0, 2, 1},
                                           WrapCase{"VWrapsOnlyV", D3DWRAP_V, 2, 1, 3, 0},
                                           WrapCase{"BothWrap", D3DWRAP_U | D3DWRAP_V, 3, 0, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceStatesTest, WrapAppliesToIndexedTriangleLists) {
    std::vector<uint32_t> texels(16);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            texels[row * 4 + column] = static_cast<uint32_t>((60 * column + 30) << 16);
    LPDIRECTDRAWSURFACE7 texture = CreateTexture(4, 4, texels, false);
    ClearAll(0);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_WRAP0, D3DWRAP_U);
    D3DTLVERTEX v[4] = {Tl(0, 0, 0xFFFFFFFF, 0.875f, 0), Tl(400, 0, 0xFFFFFFFF, 0.125f, 0),
                        Tl(0, 400, 0xFFFFFFFF, 0.875f, 1), Tl(400, 400, 0xFFFFFFFF, 0.125f, 1)};
    WORD indices[6] = {0, 1, 2, 1, 3, 2};
    device->BeginScene();
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 4, indices, 6, 0);
    device->EndScene();
    device->SetTexture(0, nullptr);
    texture->Release();
    auto pixels = ReadPixels();
    EXPECT_EQ(Pixel(pixels, 90, 200) >> 16, 210u);  // column 3
    EXPECT_EQ(Pixel(pixels, 310, 200) >> 16, 30u);  // column 0
}

}  // namespace
}  // namespace lockstep_test
