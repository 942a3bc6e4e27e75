// Lens flares: where the five sprites go and in which order, the on-screen test,
// and through the real device that a light off screen draws nothing at all.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "math/matrix.h"
#include "parts/lens_flare.h"
#include "tests/support/real_device.h"

namespace {

using test_support::RealDevice;

TEST(FlareQuad, IsAFourByFourHalfWhiteStrip) {
    const float corners[4][4] = {{-2, 2, 0, 0}, {2, 2, 1, 0}, {-2, -2, 0, 1}, {2, -2, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(flareQuad[i].x, corners[i][0]) << i;
        EXPECT_EQ(flareQuad[i].y, corners[i][1]) << i;
        EXPECT_EQ(flareQuad[i].z, 0.0f) << i;
        EXPECT_EQ(flareQuad[i].tu, corners[i][2]) << i;
        EXPECT_EQ(flareQuad[i].tv, corners[i][3]) << i;
        EXPECT_EQ(flareQuad[i].color, 0x80FFFFFFu) << i;
        EXPECT_EQ(flareQuad[i].specular, 0u) << i;
    }
}

TEST(FlareSprites, LieAlongTheLineFromTheLightThroughTheFocus) {
    // The focus 10 units from the light along x, then along a skew line.
    struct Case {
        int sprite;
        const char* texture;
        float along;
    } cases[] = {
        {0, "data\\lens\\lens03.jpg", 0.4f},  {1, "data\\lens\\lens04.jpg", 0.2f},
        {2, "data\\lens\\lens05.jpg", -0.2f}, {3, "data\\lens\\lens01.jpg", 0.8f},
        {4, "data\\lens\\lens02.jpg", 0.6f},
    };
    const Vector3 light(1.0f, 2.0f, 3.0f);
    const Vector3 offsets[] = {Vector3(10, 0, 0), Vector3(0, -3, 4), Vector3(2, 6, -3)};
    for (const Case& c : cases) {
        EXPECT_STREQ(FlareSpriteTexture(c.sprite), c.texture);
        for (const Vector3& d : offsets) {
            const Vector3 p = FlareSpritePosition(light, Add(light, d), c.sprite);
            EXPECT_NEAR(p.x, light.x + c.along * d.x, 1e-5f) << c.sprite;
            EXPECT_NEAR(p.y, light.y + c.along * d.y, 1e-5f) << c.sprite;
            EXPECT_NEAR(p.z, light.z + c.along * d.z, 1e-5f) << c.sprite;
        }
    }
}

// A view and projection under which a point at (x, y, 10) projects to (x, y):
// no view turn and a projection that leaves x and y alone at depth 10.
Matrix4 FlatProjection() {
    Matrix4 p = ZeroMatrix();
    p.At(1, 1) = 10.0f;
    p.At(2, 2) = 10.0f;
    p.At(3, 3) = 1.0f;
    p.At(3, 4) = 1.0f;
    return p;
}

TEST(FlareOnScreen, BothProjectedCoordinatesMustLieWithinTheScreen) {
    const Matrix4 vp = FlatProjection();
    struct Case {
        float x, y;
        bool on;
    } cases[] = {{0.0f, 0.0f, true},  {1.0f, 1.0f, true},   {-1.0f, -1.0f, true},
                 {0.9f, -0.9f, true}, {1.2f, 0.0f, false},  {-1.2f, 0.0f, false},
                 {0.0f, 1.2f, false}, {0.0f, -1.2f, false}, {1.01f, 0.5f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(FlareOnScreen(Vector3(c.x, c.y, 10.0f), vp), c.on) << c.x << ", " << c.y;
}

class FlareOnDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(d_.ok()) << d_.failure();
        IDirect3DDevice7* device = d_.device;
        D3DMATRIX view = ToD3DMatrix(IdentityMatrix());
        D3DMATRIX projection = ToD3DMatrix(ProjectionMatrix(60.0f, 1.0f, 1000.0f, 0.75f));
        device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
        device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
        projection_ = ProjectionMatrix(60.0f, 1.0f, 1000.0f, 0.75f);
    }

    // The number of pixels not black after one flare of a light at screen
    // coordinates (sx, sy) with its focus straight ahead at depth 30.
    int LitPixelsOfFlare(float sx, float sy) {
        IDirect3DDevice7* device = d_.device;
        // The world point at depth 40 that projects to (sx, sy).
        const float depth = 40.0f;
        const Vector3 light(sx * depth / projection_.At(1, 1), sy * depth / projection_.At(2, 2),
                            depth);
        d_.ClearAll(0x00000000);
        device->BeginScene();
        device->SetTexture(0, nullptr);
        device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
        device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        DrawLensFlare(light, Vector3(0, 0, 30), IdentityMatrix(), device);
        device->EndScene();
        int lit = 0;
        for (std::uint32_t p : d_.ReadBackBuffer())
            lit += (p & 0x00FFFFFF) != 0;
        return lit;
    }

    RealDevice d_;
    Matrix4 projection_;
};

TEST_F(FlareOnDevice, ALightOffScreenDrawsNoSpriteAtAll) {
    // Even the sprites that would fall on screen, towards the focus, stay away.
    struct Case {
        float x, y;
    } cases[] = {{1.2f, 0.0f}, {-1.2f, 0.3f}, {0.2f, 1.2f}, {0.0f, -1.2f}};
    for (const Case& c : cases)
        EXPECT_EQ(LitPixelsOfFlare(c.x, c.y), 0) << c.x << ", " << c.y;
}

TEST_F(FlareOnDevice, ALightOnScreenDrawsItsSprites) {
    // Five 4 x 4 sprites at depths of 30 to 42, each some 35 x 45 pixels.
    EXPECT_GT(LitPixelsOfFlare(0.9f, 0.0f), 2000);
    EXPECT_GT(LitPixelsOfFlare(-0.5f, 0.5f), 2000);
}

}  // namespace
