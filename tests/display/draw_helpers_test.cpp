// The shared drawing helpers. The vertex routines on plain arrays; DrawOverlay and
// SphereMapUV through the real device, DrawOverlay judged by the pixels it leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "display/draw_helpers.h"
#include "tests/support/real_device.h"
#include "textures/texture_registry.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/file_io.h"
#include "tools/writers/picture.h"

namespace {

using test_support::RealDevice;

// ------------------------------------------------------------------- vertex colours

TEST(SetVertexAlpha, KeepsColourAndSetsTheTopByte) {
    // Both vertex layouts go through the same checks, the unprojected one and the screen-space
    // one, so SetVertexAlpha has to find the colour word at its place in either.
    D3DLVERTEX lit[3];
    D3DTLVERTEX screen[3];
    // The old top bytes differ (0xFF, 0x00, 0x7F), so a routine that merged the new alpha into the
    // old one, instead of replacing it, would fail on at least one vertex.
    const D3DCOLOR colours[3] = {0xFF123456, 0x00ABCDEF, 0x7F000001};
    for (int i = 0; i < 3; ++i) {
        lit[i] = D3DLVERTEX(D3DVECTOR{1, 2, 3}, colours[i], 0x11223344, 0.25f, 0.75f);
        screen[i] = D3DTLVERTEX(D3DVECTOR{1, 2, 3}, 1.0f, colours[i], 0x11223344, 0.25f, 0.75f);
    }
    SetVertexAlpha(lit, 3, 0x80);
    // The count is one short of the array: the third vertex is a guard that shows a write past the
    // count.
    SetVertexAlpha(screen, 2, 0x80);
    for (int i = 0; i < 3; ++i) {
        // For the second colour, 0x00ABCDEF & 0x00FFFFFF keeps 0xABCDEF, and with the new top byte
        // that makes 0x80ABCDEF.
        EXPECT_EQ(lit[i].color, 0x80000000u | (colours[i] & 0x00FFFFFFu)) << i;
        EXPECT_EQ(lit[i].specular, 0x11223344u);
        EXPECT_EQ(lit[i].tu, 0.25f);
    }
    EXPECT_EQ(screen[0].color, 0x80123456u);
    EXPECT_EQ(screen[1].color, 0x80ABCDEFu);
    EXPECT_EQ(screen[2].color, colours[2]);  // beyond the count
}

TEST(SetVertexAlpha, CountZeroDoesNothing) {
    D3DLVERTEX v(D3DVECTOR{0, 0, 0}, 0x12345678, 0, 0, 0);
    // The address is valid and the alpha differs from the old 0x12, so a loop that ran once before
    // testing its count would leave 0xFF345678.
    SetVertexAlpha(&v, 0, 0xFF);
    EXPECT_EQ(v.color, 0x12345678u);
}

TEST(SetVertexColor, SetsTheWholeWordOfCountVertices) {
    D3DTLVERTEX screen[3];
    for (auto& v : screen)
        v = D3DTLVERTEX(D3DVECTOR{0, 0, 0}, 1.0f, 0x01020304, 0x05060708, 0, 0);
    // Unlike SetVertexAlpha this replaces the alpha too: the top byte goes from 0x01 to 0xCA. The
    // specular word next to it must keep its value.
    SetVertexColor(screen, 2, 0xCAFEBABE);
    EXPECT_EQ(screen[0].color, 0xCAFEBABEu);
    EXPECT_EQ(screen[1].color, 0xCAFEBABEu);
    EXPECT_EQ(screen[2].color, 0x01020304u);
    EXPECT_EQ(screen[0].specular, 0x05060708u);
    D3DLVERTEX lit(D3DVECTOR{0, 0, 0}, 0x01020304, 0, 0, 0);
    SetVertexColor(&lit, 1, 0xFF00FF00);
    EXPECT_EQ(lit.color, 0xFF00FF00u);
    // A count of zero with the colour zero: a single stray write would wipe out 0xFF00FF00.
    SetVertexColor(&lit, 0, 0x0);
    EXPECT_EQ(lit.color, 0xFF00FF00u);
}

TEST(FreeVertexSet, FreesEachArrayOnceAndIsSafeTwice) {
    // Declared without an initialiser, so the test relies on a new VertexSet already holding
    // pointers that FreeVertexSet accepts.
    VertexSet empty;
    FreeVertexSet(&empty);  // nothing built yet
    EXPECT_EQ(empty.first, nullptr);

    VertexSet set;
    // Two of the three arrays are filled and the third is left as constructed, so a partly built
    // set is released as well. The blocks belong to the set from here on; the test does not free
    // them itself.
    set.first = std::malloc(64);
    set.second = std::malloc(32);
    set.count1 = 2;
    set.count2 = 1;
    set.count3 = 7;
    FreeVertexSet(&set);
    EXPECT_EQ(set.first, nullptr);
    EXPECT_EQ(set.second, nullptr);
    EXPECT_EQ(set.third, nullptr);
    // The counts outlive the release, so code that asks whether a set is built must look at the
    // pointers and not at the counts.
    EXPECT_EQ(set.count1, 2);
    EXPECT_EQ(set.count3, 7);
    FreeVertexSet(&set);  // a second release finds nothing to free
}

// ------------------------------------------------------------------- on the device

class DrawOnDevice : public testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to use
        // d_.device when the device could not be made.
        ASSERT_TRUE(d_.ok()) << d_.failure();
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folders.
        folder_ =
            std::filesystem::temp_directory_path() / ("lockstep-draw-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // A texture of the given 2 x 2 picture (top row first), point-sampled.
    IDirectDrawSurface7* Texture2x2(std::vector<uint32_t> pixels) {
        // The picture takes the way through a file because LoadTextureSurface reads from a path.
        // The BMP has 24 bits per pixel, so the top byte of the given words is not stored.
        writers::Picture picture = writers::MakePicture(2, 2);
        picture.pixels = pixels;
        const std::string path = (folder_ / "quad.bmp").string();
        writers::WriteFileBytes(path, writers::EncodeBmp24(picture));
        IDirectDrawSurface7* texture = nullptr;
        // ASSERT_EQ cannot be used in a function that returns a value, so a failed load is only
        // noted here and the callers check for null before drawing. The caller owns the returned
        // reference and releases it.
        EXPECT_EQ(LoadTextureSurface(path.c_str(), &texture, d_.device, kTextureFlags, 0), S_OK);
        // With linear filtering a 2 x 2 picture stretched over the target would blend from texel
        // to texel, and the exact colour comparisons below would fail away from the texel centres.
        d_.device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
        d_.device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
        return texture;
    }

    void Overlay(float x, float y, float w, float h, uint32_t alpha, IDirectDrawSurface7* t,
                 int32_t transposed = 0) {
        // Direct3D accepts drawing only between BeginScene and EndScene, and the tests leave that
        // bracket to this helper. x and y are the centre of the quad, not its corner.
        d_.device->BeginScene();
        DrawOverlay(x, y, w, h, alpha, t, d_.device, transposed);
        d_.device->EndScene();
    }

    RealDevice d_;
    std::filesystem::path folder_;
};

// No channel of the sum passes 255 (0x10 + 0x40 = 0x50, 0x20 + 0x50 = 0x70, 0x30 + 0x60 = 0x90),
// so saturation cannot hide a wrong blend.
constexpr uint32_t kBackground = 0x00102030;
constexpr uint32_t kGrey = 0x00405060;
// kBackground + kGrey, channel by channel.
constexpr uint32_t kSum = 0x00507090;

uint32_t Rgb(uint32_t word) {
    // Drops the top byte, so the comparisons do not depend on what the target keeps there.
    return word & 0x00FFFFFFu;
}

TEST_F(DrawOnDevice, OverlayAtTheCentreCoversTheWholeTargetAdditively) {
    IDirectDrawSurface7* texture = Texture2x2({kGrey, kGrey, kGrey, kGrey});
    ASSERT_NE(texture, nullptr);
    d_.ClearAll(kBackground);
    // Half the size on either side of the centre gives the corners (0, 0) and (640, 480), the
    // whole target.
    Overlay(320, 240, 640, 480, 255, texture);
    const std::vector<uint32_t> pixels = d_.ReadBackBuffer();
    ASSERT_EQ(pixels.size(), 640u * 480u);
    // ASSERT stops at the first wrong pixel; EXPECT could print up to 307200 failures.
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(Rgb(pixels[i]), kSum) << "pixel " << i % 640 << "," << i / 640;
    texture->Release();
}

TEST_F(DrawOnDevice, OverlayWithAlphaZeroLeavesTheTargetAsItWas) {
    IDirectDrawSurface7* texture = Texture2x2({kGrey, kGrey, kGrey, kGrey});
    ASSERT_NE(texture, nullptr);
    d_.ClearAll(kBackground);
    // The texture's share is multiplied by alpha 0 and the target's share by one, so 0x102030 must
    // come back unchanged.
    Overlay(320, 240, 640, 480, 0, texture);
    const std::vector<uint32_t> pixels = d_.ReadBackBuffer();
    ASSERT_EQ(pixels.size(), 640u * 480u);
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(Rgb(pixels[i]), kBackground) << "pixel " << i % 640 << "," << i / 640;
    texture->Release();
}

TEST_F(DrawOnDevice, OverlayAlphaWeightsTheTextureAndHigherBitsAreLost) {
    IDirectDrawSurface7* texture = Texture2x2({0x00808080, 0x00808080, 0x00808080, 0x00808080});
    ASSERT_NE(texture, nullptr);
    d_.ClearAll(0);
    // 0x180 keeps only 0x80 in the top byte: about half of 0x80.
    Overlay(320, 240, 640, 480, 0x180, texture);
    const uint32_t p = Rgb(d_.ReadPixel(100, 100));
    for (int shift = 0; shift < 24; shift += 8) {
        const int channel = static_cast<int>((p >> shift) & 0xFF);
        // 128 x 128 / 255 is 64.25, about 0x40, and the margin of 2 takes up rounding. Had the
        // alpha been clamped to 255 instead of cut to its low byte, the channel would be 0x80.
        EXPECT_NEAR(channel, 0x40, 2) << std::hex << p;
    }
    texture->Release();
}

TEST_F(DrawOnDevice, OverlayQuadSpansExactlyItsRectangle) {
    IDirectDrawSurface7* texture = Texture2x2({kGrey, kGrey, kGrey, kGrey});
    ASSERT_NE(texture, nullptr);
    d_.ClearAll(kBackground);
    // Centre (20, 15), 20 x 10: corners (10, 10) and (30, 20).
    Overlay(20, 15, 20, 10, 255, texture);
    const std::vector<uint32_t> pixels = d_.ReadBackBuffer();
    ASSERT_EQ(pixels.size(), 640u * 480u);
    // The scan takes in a border of five pixels around the rectangle, so a quad one pixel too
    // large or shifted by one is caught as well as one too small.
    for (int y = 5; y < 25; ++y)
        for (int x = 5; x < 35; ++x) {
            // Left and top edges belong to the quad, right and bottom edges do not: columns 10 to
            // 29 are lit, which is 20 pixels, and column 30 is background.
            const bool inside = x >= 10 && x < 30 && y >= 10 && y < 20;
            ASSERT_EQ(Rgb(pixels[y * 640 + x]), inside ? kSum : kBackground) << x << "," << y;
        }
    texture->Release();
}

// Texels: red top left, green top right, blue bottom left, white bottom right.
const std::vector<uint32_t> kQuadrants = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};

// A full-screen strip moved onto a rectangle covers exactly it, facing the
// viewer (default culling keeps it) and with the picture upright.
TEST_F(DrawOnDevice, ScreenStripCoversItsRectangleWithThePictureUpright) {
    IDirectDrawSurface7* texture = Texture2x2(kQuadrants);
    ASSERT_NE(texture, nullptr);
    d_.ClearAll(kBackground);
    D3DTLVERTEX quad[4];
    BuildScreenQuad(quad, 640.0f, 480.0f, 0xFFFFFFFF);
    // These are edges, left, top, right and bottom, not the centre and size that DrawOverlay
    // takes: the rectangle is 40 x 40. The call has to follow BuildScreenQuad, which lays the
    // corners out for the full screen.
    PlaceScreenStrip(quad, 100.0f, 50.0f, 140.0f, 90.0f);
    d_.device->SetTexture(0, texture);
    d_.device->BeginScene();
    d_.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0);
    d_.device->EndScene();
    // Unbinds the texture before the test gives up its own reference, so the device no longer
    // refers to it.
    d_.device->SetTexture(0, nullptr);
    const std::vector<uint32_t> pixels = d_.ReadBackBuffer();
    ASSERT_EQ(pixels.size(), 640u * 480u);
    for (int y = 45; y < 95; ++y)
        for (int x = 95; x < 145; ++x) {
            const bool inside = x >= 100 && x < 140 && y >= 50 && y < 90;
            // The middle of the rectangle is (120, 70). Pixel (125, 75) lies past it both ways, so
            // the index is 2 + 1 = 3, the white texel.
            const uint32_t quadrant = kQuadrants[(y >= 70 ? 2 : 0) + (x >= 120 ? 1 : 0)];
            ASSERT_EQ(Rgb(pixels[y * 640 + x]), inside ? quadrant : kBackground) << x << "," << y;
        }
    texture->Release();
}

TEST_F(DrawOnDevice, OverlayShowsTheTextureUprightOrTransposed) {
    IDirectDrawSurface7* texture = Texture2x2(kQuadrants);
    ASSERT_NE(texture, nullptr);
    // The middle of each quarter of the screen, in the order of kQuadrants and far from the
    // borders between texels.
    const int probes[4][2] = {{160, 120}, {480, 120}, {160, 360}, {480, 360}};
    // On black the additive overlay leaves the texel's own colour, so the pixels can be compared
    // with kQuadrants directly.
    d_.ClearAll(0);
    Overlay(320, 240, 640, 480, 255, texture, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Rgb(d_.ReadPixel(probes[i][0], probes[i][1])), kQuadrants[i]) << i;
    // Without this second clear the transposed picture would be added on top of the upright one.
    d_.ClearAll(0);
    Overlay(320, 240, 640, 480, 255, texture, 1);
    // Mirrored about the diagonal: top right shows the bottom-left texel.
    const uint32_t transposed[4] = {kQuadrants[0], kQuadrants[2], kQuadrants[1], kQuadrants[3]};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Rgb(d_.ReadPixel(probes[i][0], probes[i][1])), transposed[i]) << i;
    texture->Release();
}

TEST_F(DrawOnDevice, OverlayLeavesItsStatesAndTheTexture) {
    IDirectDrawSurface7* texture = Texture2x2(kQuadrants);
    ASSERT_NE(texture, nullptr);
    // Switched on beforehand, so that a DrawOverlay that turned depth testing off would show in
    // the check below.
    d_.device->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
    Overlay(320, 240, 64, 48, 200, texture);
    DWORD value = 0;
    // DrawOverlay does not put back the blend states it sets: source times its alpha plus the
    // target times one. Whatever is drawn next inherits them and must set its own if it wants to
    // be opaque.
    d_.device->GetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(TRUE));
    d_.device->GetRenderState(D3DRENDERSTATE_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_NONE));
    d_.device->GetRenderState(D3DRENDERSTATE_SRCBLEND, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_SRCALPHA));
    d_.device->GetRenderState(D3DRENDERSTATE_DESTBLEND, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_ONE));
    d_.device->GetRenderState(D3DRENDERSTATE_ZENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(TRUE));  // depth states untouched
    d_.device->GetTextureStageState(0, D3DTSS_ALPHAOP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_SELECTARG1));
    IDirectDrawSurface7* bound = nullptr;
    // GetTexture adds a reference for its caller, which is why bound is released apart from the
    // test's own reference.
    d_.device->GetTexture(0, &bound);
    EXPECT_EQ(bound, texture);
    if (bound != nullptr)
        bound->Release();
    d_.device->SetTexture(0, nullptr);
    texture->Release();
}

D3DMATRIX Identity() {
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

TEST_F(DrawOnDevice, SphereMapUVWithIdentityTransforms) {
    D3DMATRIX identity = Identity();
    d_.device->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity);
    d_.device->SetTransform(D3DTRANSFORMSTATE_VIEW, &identity);
    // The texture coordinates start at 9, a value none of the expected results has, so a vertex
    // that was skipped stands out.
    D3DVERTEX v[3] = {D3DVERTEX(D3DVECTOR{1, 2, 3}, D3DVECTOR{0, 0, -1}, 9, 9),
                      D3DVERTEX(D3DVECTOR{1, 2, 3}, D3DVECTOR{1, 0, 0}, 9, 9),
                      D3DVERTEX(D3DVECTOR{1, 2, 3}, D3DVECTOR{0, 1, 0}, 9, 9)};
    // The normal alone decides: tu = (1 + nx) / 2 and tv = (1 - ny) / 2. The normal (1, 0, 0)
    // gives (1, 0.5), and (0, 1, 0) gives (0.5, 0), so a normal pointing up reads the top of the
    // map.
    EXPECT_EQ(SphereMapUV(v, 3, d_.device), S_OK);
    EXPECT_FLOAT_EQ(v[0].tu, 0.5f);
    EXPECT_FLOAT_EQ(v[0].tv, 0.5f);
    EXPECT_FLOAT_EQ(v[1].tu, 1.0f);
    EXPECT_FLOAT_EQ(v[1].tv, 0.5f);
    EXPECT_FLOAT_EQ(v[2].tu, 0.5f);
    EXPECT_FLOAT_EQ(v[2].tv, 0.0f);
    EXPECT_EQ(v[1].x, 1.0f);  // positions and normals unchanged
    EXPECT_EQ(v[1].nx, 1.0f);
}

TEST_F(DrawOnDevice, SphereMapUVAppliesWorldThenViewWithoutNormalising) {
    // WORLD turns x into y (a quarter turn about z); VIEW stretches y by 3 and
    // moves everything (the translation row must not count).
    D3DMATRIX world = Identity();
    // Vectors are rows here, so the first row is where x goes: (1, 0, 0) becomes (_11, _12, _13) =
    // (0, 1, 0).
    world._11 = 0;
    world._12 = 1;
    world._21 = -1;
    world._22 = 0;
    D3DMATRIX view = Identity();
    view._22 = 3;
    // If these counted, tu would be (1 + 5) / 2 = 3 and tv would be (1 - 10) / 2 = -4.5.
    view._41 = 5;
    view._42 = 7;
    d_.device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    d_.device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    D3DVERTEX v(D3DVECTOR{0, 0, 0}, D3DVECTOR{1, 0, 0}, 0, 0);
    SphereMapUV(&v, 1, d_.device);
    // (1, 0, 0) -> world (0, 1, 0) -> view (0, 3, 0): tv = (1 - 3) / 2. The other
    // order would give (0, 1, 0) and tv = 0.
    EXPECT_FLOAT_EQ(v.tu, 0.5f);
    // A value outside 0 to 1 is right here: the transformed normal has length 3 and is used as it
    // is. Brought back to length 1 it would give tv = 0.
    EXPECT_FLOAT_EQ(v.tv, -1.0f);
}

}  // namespace
