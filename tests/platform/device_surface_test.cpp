// Surfaces and objects: formats on offer, Lock and Unlock, Blt stretching,
// render-to-texture, reference counts and the state the device hands back.
#include <cmath>
#include <cstdlib>

#include "platform/surface.h"
#include "tests/platform/device_fixture.h"

namespace lockstep_test {
namespace {

// The device fixture, under this file's own suite name.
using DeviceSurfaceTest = DeviceTest;

// Gathers the formats the driver offers, in the order the callback receives them, so tests can
// check position as well as content. The result code of the enumeration is dropped, so a failed
// call shows up only as a short or empty list; callers assert the size before indexing.
std::vector<DDPIXELFORMAT> Collect(bool zbuffer, LPDIRECT3D7 d3d, LPDIRECT3DDEVICE7 device) {
    std::vector<DDPIXELFORMAT> out;
    // The callback is a plain function pointer, so the lambda must capture nothing; the vector
    // travels through the context argument instead. Each descriptor is copied, and D3DENUMRET_OK
    // asks for the next one.
    auto add = [](LPDDPIXELFORMAT f, LPVOID context) -> HRESULT {
        static_cast<std::vector<DDPIXELFORMAT>*>(context)->push_back(*f);
        return D3DENUMRET_OK;
    };
    if (zbuffer)
        d3d->EnumZBufferFormats(IID_IDirect3DHALDevice, add, &out);
    else
        device->EnumTextureFormats(add, &out);
    return out;
}
// Order matters here: code that takes the first depth format with stencil bits, as the loop below
// does, must land on 24 bits of depth plus 8 of stencil.
TEST_F(DeviceSurfaceTest, ZBufferFormatsOfferD24S8AsTheFirstWithStencil) {
    auto formats = Collect(true, d3d, device);
    ASSERT_GE(formats.size(), 2u);
    EXPECT_EQ(formats[0].dwStencilBitMask, 0u) << "a depth-only format comes first";
    const DDPIXELFORMAT* first = nullptr;
    for (const auto& f : formats)
        if ((f.dwFlags & DDPF_ZBUFFER) && f.dwStencilBitMask != 0) {
            first = &f;
            break;
        }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->dwSize, 32u);
    EXPECT_EQ(first->dwStencilBitDepth, 8u);
    // Depth fills the low 24 bits and stencil the high 8, so the two masks share no bit and
    // together cover all 32.
    EXPECT_EQ(first->dwZBitMask, 0x00FFFFFFu);
    EXPECT_EQ(first->dwStencilBitMask, 0xFF000000u);
}

// Compares each offered format, position by position, with a fixed table.
TEST_F(DeviceSurfaceTest, TextureFormatsComeInTheirFixedOrder) {
    auto formats = Collect(false, d3d, device);
    // An assertion rather than an expectation, because the loop below indexes five entries without
    // checking again.
    ASSERT_EQ(formats.size(), 5u);
    // The masks tell the 16-bit rows apart: green 0x07E0 has six bits (565), while 0x03E0 has five
    // and leaves bit 15 either as alpha (0x8000) or unused.
    struct Expected {
        DWORD bits, flags, r, g, b, a;
    } expected[5] = {
        {32, DDPF_RGB | DDPF_ALPHAPIXELS, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
        {32, DDPF_RGB, 0xFF0000, 0xFF00, 0xFF, 0},
        {16, DDPF_RGB, 0xF800, 0x07E0, 0x001F, 0},
        {16, DDPF_RGB | DDPF_ALPHAPIXELS, 0x7C00, 0x03E0, 0x001F, 0x8000},
        {16, DDPF_RGB, 0x7C00, 0x03E0, 0x001F, 0},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(formats[i].dwSize, 32u);
        EXPECT_EQ(formats[i].dwRGBBitCount, expected[i].bits) << i;
        EXPECT_EQ(formats[i].dwFlags, expected[i].flags) << i;
        EXPECT_EQ(formats[i].dwRBitMask, expected[i].r) << i;
        EXPECT_EQ(formats[i].dwGBitMask, expected[i].g) << i;
        EXPECT_EQ(formats[i].dwBBitMask, expected[i].b) << i;
        EXPECT_EQ(formats[i].dwRGBAlphaBitMask, expected[i].a) << i;
        // Zero means the format is described by its masks and not by a four-character code.
        EXPECT_EQ(formats[i].dwFourCC, 0u);
    }
}

TEST_F(DeviceSurfaceTest, DisplayModeAndBackBufferDescribeThemselves) {
    DDSURFACEDESC2 mode = EmptyDesc();
    ASSERT_EQ(ddraw->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 640u);
    EXPECT_EQ(mode.dwHeight, 480u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 32u);
    DDSURFACEDESC2 desc = EmptyDesc();
    ASSERT_EQ(back->GetSurfaceDesc(&desc), DD_OK);
    // 124 bytes is the 32-bit layout of DDSURFACEDESC2, so this also notices a structure whose
    // packing or pointer size has changed.
    EXPECT_EQ(desc.dwSize, 124u);
    EXPECT_EQ(desc.dwWidth, 640u);
    EXPECT_EQ(desc.dwHeight, 480u);
    EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_BACKBUFFER);
    // Attached surfaces are looked up by capability: asking the back buffer for DDSCAPS_ZBUFFER
    // must yield the fixture's own depth surface, not a copy. The lookup adds a reference, hence
    // the Release below.
    DDSCAPS2 zcaps{DDSCAPS_ZBUFFER, 0, 0, 0};
    LPDIRECTDRAWSURFACE7 attached = nullptr;
    ASSERT_EQ(back->GetAttachedSurface(&zcaps, &attached), DD_OK);
    EXPECT_EQ(attached, zbuffer);
    attached->Release();
}

// A 32-bit and a 16-bit texture, their rows written through Lock.
struct RoundTripCase {
    // Becomes the suffix of the generated test name, so it must be unique within the suite and
    // made of letters, digits or underscores.
    const char* name;
    DWORD bits;
    bool alpha;
    // Green mask handed to TextureFormat. Only the 16-bit cases without alpha set it, since there
    // it alone separates 565 from 555.
    DWORD green;
};

class LockTest : public DeviceTest, public ::testing::WithParamInterface<RoundTripCase> {};

// Writes a byte pattern through one lock, lets the surface drop its own copy, then compares what a
// second lock returns. It works on bytes, not colours, so even the unused bits of the X formats
// have to survive the trip.
TEST_P(LockTest, UnlockedTexelsReadBackUnchanged) {
    const RoundTripCase& c = GetParam();
    DDSURFACEDESC2 desc = EmptyDesc();
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = 13;  // odd, so a tight pitch and a padded one differ
    desc.dwHeight = 7;
    desc.ddpfPixelFormat = TextureFormat(c.bits, c.alpha, c.green);
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    LPDIRECTDRAWSURFACE7 texture = nullptr;
    ASSERT_EQ(ddraw->CreateSurface(&desc, &texture, nullptr), DD_OK);
    const int bytes = static_cast<int>(c.bits / 8);
    DDSURFACEDESC2 locked = EmptyDesc();
    ASSERT_EQ(texture->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
    // Rows are 52 bytes at 32 bits and 26 at 16 bits, and 26 is no multiple of four, so the pitch
    // may be larger than the row. Every access below therefore steps by lPitch; a smaller pitch
    // would make rows overlap.
    ASSERT_GE(locked.lPitch, 13 * bytes);
    EXPECT_EQ(locked.ddpfPixelFormat.dwRGBBitCount, c.bits);
    // Here x counts bytes, not texels. Neighbouring bytes differ by 7 and neighbouring rows by 31,
    // modulo 256, so a swapped channel, a shifted row or a wrong pitch changes the values. The
    // last byte at 32 bits is 6 * 31 + 51 * 7 + 1 = 544, stored as 32.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13 * bytes; ++x)
            static_cast<uint8_t*>(locked.lpSurface)[y * locked.lPitch + x] =
                static_cast<uint8_t>(y * 31 + x * 7 + 1);
    ASSERT_EQ(texture->Unlock(nullptr), DD_OK);
    // The lock was already given back, so a second Unlock must report that instead of uploading
    // again.
    EXPECT_EQ(texture->Unlock(nullptr), DDERR_NOTLOCKED);
    // GL holds the texels now; the next lock reads them back from there.
    EXPECT_TRUE(static_cast<platform::Surface*>(texture)->pixels.empty());
    DDSURFACEDESC2 again = EmptyDesc();
    ASSERT_EQ(texture->Lock(nullptr, &again, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    // Mismatches are counted and judged once at the end, so a broken format gives a single failure
    // instead of up to 364.
    int wrong = 0;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13 * bytes; ++x)
            wrong += static_cast<uint8_t*>(again.lpSurface)[y * again.lPitch + x] !=
                     static_cast<uint8_t>(y * 31 + x * 7 + 1);
    texture->Unlock(nullptr);
    // A rectangle's lock points at its top-left texel.
    RECT part{2, 3, 5, 6};
    DDSURFACEDESC2 sub = EmptyDesc();
    ASSERT_EQ(texture->Lock(&part, &sub, DDLOCK_WAIT, nullptr), DD_OK);
    // Texel (2, 3) starts at byte 2 * bytes of row 3. At 32 bits the pattern there is 93 + 56 + 1
    // = 150, at 16 bits 93 + 28 + 1 = 122.
    EXPECT_EQ(static_cast<uint8_t*>(sub.lpSurface)[0],
              static_cast<uint8_t>(3 * 31 + 2 * bytes * 7 + 1));
    texture->Unlock(&part);
    texture->Release();
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, LockTest,
                         ::testing::Values(RoundTripCase{"Argb8888", 32, true, 0},
                                           RoundTripCase{"Xrgb8888", 32, false, 0},
                                           RoundTripCase{"Rgb565", 16, false, 0x07E0},
                                           RoundTripCase{"Argb1555", 16, true, 0},
                                           RoundTripCase{"Xrgb1555", 16, false, 0x03E0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SixteenBitCase {
    const char* name;
    DWORD green;
    bool alpha;
    // The raw value as stored in the format under test. 0x801F, for instance, is the alpha bit of
    // 1555 plus all five blue bits.
    uint16_t texel;
    // The colour on screen as 0xRRGGBB, without alpha.
    uint32_t expected;
};

class SixteenBitTest : public DeviceTest, public ::testing::WithParamInterface<SixteenBitCase> {};

// Fills a 2 x 2 texture with one 16-bit value, draws it and reads the screen. Since all four
// texels are equal, neither filtering nor exact texture coordinates can affect the result.
TEST_P(SixteenBitTest, TexelsDrawInTheirColour) {
    const SixteenBitCase& c = GetParam();
    DDSURFACEDESC2 desc = EmptyDesc();
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = desc.dwHeight = 2;
    desc.ddpfPixelFormat = TextureFormat(16, c.alpha, c.green);
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    LPDIRECTDRAWSURFACE7 texture = nullptr;
    ASSERT_EQ(ddraw->CreateSurface(&desc, &texture, nullptr), DD_OK);
    DDSURFACEDESC2 locked = EmptyDesc();
    ASSERT_EQ(texture->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            std::memcpy(static_cast<uint8_t*>(locked.lpSurface) + y * locked.lPitch + x * 2,
                        &c.texel, 2);
    texture->Unlock(nullptr);
    // Black differs from each expected colour, so a rectangle that never got drawn cannot pass.
    ClearAll(0);
    device->SetTexture(0, texture);
    // The default culls counter-clockwise faces; turning culling off makes the result independent
    // of the winding DrawRect uses.
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->BeginScene();
    // Stage 0 multiplies texture by vertex colour by default, so white vertices leave the texel's
    // colour unchanged.
    DrawRect(0, 0, 100, 100, 0xFFFFFFFF);
    device->EndScene();
    // The device holds a reference to a bound texture. Unbinding first lets the Release below be
    // the last one; the picture is already in the back buffer by then.
    device->SetTexture(0, nullptr);
    texture->Release();
    EXPECT_EQ(Pixel(ReadPixels(), 50, 50), c.expected);
}

// The channels are at full strength on purpose: five bits of 31 must widen to 255. A plain shift
// by three would give 248 and fail.
INSTANTIATE_TEST_SUITE_P(
    Formats, SixteenBitTest,
    ::testing::Values(SixteenBitCase{"Rgb565Red", 0x07E0, false, 0xF800, 0xFF0000},
                      SixteenBitCase{"Rgb565Green", 0x07E0, false, 0x07E0, 0x00FF00},
                      SixteenBitCase{"Argb1555Blue", 0, true, 0x801F, 0x0000FF},
                      SixteenBitCase{"Xrgb1555Red", 0x03E0, false, 0x7C00, 0xFF0000}),
    [](const auto& info) { return std::string(info.param.name); });

// Mixes direct pixel writes with drawing, in that order, to show that neither loses the other.
TEST_F(DeviceSurfaceTest, BackBufferLockWritesReachThePicture) {
    ClearAll(0);
    DDSURFACEDESC2 desc = EmptyDesc();
    // Covers columns 10 to 29 and rows 20 to 39. The locked pointer already stands at this corner,
    // so the loops count from zero, while the pitch is still that of the locked surface.
    RECT area{10, 20, 30, 40};
    ASSERT_EQ(back->Lock(&area, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(desc.lpSurface) +
                                        y * desc.lPitch)[x] = 0xFF00FF00;
    ASSERT_EQ(back->Unlock(&area), DD_OK);
    // Drawing after the write keeps it: the pixels were uploaded.
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->BeginScene();
    // Overlaps columns 10 to 14 of the written block. At (12, 30) the later red must win; an
    // upload postponed until after the draw would leave green there. (20, 30) was only written and
    // (35, 30) was touched by neither.
    DrawRect(0, 0, 15, 480, 0xFFFF0000);
    device->EndScene();
    auto pixels = ReadPixels();
    EXPECT_EQ(Pixel(pixels, 20, 30), 0x00FF00u);
    EXPECT_EQ(Pixel(pixels, 12, 30), 0xFF0000u);
    EXPECT_EQ(Pixel(pixels, 35, 30), 0x000000u);
}

TEST_F(DeviceSurfaceTest, BltStretchesAWholePictureOverAPowerOfTwoTexture) {
    // 640 x 480: red left, blue right on top; green left, white right below.
    DDSURFACEDESC2 desc = EmptyDesc();
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = 640;
    desc.dwHeight = 480;
    desc.ddpfPixelFormat = TextureFormat(32, true);
    // The source is a plain offscreen surface, so the stretch has to work from something that is
    // not a texture.
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    LPDIRECTDRAWSURFACE7 picture = nullptr;
    ASSERT_EQ(ddraw->CreateSurface(&desc, &picture, nullptr), DD_OK);
    DDSURFACEDESC2 locked = EmptyDesc();
    ASSERT_EQ(picture->Lock(nullptr, &locked, DDLOCK_WRITEONLY, nullptr), DD_OK);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            uint32_t c =
                y < 240 ? (x < 320 ? 0xFFFF0000 : 0xFF0000FF) : (x < 320 ? 0xFF00FF00 : 0xFFFFFFFF);
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.lpSurface) +
                                        y * locked.lPitch)[x] = c;
        }
    picture->Unlock(nullptr);
    DDSURFACEDESC2 tdesc = EmptyDesc();
    // The destination is declared with a source colour key, but the Blt below passes no key flag,
    // so every texel is copied.
    tdesc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_CKSRCBLT;
    tdesc.dwWidth = tdesc.dwHeight = 1024;
    tdesc.ddpfPixelFormat = TextureFormat(32, true);
    tdesc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    LPDIRECTDRAWSURFACE7 texture = nullptr;
    ASSERT_EQ(ddraw->CreateSurface(&tdesc, &texture, nullptr), DD_OK);
    // Null rectangles mean the whole of both surfaces. The scale is 1.6 across and about 2.13
    // down, which moves the edges at x = 320 and y = 240 both to 512.
    ASSERT_EQ(texture->Blt(nullptr, picture, nullptr, 0, nullptr), DD_OK);
    picture->Release();
    auto texels = ReadPixels(texture);
    ASSERT_EQ(texels.size(), 1024u * 1024u);
    auto at = [&](int x, int y) { return texels[static_cast<size_t>(y) * 1024 + x]; };
    // These samples include alpha, unlike Pixel. They stop at 509 and resume at 514 because a
    // filtered stretch may blend colours right beside the edge at 512, while a few texels away the
    // colour must be pure.
    EXPECT_EQ(at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(at(509, 509), 0xFFFF0000u);
    EXPECT_EQ(at(514, 0), 0xFF0000FFu);
    EXPECT_EQ(at(1023, 509), 0xFF0000FFu);
    EXPECT_EQ(at(0, 514), 0xFF00FF00u);
    EXPECT_EQ(at(1023, 1023), 0xFFFFFFFFu);
    // The stretched texture draws as the picture did.
    ClearAll(0);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->BeginScene();
    DrawRect(0, 0, 640, 480, 0xFFFFFFFF);
    device->EndScene();
    device->SetTexture(0, nullptr);
    texture->Release();
    auto pixels = ReadPixels();
    EXPECT_EQ(Pixel(pixels, 100, 100), 0xFF0000u);
    EXPECT_EQ(Pixel(pixels, 500, 100), 0x0000FFu);
    EXPECT_EQ(Pixel(pixels, 100, 400), 0x00FF00u);
    EXPECT_EQ(Pixel(pixels, 500, 400), 0xFFFFFFu);
}

// Draws into a texture with its own depth buffer, returns to the old target, then stretches the
// texture over the screen to check both its content and its orientation.
TEST_F(DeviceSurfaceTest, RenderToTextureThenSampleIt) {
    DDSURFACEDESC2 desc = EmptyDesc();
    // No pixel format is given, which leaves the choice to CreateSurface.
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwWidth = desc.dwHeight = 256;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE;
    LPDIRECTDRAWSURFACE7 trail = nullptr;
    ASSERT_EQ(ddraw->CreateSurface(&desc, &trail, nullptr), DD_OK);
    DDPIXELFORMAT zformat{};
    zbuffer->GetPixelFormat(&zformat);
    // The main depth buffer is 640 x 480, so the square target gets one of its own size in the
    // same format. It is attached before the target switch so that drawing there is depth tested.
    LPDIRECTDRAWSURFACE7 trailDepth = CreateZBuffer(256, 256, zformat);
    ASSERT_EQ(trail->AddAttachedSurface(trailDepth), DD_OK);

    D3DVIEWPORT7 kept{};
    device->GetViewport(&kept);
    LPDIRECTDRAWSURFACE7 keptTarget = nullptr;
    // Adds a reference that is given back once the target has been restored.
    device->GetRenderTarget(&keptTarget);
    ASSERT_EQ(device->SetRenderTarget(trail, 0), D3D_OK);
    D3DVIEWPORT7 offscreen{0, 0, 256, 256, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&offscreen), D3D_OK);
    // The green background would show through wherever the two rectangles failed to cover the
    // texture. Depth starts at 1.0, so the first rectangle passes at 0.5 and the second, at 0.7,
    // fails behind it.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x0000FF00, 1.0f, 0);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->BeginScene();
    DrawRect(0, 0, 128, 128, 0xFFFF0000, 0.5f);  // the top-left quarter
    DrawRect(0, 0, 256, 256, 0xFF0000FF, 0.7f);  // behind it: depth works here
    device->EndScene();
    device->SetRenderTarget(keptTarget, 0);
    // The target has to be back first: a viewport larger than the current target is refused, and
    // 640 x 480 does not fit in 256 x 256.
    device->SetViewport(&kept);
    keptTarget->Release();

    ClearAll(0);
    device->SetTexture(0, trail);
    device->BeginScene();
    DrawRect(0, 0, 640, 480, 0xFFFFFFFF);
    device->EndScene();
    device->SetTexture(0, nullptr);
    auto pixels = ReadPixels();
    // Screen point (100, 100) falls on texel (40, 53), inside the red quarter. A texture sampled
    // upside down would show blue here, with red at the bottom left.
    EXPECT_EQ(Pixel(pixels, 100, 100), 0xFF0000u) << "top-left stays top-left";
    EXPECT_EQ(Pixel(pixels, 500, 100), 0x0000FFu);
    EXPECT_EQ(Pixel(pixels, 500, 400), 0x0000FFu);
    trailDepth->Release();
    trail->Release();
}

// The trail's way of using a render-target texture: drawn into, sampled, drawn
// into again. Each sampling sees what was drawn or written into it last, not
// an older picture of it.
TEST_F(DeviceSurfaceTest, ARenderTextureSampledAgainShowsItsLatestPicture) {
    DDSURFACEDESC2 desc = EmptyDesc();
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwWidth = desc.dwHeight = 64;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE;
    LPDIRECTDRAWSURFACE7 target = nullptr;
    ASSERT_EQ(ddraw->CreateSurface(&desc, &target, nullptr), DD_OK);
    D3DVIEWPORT7 kept{};
    device->GetViewport(&kept);
    // Fills the texture by clearing it and puts the old target and viewport back, in that order.
    // The ASSERT inside returns from the lambda only, not from the test, which is why the lambda
    // must return void.
    auto drawInto = [&](D3DCOLOR colour) {
        LPDIRECTDRAWSURFACE7 keptTarget = nullptr;
        device->GetRenderTarget(&keptTarget);
        ASSERT_EQ(device->SetRenderTarget(target, 0), D3D_OK);
        D3DVIEWPORT7 offscreen{0, 0, 64, 64, 0.0f, 1.0f};
        device->SetViewport(&offscreen);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
        device->SetRenderTarget(keptTarget, 0);
        device->SetViewport(&kept);
        keptTarget->Release();
    };
    // Shows the texture over a black screen and returns the centre pixel. It unbinds the texture
    // afterwards, so the next drawInto does not render into a texture that is still bound for
    // sampling.
    auto sampled = [&]() {
        ClearAll(0);
        device->SetTexture(0, target);
        device->BeginScene();
        DrawRect(0, 0, 640, 480, 0xFFFFFFFF);
        device->EndScene();
        device->SetTexture(0, nullptr);
        return Pixel(ReadPixels(), 320, 240);
    };
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    drawInto(0xFFFF0000);
    EXPECT_EQ(sampled(), 0xFF0000u);
    drawInto(0xFF00FF00);
    EXPECT_EQ(sampled(), 0x00FF00u) << "drawn again after it was sampled";
    EXPECT_EQ(sampled(), 0x00FF00u) << "sampled twice without drawing";
    DDSURFACEDESC2 locked = EmptyDesc();
    ASSERT_EQ(target->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    for (DWORD y = 0; y < 64; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.lpSurface) +
                                                y * locked.lPitch);
        // Checks one texel per row, along the diagonal, before that row is overwritten. The mask
        // drops alpha, which the test leaves open.
        EXPECT_EQ(row[y] & 0xFFFFFFu, 0x00FF00u) << "the lock reads the drawn picture";
        for (DWORD x = 0; x < 64; ++x)
            row[x] = 0xFF0000FFu;
    }
    target->Unlock(nullptr);
    EXPECT_EQ(sampled(), 0x0000FFu) << "written through a lock";
    target->Release();
}

// AddRef and Release return the new count, so each pair here reveals the number of holders without
// changing it.
TEST_F(DeviceSurfaceTest, ReferenceCountsCountEveryHolder) {
    // Held by us, by the primary surface and by the device.
    EXPECT_EQ(back->AddRef(), 4u);
    EXPECT_EQ(back->Release(), 3u);
    LPDIRECTDRAWSURFACE7 target = nullptr;
    device->GetRenderTarget(&target);
    EXPECT_EQ(target, back);
    // GetRenderTarget added a reference for the caller; releasing it must bring the count back to
    // three.
    EXPECT_EQ(target->Release(), 3u);
    LPVOID owner = nullptr;
    ASSERT_EQ(back->GetDDInterface(&owner), DD_OK);
    EXPECT_EQ(owner, static_cast<LPVOID>(ddraw));
    // The interface comes back with a reference too. It is an untyped pointer, so the comparison
    // above comes first and justifies the cast.
    static_cast<LPDIRECTDRAW7>(owner)->Release();
    LPDIRECTDRAWSURFACE7 texture = CreateTexture(1, 1, {0});
    device->SetTexture(0, texture);
    EXPECT_EQ(texture->AddRef(), 3u);  // ours, the device's, this one
    texture->Release();
    device->SetTexture(0, nullptr);
    // Reaching zero proves the device gave up its reference when the stage was cleared.
    EXPECT_EQ(texture->Release(), 0u);
    LPDIRECTDRAWCLIPPER clipper = nullptr;
    ASSERT_EQ(ddraw->CreateClipper(0, &clipper, nullptr), DD_OK);
    ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK);
    ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
    EXPECT_EQ(clipper->Release(), 1u) << "the primary keeps its clipper";
}

// Nothing here causes a loss, so this covers only the healthy case: asking and restoring must both
// succeed.
TEST_F(DeviceSurfaceTest, LostSurfacesRestore) {
    EXPECT_EQ(primary->IsLost(), DD_OK);
    EXPECT_EQ(primary->Restore(), DD_OK);
    EXPECT_EQ(back->IsLost(), DD_OK);
    EXPECT_EQ(zbuffer->Restore(), DD_OK);
}

// Reads states no test body has set yet, so it also relies on the fixture leaving them alone
// during set-up.
TEST_F(DeviceSurfaceTest, DefaultStatesAreTheDocumentedOnes) {
    struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } render[] = {
        {D3DRENDERSTATE_ZENABLE, D3DZB_TRUE},  // a Z-buffer is attached
        {D3DRENDERSTATE_ZWRITEENABLE, TRUE},
        {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRENDERSTATE_ALPHABLENDENABLE, FALSE},
        {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
        {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO},
        {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRENDERSTATE_LIGHTING, TRUE},
        {D3DRENDERSTATE_AMBIENT, 0},
        {D3DRENDERSTATE_SPECULARENABLE, FALSE},
        {D3DRENDERSTATE_FOGENABLE, FALSE},
        {D3DRENDERSTATE_STENCILENABLE, FALSE},
        {D3DRENDERSTATE_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRENDERSTATE_STENCILREF, 0},
        {D3DRENDERSTATE_STENCILMASK, 0xFFFFFFFFu},
        {D3DRENDERSTATE_STENCILWRITEMASK, 0xFFFFFFFFu},
        {D3DRENDERSTATE_STENCILFAIL, D3DSTENCILOP_KEEP},
        {D3DRENDERSTATE_STENCILZFAIL, D3DSTENCILOP_KEEP},
        {D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP},
        {D3DRENDERSTATE_COLORKEYENABLE, FALSE},
        {D3DRENDERSTATE_CLIPPLANEENABLE, 0},
        {D3DRENDERSTATE_WRAP0, 0},
        {D3DRENDERSTATE_NORMALIZENORMALS, FALSE},
        {D3DRENDERSTATE_COLORVERTEX, TRUE},
        {D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
    };
    for (const auto& r : render) {
        // The marker exposes a getter that reports success without writing; starting from zero
        // would hide that for the many states whose default is 0.
        DWORD value = 0xDEADBEEF;
        ASSERT_EQ(device->GetRenderState(r.state, &value), D3D_OK);
        EXPECT_EQ(value, r.value) << "render state " << r.state;
    }
    // With stage 1 disabled, texturing ends after stage 0. There alpha comes from the texture
    // alone, while colour is multiplied by the incoming colour.
    struct {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE state;
        DWORD value;
    } stage[] = {
        {0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {0, D3DTSS_COLORARG2, D3DTA_CURRENT}, {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
        {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {0, D3DTSS_MINFILTER, D3DTFN_POINT},
        {0, D3DTSS_MAGFILTER, D3DTFG_POINT},  {0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
        {1, D3DTSS_COLOROP, D3DTOP_DISABLE},  {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    };
    for (const auto& s : stage) {
        DWORD value = 0xDEADBEEF;
        ASSERT_EQ(device->GetTextureStageState(s.stage, s.state, &value), D3D_OK);
        EXPECT_EQ(value, s.value) << "stage " << s.stage << " state " << s.state;
    }
}

// Values differ from the defaults where those are known, so a getter that ignores the setter is
// noticed.
TEST_F(DeviceSurfaceTest, GettersReturnWhatWasSet) {
    device->SetRenderState(D3DRENDERSTATE_STENCILREF, 5);
    device->SetRenderState(D3DRENDERSTATE_WRAP0, D3DWRAP_U | D3DWRAP_V);
    DWORD value = 0;
    device->GetRenderState(D3DRENDERSTATE_STENCILREF, &value);
    EXPECT_EQ(value, 5u);
    device->GetRenderState(D3DRENDERSTATE_WRAP0, &value);
    // D3DWRAP_U is 1 and D3DWRAP_V is 2, so both flags together read back as 3.
    EXPECT_EQ(value, 3u);
    device->SetTextureStageState(0, D3DTSS_MAXANISOTROPY, 2);
    device->GetTextureStageState(0, D3DTSS_MAXANISOTROPY, &value);
    EXPECT_EQ(value, 2u);
    // Sixteen different values, 1 to 16, make a transposed or shifted matrix differ. They are
    // whole numbers a float holds exactly, so comparing bytes is fair.
    D3DMATRIX m{};
    for (int i = 0; i < 16; ++i)
        (&m._11)[i] = static_cast<float>(i + 1);
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &m);
    D3DMATRIX got{};
    device->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &got);
    EXPECT_EQ(std::memcmp(&m, &got, sizeof(m)), 0);
    D3DMATERIAL7 material{};
    material.diffuse = {0.1f, 0.2f, 0.3f, 0.4f};
    material.power = 7;
    device->SetMaterial(&material);
    D3DMATERIAL7 gotMaterial{};
    device->GetMaterial(&gotMaterial);
    EXPECT_EQ(std::memcmp(&material, &gotMaterial, sizeof(material)), 0);
    // Must fit the 640 x 480 target or it would be refused: it ends at 310 across and 220 down.
    D3DVIEWPORT7 viewport{10, 20, 300, 200, 0.0f, 1.0f};
    device->SetViewport(&viewport);
    D3DVIEWPORT7 gotViewport{};
    device->GetViewport(&gotViewport);
    EXPECT_EQ(std::memcmp(&viewport, &gotViewport, sizeof(viewport)), 0);
    D3DVALUE plane[4] = {1, 2, 3, 4}, gotPlane[4] = {};
    // Plane 3 and, below, light 2 are used without setting lower indices first, so each slot has
    // to stand on its own.
    device->SetClipPlane(3, plane);
    device->GetClipPlane(3, gotPlane);
    EXPECT_EQ(std::memcmp(plane, gotPlane, sizeof(plane)), 0);
    D3DLIGHT7 light{};
    light.dltType = D3DLIGHT_SPOT;
    light.dvRange = 42;
    device->SetLight(2, &light);
    D3DLIGHT7 gotLight{};
    device->GetLight(2, &gotLight);
    EXPECT_EQ(std::memcmp(&light, &gotLight, sizeof(light)), 0);
    // States persist across scenes.
    device->BeginScene();
    device->EndScene();
    device->GetRenderState(D3DRENDERSTATE_STENCILREF, &value);
    EXPECT_EQ(value, 5u);
}

// Failure codes are negative HRESULTs, so the checks against zero accept any error where the exact
// code does not matter.
TEST_F(DeviceSurfaceTest, RefusesWhatItCannotDo) {
    EXPECT_LT(device->SetViewport(nullptr), 0);
    // One pixel wider than the target, the smallest excess that has to be rejected.
    D3DVIEWPORT7 tooBig{0, 0, 641, 480, 0.0f, 1.0f};
    EXPECT_LT(device->SetViewport(&tooBig), 0);
    D3DTLVERTEX v[3] = {};
    EXPECT_LT(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0x0, v, 3, 0), 0) << "no position";
    LPVOID nothing = nullptr;
    // An identifier that belongs to no interface the object offers; the output pointer must still
    // be null afterwards.
    GUID other{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(ddraw->QueryInterface(other, &nothing), E_NOINTERFACE);
    EXPECT_EQ(nothing, nullptr);
    // Nothing of this kind hangs off the depth buffer, and the lookup must say so with an error
    // rather than succeed with a null surface.
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
    LPDIRECTDRAWSURFACE7 none = nullptr;
    EXPECT_EQ(zbuffer->GetAttachedSurface(&caps, &none), DDERR_NOTFOUND);
}

}  // namespace
}  // namespace lockstep_test
