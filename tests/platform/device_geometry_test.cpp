// Transforms, viewports, depth, clip planes and lighting. With VIEW and
// PROJECTION at identity, a point (x, y, z) lands at NDC (x, y) with y up and
// depth z, so the expected pixels follow from the coordinates alone.
#include <cmath>
#include <cstdlib>

#include "tests/platform/device_fixture.h"

namespace lockstep_test {
namespace {

// The device fixture, under this file's own suite name.
using DeviceGeometryTest = DeviceTest;

D3DMATRIX IdentityMatrix() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

int Channel(uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}
TEST_F(DeviceGeometryTest, ClearTouchesOnlyTheCurrentViewport) {
    ClearAll(0x00000000);
    D3DVIEWPORT7 small{100, 50, 200, 100, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&small), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0), D3D_OK);
    auto pixels = ReadPixels();
    int red = 0, stray = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            bool inside = x >= 100 && x < 300 && y >= 50 && y < 150;
            bool isRed = Pixel(pixels, x, y) == 0xFF0000u;
            red += inside && isRed;
            stray += !inside && isRed;
        }
    EXPECT_EQ(red, 200 * 100);
    EXPECT_EQ(stray, 0);
}

TEST_F(DeviceGeometryTest, ClearWithRectanglesClearsThoseInsideTheViewport) {
    ClearAll(0x00000000);
    D3DRECT rects[2] = {{10, 10, 20, 20}, {630, 470, 700, 500}};
    ASSERT_EQ(device->Clear(2, rects, D3DCLEAR_TARGET, 0x0000FF00, 1.0f, 0), D3D_OK);
    auto pixels = ReadPixels();
    EXPECT_EQ(Pixel(pixels, 15, 15), 0x00FF00u);
    EXPECT_EQ(Pixel(pixels, 25, 15), 0x000000u);
    EXPECT_EQ(Pixel(pixels, 639, 479), 0x00FF00u);
}

TEST_F(DeviceGeometryTest, PreTransformedVerticesAreScreenAbsoluteInAnyViewport) {
    ClearAll(0x00000000);
    D3DVIEWPORT7 small{100, 100, 200, 100, 0.0f, 1.0f};
    device->SetViewport(&small);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->BeginScene();
    DrawRect(150, 120, 160, 130, 0xFFFFFFFF);
    // Whatever lies outside the viewport is not drawn.
    DrawRect(0, 0, 640, 90, 0xFFFF0000);
    device->EndScene();
    auto pixels = ReadPixels();
    EXPECT_EQ(Pixel(pixels, 150, 120), 0xFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 159, 129), 0xFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 160, 130), 0x000000u);
    EXPECT_EQ(Pixel(pixels, 149, 120), 0x000000u);
    EXPECT_EQ(Pixel(pixels, 50, 50), 0x000000u);
}

TEST_F(DeviceGeometryTest, TransformedQuadMapsNdcOntoTheViewportWithYUp) {
    ClearAll(0);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // The top-right quarter of NDC is the top-right quarter of the screen.
    D3DLVERTEX v[4] = {D3DLVERTEX({0, 1, 0.5f}, 0xFFFFFFFF, 0, 0, 0),
                       D3DLVERTEX({1, 1, 0.5f}, 0xFFFFFFFF, 0, 0, 0),
                       D3DLVERTEX({0, 0, 0.5f}, 0xFFFFFFFF, 0, 0, 0),
                       D3DLVERTEX({1, 0, 0.5f}, 0xFFFFFFFF, 0, 0, 0)};
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, v, 4, 0);
    device->EndScene();
    auto pixels = ReadPixels();
    EXPECT_EQ(Pixel(pixels, 320, 0), 0xFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 639, 239), 0xFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 319, 100), 0x000000u);
    EXPECT_EQ(Pixel(pixels, 400, 240), 0x000000u);
}

TEST_F(DeviceGeometryTest, WorldViewAndProjectionApplyInRowVectorOrder) {
    ClearAll(0);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // World scales by 0.5, then view moves +0.5 in x: a unit quad at the
    // origin covers NDC x in [0.5, 1], y in [0, 0.5]. Scaling after the move
    // (the wrong order) would put it elsewhere.
    D3DMATRIX world = IdentityMatrix();
    world._11 = world._22 = 0.5f;
    D3DMATRIX view = IdentityMatrix();
    view._41 = 0.5f;
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    D3DLVERTEX v[4] = {D3DLVERTEX({0, 1, 0.5f}, 0xFFFFFFFF, 0, 0, 0),
                       D3DLVERTEX({1, 1, 0.5f}, 0xFFFFFFFF, 0, 0, 0),
                       D3DLVERTEX({0, 0, 0.5f}, 0xFFFFFFFF, 0, 0, 0),
                       D3DLVERTEX({1, 0, 0.5f}, 0xFFFFFFFF, 0, 0, 0)};
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, v, 4, 0);
    device->EndScene();
    auto pixels = ReadPixels();
    EXPECT_EQ(Pixel(pixels, 560, 180), 0xFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 470, 180), 0x000000u);
    EXPECT_EQ(Pixel(pixels, 560, 100), 0x000000u);
}

TEST_F(DeviceGeometryTest, DepthTestFollowsZEnableAndZFunc) {
    struct Case {
        DWORD zenable;
        DWORD zwrite;
        uint32_t expected;
    } cases[] = {{D3DZB_TRUE, TRUE, 0xFF0000},
                 {D3DZB_USEW, TRUE, 0xFF0000},
                 {D3DZB_FALSE, TRUE, 0x0000FF},
                 {D3DZB_TRUE, FALSE, 0x0000FF}};
    for (const Case& c : cases) {
        ClearAll(0);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRENDERSTATE_ZENABLE, c.zenable);
        device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, c.zwrite);
        device->BeginScene();
        DrawRect(0, 0, 100, 100, 0xFFFF0000, 0.3f);  // near
        DrawRect(0, 0, 100, 100, 0xFF0000FF, 0.6f);  // far
        device->EndScene();
        EXPECT_EQ(Pixel(ReadPixels(), 50, 50), c.expected)
            << "ZENABLE " << c.zenable << " ZWRITEENABLE " << c.zwrite;
    }
}

TEST_F(DeviceGeometryTest, ProjectedDepthKeepsNearOverFar) {
    // Direct3D's clip depth runs from 0 at the near plane to w at the far one.
    ClearAll(0);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    auto quad = [&](float z, D3DCOLOR colour) {
        D3DLVERTEX v[4] = {
            D3DLVERTEX({-1, 1, z}, colour, 0, 0, 0), D3DLVERTEX({1, 1, z}, colour, 0, 0, 0),
            D3DLVERTEX({-1, -1, z}, colour, 0, 0, 0), D3DLVERTEX({1, -1, z}, colour, 0, 0, 0)};
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, v, 4, 0);
    };
    device->BeginScene();
    quad(0.2f, 0xFF00FF00);
    quad(0.8f, 0xFFFF0000);
    quad(1.5f, 0xFF0000FF);   // beyond the far plane: clipped
    quad(-0.5f, 0xFFFFFFFF);  // before the near plane: clipped
    device->EndScene();
    EXPECT_EQ(Pixel(ReadPixels(), 320, 240), 0x00FF00u);
}

TEST_F(DeviceGeometryTest, ClipPlaneInWorldSpaceCutsAQuad) {
    ClearAll(0);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // The view moves everything +0.5 in x, so world x = -0.5 is camera x = 0,
    // the middle of the screen. Keep x >= -0.5: the right half stays.
    D3DMATRIX view = IdentityMatrix();
    view._41 = 0.5f;
    device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    D3DVALUE plane[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    ASSERT_EQ(device->SetClipPlane(0, plane), D3D_OK);
    device->SetRenderState(D3DRENDERSTATE_CLIPPLANEENABLE, 1);
    D3DLVERTEX v[4] = {D3DLVERTEX({-1.5f, 1, 0.5f}, 0xFFFFFFFF, 0, 0, 0),
                       D3DLVERTEX({0.5f, 1, 0.5f}, 0xFFFFFFFF, 0, 0, 0),
                       D3DLVERTEX({-1.5f, -1, 0.5f}, 0xFFFFFFFF, 0, 0, 0),
                       D3DLVERTEX({0.5f, -1, 0.5f}, 0xFFFFFFFF, 0, 0, 0)};
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, v, 4, 0);
    // Pre-transformed vertices are never clipped by user planes.
    DrawRect(0, 0, 20, 20, 0xFFFF0000);
    device->EndScene();
    auto pixels = ReadPixels();
    EXPECT_EQ(Pixel(pixels, 330, 240), 0xFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 630, 240), 0xFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 310, 240), 0x000000u);
    EXPECT_EQ(Pixel(pixels, 150, 240), 0x000000u);
    EXPECT_EQ(Pixel(pixels, 10, 10), 0xFF0000u);

    device->SetRenderState(D3DRENDERSTATE_CLIPPLANEENABLE, 0);
    ClearAll(0);
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, v, 4, 0);
    device->EndScene();
    EXPECT_EQ(Pixel(ReadPixels(), 150, 240), 0xFFFFFFu) << "disabled planes cut nothing";
}

// A grid of D3DVERTEX over NDC [-1, 1]^2 at depth 0.5, facing the camera,
// fine enough that per-vertex lighting shows shapes.
std::vector<D3DVERTEX> LitGrid(int columns, int rows) {
    std::vector<D3DVERTEX> out;
    auto at = [&](int i, int j) {
        float x = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(columns);
        float y = -1.0f + 2.0f * static_cast<float>(j) / static_cast<float>(rows);
        return D3DVERTEX({x, y, 0.5f}, {0, 0, -1}, 0, 0);
    };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            D3DVERTEX a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
            out.insert(out.end(), {a, c, b, b, c, d});
        }
    return out;
}

void SetWhiteMaterial(LPDIRECT3DDEVICE7 device) {
    D3DMATERIAL7 m{};
    m.diffuse = {1, 1, 1, 1};
    m.ambient = {1, 1, 1, 1};
    device->SetMaterial(&m);
}

TEST_F(DeviceGeometryTest, SpotLightLightsItsConeAndNothingOutside) {
    ClearAll(0);
    SetWhiteMaterial(device);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    D3DLIGHT7 spot{};
    spot.dltType = D3DLIGHT_SPOT;
    spot.dcvDiffuse = {1, 1, 1, 1};
    spot.dvPosition = {0, 0, -1};
    spot.dvDirection = {0, 0, 1};
    spot.dvRange = 100.0f;
    spot.dvAttenuation0 = 1.0f;
    spot.dvFalloff = 1.0f;
    spot.dvTheta = 0.4f;  // full inner angle: radius 1.5 tan 0.2 = 0.30 at the grid
    spot.dvPhi = 0.8f;    // full outer angle: radius 1.5 tan 0.4 = 0.63
    ASSERT_EQ(device->SetLight(0, &spot), D3D_OK);
    ASSERT_EQ(device->LightEnable(0, TRUE), D3D_OK);
    auto grid = LitGrid(80, 60);
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, grid.data(),
                          static_cast<DWORD>(grid.size()), 0);
    device->EndScene();
    auto pixels = ReadPixels();
    // Inside the inner cone N.L is nearly 1.
    EXPECT_GT(Channel(Pixel(pixels, 320, 240), 0), 235);
    EXPECT_GT(Channel(Pixel(pixels, 320 + 40, 240), 0), 220);  // NDC 0.125
    // Between the cones it falls off, outside it is dark.
    int between = Channel(Pixel(pixels, 320 + 144, 240), 0);  // NDC 0.45
    EXPECT_GT(between, 20);
    EXPECT_LT(between, 220);
    EXPECT_EQ(Pixel(pixels, 320 + 240, 240), 0x000000u);  // NDC 0.75
    EXPECT_EQ(Pixel(pixels, 20, 20), 0x000000u);
}

TEST_F(DeviceGeometryTest, PointLightAttenuatesWithDistance) {
    ClearAll(0);
    SetWhiteMaterial(device);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    D3DLIGHT7 point{};
    point.dltType = D3DLIGHT_POINT;
    point.dcvDiffuse = {1, 1, 1, 1};
    point.dvPosition = {0, 0, -1};
    point.dvRange = 100.0f;
    point.dvAttenuation1 = 1.0f;  // 1 / d
    device->SetLight(0, &point);
    device->LightEnable(0, TRUE);
    auto grid = LitGrid(80, 60);
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, grid.data(),
                          static_cast<DWORD>(grid.size()), 0);
    device->EndScene();
    auto pixels = ReadPixels();
    // Straight ahead: d = 1.5, N.L = 1, so 255 / 1.5 = 170.
    EXPECT_NEAR(Channel(Pixel(pixels, 320, 240), 8), 170, 4);
    // A range shorter than the distance leaves everything dark.
    point.dvRange = 1.0f;
    device->SetLight(0, &point);
    ClearAll(0);
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, grid.data(),
                          static_cast<DWORD>(grid.size()), 0);
    device->EndScene();
    EXPECT_EQ(Pixel(ReadPixels(), 320, 240), 0x000000u);
}

TEST_F(DeviceGeometryTest, LitVerticesWithoutNormalsShowEmissiveAndAmbientWithVertexAlpha) {
    ClearAll(0x00FFFFFF);
    D3DMATERIAL7 m{};
    m.diffuse = {1, 1, 1, 1};
    m.ambient = {1, 0, 0, 1};
    m.emissive = {0, 0, 0.25f, 0};
    device->SetMaterial(&m);
    D3DLIGHT7 point{};
    point.dltType = D3DLIGHT_POINT;
    point.dcvDiffuse = {1, 1, 1, 1};
    point.dvPosition = {0, 0, -1};
    point.dvRange = 100.0f;
    point.dvAttenuation0 = 1.0f;
    device->SetLight(0, &point);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x00808080);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Vertex colour green with alpha 0x80: the diffuse source, so its alpha is
    // the output alpha, while N.L = 0 keeps its colour out of the sum.
    D3DLVERTEX v[4] = {D3DLVERTEX({-1, 1, 0.5f}, 0x8000FF00, 0, 0, 0),
                       D3DLVERTEX({1, 1, 0.5f}, 0x8000FF00, 0, 0, 0),
                       D3DLVERTEX({-1, -1, 0.5f}, 0x8000FF00, 0, 0, 0),
                       D3DLVERTEX({1, -1, 0.5f}, 0x8000FF00, 0, 0, 0)};
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, v, 4, 0);
    device->EndScene();
    uint32_t p = Pixel(ReadPixels(), 320, 240);
    // Lit colour (0.5, 0, 0.25) at alpha 0.5 over white.
    EXPECT_NEAR(Channel(p, 16), 191, 3);
    EXPECT_NEAR(Channel(p, 8), 127, 3);
    EXPECT_NEAR(Channel(p, 0), 159, 3);
}

TEST_F(DeviceGeometryTest, MaterialGivesTheDiffuseWhenTheVertexHasNoColour) {
    ClearAll(0);
    D3DMATERIAL7 m{};
    m.diffuse = {0, 1, 0, 1};
    device->SetMaterial(&m);
    D3DLIGHT7 light{};
    light.dltType = D3DLIGHT_DIRECTIONAL;
    light.dcvDiffuse = {1, 1, 1, 1};
    light.dvDirection = {0, 0, 1};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    auto grid = LitGrid(4, 4);
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, grid.data(),
                          static_cast<DWORD>(grid.size()), 0);
    device->EndScene();
    EXPECT_EQ(Pixel(ReadPixels(), 320, 240), 0x00FF00u);
}

TEST_F(DeviceGeometryTest, UnlitVerticesKeepTheirColourOrAreWhite) {
    ClearAll(0);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    auto grid = LitGrid(2, 2);
    D3DLVERTEX v[3] = {D3DLVERTEX({-1, -1, 0.5f}, 0xFF102030, 0, 0, 0),
                       D3DLVERTEX({-1, -0.5f, 0.5f}, 0xFF102030, 0, 0, 0),
                       D3DLVERTEX({-0.5f, -1, 0.5f}, 0xFF102030, 0, 0, 0)};
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, grid.data(),
                          static_cast<DWORD>(grid.size()), 0);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, v, 3, 0);
    device->EndScene();
    auto pixels = ReadPixels();
    EXPECT_EQ(Pixel(pixels, 320, 240), 0xFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 10, 470), 0x102030u);
}

TEST_F(DeviceGeometryTest, IndexedStripsFansAndLinesDraw) {
    ClearAll(0);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    D3DTLVERTEX fan[4] = {Tl(50, 50, 0xFFFF0000), Tl(150, 50, 0xFFFF0000), Tl(150, 150, 0xFFFF0000),
                          Tl(50, 150, 0xFFFF0000)};
    D3DTLVERTEX strip[4] = {Tl(200, 50, 0xFF00FF00), Tl(300, 50, 0xFF00FF00),
                            Tl(200, 150, 0xFF00FF00), Tl(300, 150, 0xFF00FF00)};
    WORD stripIndices[4] = {0, 1, 2, 3};
    D3DTLVERTEX line[2] = {Tl(10, 300, 0xFF0000FF), Tl(600, 300, 0xFF0000FF)};
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, fan, 4, 0);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, strip, 4, stripIndices, 4,
                                 0);
    device->DrawPrimitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, line, 2, 0);
    device->EndScene();
    auto pixels = ReadPixels();
    EXPECT_EQ(Pixel(pixels, 100, 100), 0xFF0000u);
    EXPECT_EQ(Pixel(pixels, 250, 100), 0x00FF00u);
    EXPECT_EQ(Pixel(pixels, 300, 300), 0x0000FFu);
}

}  // namespace
}  // namespace lockstep_test
