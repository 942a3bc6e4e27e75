// Drawing at a scale and with multisampling: the show's coordinates stay
// 640 x 480 while the device draws into N times the pixels, so every rectangle
// lands on exactly N times its coordinates; multisampling changes edges only;
// and the presented picture keeps its aspect at any window size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/window_presentation.h"
#include "tests/support/real_device.h"

namespace {

using test_support::RealDevice;

struct Box {
    int left, top, right, bottom;
};

constexpr uint32_t kRed = 0xFF0000, kWhite = 0xFFFFFF, kGreen = 0x00FF00;

uint32_t Rgb(uint32_t argb) {
    return argb & 0xFFFFFF;
}

void DrawTlQuad(IDirect3DDevice7* device, const Box& b, D3DCOLOR colour, float z = 0.5f) {
    const auto l = static_cast<float>(b.left), t = static_cast<float>(b.top);
    const auto r = static_cast<float>(b.right), btm = static_cast<float>(b.bottom);
    D3DTLVERTEX quad[4] = {
        D3DTLVERTEX(D3DVECTOR{l, btm, z}, 1.0f, colour, 0, 0, 1),
        D3DTLVERTEX(D3DVECTOR{l, t, z}, 1.0f, colour, 0, 0, 0),
        D3DTLVERTEX(D3DVECTOR{r, btm, z}, 1.0f, colour, 0, 1, 1),
        D3DTLVERTEX(D3DVECTOR{r, t, z}, 1.0f, colour, 0, 1, 0),
    };
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0);
}

// Every pixel of the box scaled by k, and of a two-pixel ring around it, is
// the colour inside and `outside` around it.
void ExpectScaledBox(const std::vector<uint32_t>& pixels, int width, int k, const Box& b,
                     uint32_t inside, uint32_t outside, const char* what) {
    const Box d{b.left * k, b.top * k, b.right * k, b.bottom * k};
    for (int y = d.top - 2; y < d.bottom + 2; ++y)
        for (int x = d.left - 2; x < d.right + 2; ++x) {
            const bool in = x >= d.left && x < d.right && y >= d.top && y < d.bottom;
            ASSERT_EQ(Rgb(pixels[static_cast<size_t>(y) * width + x]), in ? inside : outside)
                << what << " at scale " << k << ", device pixel " << x << ", " << y;
        }
}

TEST(DeviceScale, QuadsClearsAndViewportsLandOnScaledCoordinates) {
    const Box cleared{10, 20, 30, 44}, quad{301, 200, 340, 231}, viewport{100, 300, 180, 350};
    for (int k : {1, 2, 3}) {
        RealDevice d({.scale = k});
        ASSERT_TRUE(d.ok()) << d.failure();
        d.ClearAll(0);
        D3DRECT rect{cleared.left, cleared.top, cleared.right, cleared.bottom};
        d.device->Clear(1, &rect, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0);
        d.device->BeginScene();
        d.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        DrawTlQuad(d.device, quad, 0xFFFFFFFF);
        d.device->EndScene();
        // A viewport away from the corner: Clear without rectangles clears it.
        D3DVIEWPORT7 inner{100, 300, 80, 50, 0.0f, 1.0f};
        d.device->SetViewport(&inner);
        d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x0000FF00, 1.0f, 0);

        const std::vector<uint32_t> pixels = d.ReadBackBuffer();
        ASSERT_EQ(pixels.size(), static_cast<size_t>(640 * k * 480 * k));
        ExpectScaledBox(pixels, 640 * k, k, cleared, kRed, 0, "Clear rectangle");
        ExpectScaledBox(pixels, 640 * k, k, quad, kWhite, 0, "pre-transformed quad");
        ExpectScaledBox(pixels, 640 * k, k, viewport, kGreen, 0, "viewport Clear");

        // The show keeps seeing its own sizes; Lock names the device pixels.
        DDSURFACEDESC2 desc;
        RealDevice::Clear(&desc);
        d.back->GetSurfaceDesc(&desc);
        EXPECT_EQ(desc.dwWidth, 640u);
        EXPECT_EQ(desc.dwHeight, 480u);
        D3DVIEWPORT7 got{};
        d.device->GetViewport(&got);
        EXPECT_EQ(got.dwX, 100u);
        EXPECT_EQ(got.dwWidth, 80u);
        RealDevice::Clear(&desc);
        ASSERT_EQ(d.back->Lock(nullptr, &desc, DDLOCK_READONLY, nullptr), DD_OK);
        EXPECT_EQ(desc.dwWidth, 640u * k);
        EXPECT_EQ(desc.dwHeight, 480u * k);
        EXPECT_GE(desc.lPitch, static_cast<LONG>(640 * k * 4));
        d.back->Unlock(nullptr);
    }
}

// Every pixel of a device box, and of a two-pixel ring around it, is the colour
// inside and `outside` around it.
void ExpectDeviceBox(const std::vector<uint32_t>& pixels, int width, const Box& d, uint32_t inside,
                     uint32_t outside, const std::string& what) {
    for (int y = d.top - 2; y < d.bottom + 2; ++y)
        for (int x = d.left - 2; x < d.right + 2; ++x) {
            const bool in = x >= d.left && x < d.right && y >= d.top && y < d.bottom;
            ASSERT_EQ(Rgb(pixels[static_cast<size_t>(y) * width + x]), in ? inside : outside)
                << what << ", device pixel " << x << ", " << y;
        }
}

// A drawing size that is no whole multiple of 640 x 480, each axis with its own
// factor: a show pixel's edge x lands on device pixel round(x x W / 640). The
// clear rectangle's edges fall between device pixels and are rounded; the
// quad's and the viewport's land on whole device pixels at every size here.
TEST(DeviceScale, ClearsQuadsAndViewportsLandWhereAFractionalScalePutsThem) {
    const Box cleared{10, 21, 30, 45}, quad{300, 204, 340, 228}, viewport{100, 300, 180, 348};
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{1440, 1080}, Size{1920, 1080}, Size{960, 720}, Size{320, 240}}) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(name);
        RealDevice d({.width = size.width, .height = size.height});
        ASSERT_TRUE(d.ok()) << d.failure();
        d.ClearAll(0);
        D3DRECT rect{cleared.left, cleared.top, cleared.right, cleared.bottom};
        d.device->Clear(1, &rect, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0);
        d.device->BeginScene();
        d.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        DrawTlQuad(d.device, quad, 0xFFFFFFFF);
        d.device->EndScene();
        D3DVIEWPORT7 inner{100, 300, 80, 48, 0.0f, 1.0f};
        d.device->SetViewport(&inner);
        d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x0000FF00, 1.0f, 0);

        const std::vector<uint32_t> pixels = d.ReadBackBuffer();
        ASSERT_EQ(pixels.size(), static_cast<size_t>(size.width) * size.height);
        const double sx = size.width / 640.0, sy = size.height / 480.0;
        auto device = [&](const Box& b) {
            return Box{int(std::lround(b.left * sx)), int(std::lround(b.top * sy)),
                       int(std::lround(b.right * sx)), int(std::lround(b.bottom * sy))};
        };
        ExpectDeviceBox(pixels, size.width, device(cleared), kRed, 0, "Clear rectangle");
        ExpectDeviceBox(pixels, size.width, device(quad), kWhite, 0, "pre-transformed quad");
        ExpectDeviceBox(pixels, size.width, device(viewport), kGreen, 0, "viewport Clear");
    }
}

TEST(DeviceScale, TransformedDrawsFillTheScaledViewport) {
    // A transformed quad over the whole clip space, inside a viewport: it
    // covers the viewport's scaled rectangle and nothing else.
    const Box viewport{200, 100, 264, 164};
    RealDevice d({.scale = 2});
    ASSERT_TRUE(d.ok()) << d.failure();
    d.ClearAll(0);
    D3DVIEWPORT7 inner{200, 100, 64, 64, 0.0f, 1.0f};
    d.device->SetViewport(&inner);
    d.device->BeginScene();
    d.device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    d.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    D3DLVERTEX quad[4] = {
        D3DLVERTEX(D3DVECTOR{-2, -2, 0.5f}, 0xFFFFFFFF, 0, 0, 0),
        D3DLVERTEX(D3DVECTOR{-2, 2, 0.5f}, 0xFFFFFFFF, 0, 0, 0),
        D3DLVERTEX(D3DVECTOR{2, -2, 0.5f}, 0xFFFFFFFF, 0, 0, 0),
        D3DLVERTEX(D3DVECTOR{2, 2, 0.5f}, 0xFFFFFFFF, 0, 0, 0),
    };
    d.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, quad, 4, 0);
    d.device->EndScene();
    ExpectScaledBox(d.ReadBackBuffer(), 1280, 2, viewport, kWhite, 0, "transformed quad");
}

TEST(DeviceScale, LockRectangleIsInDevicePixels) {
    RealDevice d({.scale = 2});
    ASSERT_TRUE(d.ok()) << d.failure();
    d.ClearAll(0);
    RECT area{10, 12, 20, 30};
    DDSURFACEDESC2 desc;
    RealDevice::Clear(&desc);
    ASSERT_EQ(d.back->Lock(&area, &desc, DDLOCK_WRITEONLY, nullptr), DD_OK);
    for (int y = 0; y < 2 * (30 - 12); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(desc.lpSurface) +
                                                static_cast<size_t>(y) * desc.lPitch);
        for (int x = 0; x < 2 * (20 - 10); ++x)
            row[x] = 0xFFFFFFFF;
    }
    ASSERT_EQ(d.back->Unlock(&area), DD_OK);
    ExpectScaledBox(d.ReadBackBuffer(), 1280, 2, {10, 12, 20, 30}, kWhite, 0, "locked rectangle");
}

TEST(DeviceScale, RenderTargetTexturesAndTheirDepthAreScaled) {
    RealDevice d({.scale = 2});
    ASSERT_TRUE(d.ok()) << d.failure();
    DDSURFACEDESC2 desc;
    RealDevice::Clear(&desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = desc.dwHeight = 64;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE;
    IDirectDrawSurface7* target = nullptr;
    ASSERT_EQ(d.directDraw->CreateSurface(&desc, &target, nullptr), DD_OK);
    DDSURFACEDESC2 depthDesc;
    RealDevice::Clear(&depthDesc);
    d.zbuffer->GetSurfaceDesc(&depthDesc);
    depthDesc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    depthDesc.dwWidth = depthDesc.dwHeight = 64;
    depthDesc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER;
    IDirectDrawSurface7* depth = nullptr;
    ASSERT_EQ(d.directDraw->CreateSurface(&depthDesc, &depth, nullptr), DD_OK);
    ASSERT_EQ(target->AddAttachedSurface(depth), DD_OK);

    ASSERT_EQ(d.device->SetRenderTarget(target, 0), D3D_OK);
    D3DVIEWPORT7 viewport{0, 0, 64, 64, 0.0f, 1.0f};
    d.device->SetViewport(&viewport);
    d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    d.device->BeginScene();
    d.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // The near quad first; the far one covering everything then only shows
    // where the depth buffer lets it.
    DrawTlQuad(d.device, {8, 8, 24, 40}, 0xFFFFFFFF, 0.2f);
    DrawTlQuad(d.device, {0, 0, 64, 64}, 0xFFFF0000, 0.7f);
    d.device->EndScene();

    RealDevice::Clear(&desc);
    target->GetSurfaceDesc(&desc);
    EXPECT_EQ(desc.dwWidth, 64u);
    const std::vector<uint32_t> pixels = RealDevice::ReadSurface(target);
    ASSERT_EQ(pixels.size(), 128u * 128u);
    ExpectScaledBox(pixels, 128, 2, {8, 8, 24, 40}, kWhite, kRed, "near quad");
    d.device->SetRenderTarget(d.back, 0);
    depth->Release();
    target->Release();
}

// A white triangle with a long diagonal edge on black.
std::vector<uint32_t> DiagonalTriangle(int samples) {
    RealDevice d({.samples = samples});
    if (!d.ok())
        return {};
    d.ClearAll(0);
    d.device->BeginScene();
    d.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    D3DTLVERTEX triangle[3] = {
        D3DTLVERTEX(D3DVECTOR{100, 50, 0.5f}, 1.0f, 0xFFFFFFFF, 0, 0, 0),
        D3DTLVERTEX(D3DVECTOR{500, 50, 0.5f}, 1.0f, 0xFFFFFFFF, 0, 0, 0),
        D3DTLVERTEX(D3DVECTOR{100, 400, 0.5f}, 1.0f, 0xFFFFFFFF, 0, 0, 0),
    };
    d.device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, triangle, 3, 0);
    d.device->EndScene();
    return d.ReadBackBuffer();
}

TEST(DeviceMultisample, InteriorsStayAndTheDiagonalEdgeBlends) {
    const std::vector<uint32_t> plain = DiagonalTriangle(0);
    const std::vector<uint32_t> smooth = DiagonalTriangle(4);
    ASSERT_EQ(plain.size(), 640u * 480u);
    ASSERT_EQ(smooth.size(), 640u * 480u);
    int between = 0, plainBetween = 0;
    for (int y = 1; y < 479; ++y)
        for (int x = 1; x < 639; ++x) {
            const size_t i = static_cast<size_t>(y) * 640 + x;
            const uint32_t green = (smooth[i] >> 8) & 0xFF;
            between += green > 0 && green < 255;
            plainBetween += Rgb(plain[i]) != 0 && Rgb(plain[i]) != kWhite;
            // A pixel whose neighbours all agree in the plain picture is
            // inside or outside the triangle: multisampling leaves it alone.
            bool uniform = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    uniform = uniform && plain[i + dy * 640 + dx] == plain[i];
            if (uniform) {
                ASSERT_EQ(Rgb(smooth[i]), Rgb(plain[i])) << "interior pixel " << x << ", " << y;
            }
        }
    EXPECT_EQ(plainBetween, 0);
    // Most of the 350 rows the diagonal crosses have a pixel it cuts.
    EXPECT_GT(between, 300);
}

TEST(DeviceMultisample, AnUnmetRequestFallsBackWithOneLine) {
    testing::internal::CaptureStderr();
    RealDevice d({.samples = 64});
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(d.ok()) << d.failure();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("64 samples"), std::string::npos) << said;
    // The device draws all the same.
    d.ClearAll(0x00336699);
    EXPECT_EQ(Rgb(d.ReadPixel(320, 240)), 0x336699u);
}

TEST(Presentation, PictureKeepsItsAspectAndIsSharpAtWholeMultiples) {
    struct Case {
        long windowW, windowH, pictureW, pictureH;
        platform::Placement want;
    };
    const Case cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480, true}},
        {1280, 960, 640, 480, {0, 0, 1280, 960, true}},
        {1920, 1080, 640, 480, {240, 0, 1440, 1080, false}},
        {1920, 1440, 640, 480, {0, 0, 1920, 1440, true}},
        {1280, 1024, 1280, 960, {0, 32, 1280, 960, true}},
        {1000, 480, 640, 480, {180, 0, 640, 480, true}},
        {2560, 1440, 1280, 960, {320, 0, 1920, 1440, false}},
        {800, 600, 1280, 960, {0, 0, 800, 600, false}},
        {700, 2000, 640, 480, {0, 737, 700, 525, false}},
    };
    for (const Case& c : cases) {
        const platform::Placement p =
            platform::PlacePicture(c.windowW, c.windowH, c.pictureW, c.pictureH);
        SCOPED_TRACE(std::to_string(c.windowW) + "x" + std::to_string(c.windowH) + " for " +
                     std::to_string(c.pictureW) + "x" + std::to_string(c.pictureH));
        EXPECT_EQ(p.x, c.want.x);
        EXPECT_EQ(p.y, c.want.y);
        EXPECT_EQ(p.width, c.want.width);
        EXPECT_EQ(p.height, c.want.height);
        EXPECT_EQ(p.nearest, c.want.nearest);
    }
}

// The web page's presentation: only whole multiples, nearest, centred; a
// window smaller than the picture still sees all of it, shrunk.
TEST(Presentation, WholeMultiplesOnlyWherePictureFits) {
    struct Case {
        long windowW, windowH, pictureW, pictureH;
        platform::Placement want;
    };
    const Case cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480, true}},
        {1920, 1080, 640, 480, {320, 60, 1280, 960, true}},
        {1919, 1440, 640, 480, {319, 240, 1280, 960, true}},
        {1920, 1440, 640, 480, {0, 0, 1920, 1440, true}},
        {2560, 1440, 1280, 960, {640, 240, 1280, 960, true}},
        {1000, 500, 640, 480, {180, 10, 640, 480, true}},
        {800, 600, 1280, 960, {0, 0, 800, 600, false}},
        {600, 2000, 640, 480, {0, 775, 600, 450, false}},
    };
    for (const Case& c : cases) {
        const platform::Placement p =
            platform::PlacePictureWhole(c.windowW, c.windowH, c.pictureW, c.pictureH);
        SCOPED_TRACE(std::to_string(c.windowW) + "x" + std::to_string(c.windowH) + " for " +
                     std::to_string(c.pictureW) + "x" + std::to_string(c.pictureH));
        EXPECT_EQ(p.x, c.want.x);
        EXPECT_EQ(p.y, c.want.y);
        EXPECT_EQ(p.width, c.want.width);
        EXPECT_EQ(p.height, c.want.height);
        EXPECT_EQ(p.nearest, c.want.nearest);
    }
}

}  // namespace
