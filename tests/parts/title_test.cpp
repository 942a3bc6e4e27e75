// The title part: its schedule over the edge times, the grain's mask switching,
// and frames drawn through the real device: the white first frame, the logo and
// the "3" at their places, and a frame without its scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "parts/frame_info.h"
#include "parts/show_parts.h"
#include "parts/title_internal.h"
#include "platform/files.h"
#include "tests/scene/scene_test_support.h"
#include "tests/support/real_device.h"
#include "textures/image.h"
#include "textures/texture_registry.h"
#include "tools/writers/file_io.h"

namespace {

using test_support::RealDevice;

// ------------------------------------------------------------------- schedule

TEST(TitleSchedule, FlashFadesOutOverTwoSeconds) {
    // The alpha is 255 (1 - t / 2) cut to a whole number: 0.5 s gives 191.25, so 191, and 1.99 s
    // gives 1.275, so 1. From 2 s on the result is -1 rather than 0, so a caller can skip the
    // quad.
    const struct {
        float t;
        int alpha;  // -1: not drawn
    } cases[] = {{0.0f, 255}, {0.5f, 191}, {1.0f, 127}, {1.5f, 63},
                 {1.99f, 1},  {2.0f, -1},  {7.0f, -1}};
    for (const auto& k : cases)
        EXPECT_EQ(title::FlashAlpha(k.t), k.alpha) << "t " << k.t;
}

TEST(TitleSchedule, AnimationRunsSevenHundredFramesThenHolds) {
    // 700 frames over 13 s are 53.846 per second; past 13 s the frame stays at 700.
    const struct {
        float t, frame;
    } cases[] = {{0, 0}, {1, 53.846153f}, {6.5f, 350}, {13, 700}, {13.5f, 700}, {15, 700}};
    for (const auto& k : cases)
        EXPECT_NEAR(title::SceneFrame(k.t), k.frame, 1e-3f) << "t " << k.t;
    // At 12.99 s the frame is about 699.5, so the hold must not set in early.
    EXPECT_LT(title::SceneFrame(12.99f), 700.0f);
}

TEST(TitleSchedule, SceneAlpha) {
    // The alpha holds 0.25 up to and including 13 s, then jumps to 0.4 and falls as 0.2 (15 - t):
    // 13.001 s gives 0.3998 and 14.5 s gives 0.1. The row just past 13 s pins the jump.
    const struct {
        float t, alpha;
    } cases[] = {{0, 0.25f},    {5, 0.25f},    {13.0f, 0.25f}, {13.001f, 0.3998f},
                 {14.0f, 0.2f}, {14.5f, 0.1f}, {15.0f, 0.0f},  {16.0f, 0.0f}};
    for (const auto& k : cases)
        EXPECT_NEAR(title::SceneAlpha(k.t), k.alpha, 1e-4f) << "t " << k.t;
    // Unclamped, the falling line would give -0.1 here.
    EXPECT_GE(title::SceneAlpha(15.5f), 0.0f);
}

TEST(TitleSchedule, LogoSlidesAndFadesIn) {
    // From 12 s on, x is 200 + 20 (t - 12) and alpha is 127.5 (t - 12), cut to a whole number and
    // capped at 255: 12.5 s gives 210 and 63. The start is exclusive, so at exactly 12 s nothing
    // is shown.
    const struct {
        float t;
        bool shown;
        float x;
        int alpha;
    } cases[] = {{11.0f, false, 0, 0},    {12.0f, false, 0, 0},    {12.5f, true, 210, 63},
                 {13.0f, true, 220, 127}, {14.0f, true, 240, 255}, {14.9f, true, 258, 255},
                 {15.0f, true, 260, 255}};
    for (const auto& k : cases) {
        // The -1 values match no row of the table, so a shown logo passes only if the call really
        // writes both outputs. For a hidden one the outputs are not looked at.
        float x = -1;
        int32_t alpha = -1;
        ASSERT_EQ(title::LogoPlace(k.t, &x, &alpha), k.shown) << "t " << k.t;
        if (!k.shown)
            continue;
        EXPECT_NEAR(x, k.x, 1e-3f) << "t " << k.t;
        EXPECT_EQ(alpha, k.alpha) << "t " << k.t;
    }
}

TEST(TitleSchedule, NumberGrowsAndFadesIn) {
    // The same fade as the logo's but one second earlier, with the size as 128 + 10 (t - 11): 11.5
    // s gives 133 and alpha 63, and full alpha is reached at 13 s.
    const struct {
        float t;
        bool shown;
        float size;
        int alpha;
    } cases[] = {{10.0f, false, 0, 0},    {11.0f, false, 0, 0},    {11.5f, true, 133, 63},
                 {12.0f, true, 138, 127}, {13.0f, true, 148, 255}, {14.9f, true, 167, 255},
                 {15.0f, true, 168, 255}};
    for (const auto& k : cases) {
        float size = -1;
        int32_t alpha = -1;
        ASSERT_EQ(title::NumberPlace(k.t, &size, &alpha), k.shown) << "t " << k.t;
        if (!k.shown)
            continue;
        EXPECT_NEAR(size, k.size, 1e-3f) << "t " << k.t;
        EXPECT_EQ(alpha, k.alpha) << "t " << k.t;
    }
}

// ------------------------------------------------------------------- on the device

class TitlePart : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(d_.ok()) << d_.failure(); }
    // The part and the textures are released while the device still exists, since d_ is destroyed
    // only after this. The data folder is put back before the temporary one is deleted, and
    // folder_ is empty unless UseFolder ran.
    void TearDown() override {
        title::ReleasePart(d_.device);
        ReleaseTextures();
        platform::SetDataFolder(savedFolder_);
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }

    // Each call passes a fresh, zeroed FrameInfo with only the time set, so whatever carries over
    // between frames lives in the part's own state.
    void Update(float t) {
        FrameInfo frame = {};
        frame.PartTime = t;
        title::UpdatePart(d_.device, &frame);
    }
    // RenderPart is given no time: what it draws comes from the state the update has just left, so
    // the update must come first.
    void Frame(float t) {
        Update(t);
        title::RenderPart(d_.device);
    }
    // A data folder of its own holding the grain masks and, with scene bytes, a
    // title scene of them; no pictures.
    void UseFolder(const writers::le::Bytes* scene) {
        // The process id keeps test processes that run at the same time out of each other's
        // folders. Tests within one process share the name, so leftovers are removed before the
        // folder is filled.
        folder_ =
            std::filesystem::temp_directory_path() / ("lockstep-title-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "scenes");
        std::filesystem::create_directories(folder_ / "textures");
        for (const char* mask : {"n1.bmp", "n2.bmp", "n3.bmp", "n4.bmp"}) {
            // The masks are looked up while the original data folder is still set; after
            // SetDataFolder below, the lookup would go to the new folder.
            const std::string from =
                platform::ResolveDataPath((std::string("data\\textures\\") + mask).c_str());
            ASSERT_FALSE(from.empty()) << mask;
            std::filesystem::copy_file(from, folder_ / "textures" / mask);
        }
        if (scene != nullptr)
            writers::WriteFileBytes((folder_ / "scenes" / "ov.3ds").string(), *scene);
        // The switch affects later lookups only, so tests call UseFolder before LoadPart.
        platform::SetDataFolder(folder_.string());
    }

    // Pixels of the middle 100 x 100 that are exactly black.
    int BlackInTheMiddle() {
        // The square is centred on (320, 240) and holds 10,000 pixels, the scale for the limits
        // the tests compare with. The index assumes rows of 640 pixels.
        const std::vector<uint32_t> pixels = d_.ReadBackBuffer();
        int black = 0;
        for (int y = 190; y < 290; ++y)
            for (int x = 270; x < 370; ++x)
                black += (pixels[static_cast<size_t>(y) * 640 + x] & 0x00FFFFFFu) == 0 ? 1 : 0;
        return black;
    }

    RealDevice d_;
    // Taken when the fixture is built, before UseFolder can change the folder, so TearDown
    // restores the real one.
    std::string savedFolder_ = platform::DataFolder();
    std::filesystem::path folder_;
};

TEST_F(TitlePart, ReleaseIsSafeBeforeLoadAndTwice) {
    EXPECT_EQ(title::ReleasePart(d_.device), 0);
    title::LoadPart(d_.device);
    for (int i = 0; i < title::kMaskCount; ++i)
        EXPECT_NE(title::test::State().maskTextures[i], nullptr) << i;
    title::ReleasePart(d_.device);
    for (int i = 0; i < title::kMaskCount; ++i)
        EXPECT_EQ(title::test::State().maskTextures[i], nullptr) << i;
    EXPECT_EQ(title::ReleasePart(d_.device), 0);
}

TEST_F(TitlePart, LoadsTheSceneWithItsCamera) {
    title::LoadPart(d_.device);
    const title::PartState& v = title::test::State();
    EXPECT_EQ(v.sceneReady, 1);
    ASSERT_NE(v.titleScene.camera, nullptr);
    EXPECT_EQ(v.titleScene.flags, kSceneTransformOnCpu);
    EXPECT_EQ(v.titleScene.nearZ, 1.0f);
    // This is the float nearest to 1e12, so an exact comparison holds. The camera must carry the
    // same far distance as the scene.
    EXPECT_EQ(v.titleScene.farZ, 999999995904.0f);
    EXPECT_EQ(v.titleScene.camera->farZ, 999999995904.0f);
    EXPECT_EQ(v.flashQuad[0].sy, 480.0f);
    EXPECT_EQ(v.flashQuad[3].sx, 640.0f);
    EXPECT_EQ(v.maskQuad[0].color, 0xFF808080u);
}

TEST_F(TitlePart, MaskChangesAfterSixtyFiveMilliseconds) {
    title::LoadPart(d_.device);
    // The switch time carries over from whatever ran before: start past it.
    float t = title::test::State().maskSwitchTime + 1.0f;
    // One second past the last switch is well over the limit, so this update switches and records
    // t, giving the loop a known starting time.
    Update(t);
    EXPECT_EQ(title::test::State().maskSwitchTime, t);
    bool wrapped = false;
    // Eight switches go round the four masks twice, so the step from 3 to 0 occurs whichever mask
    // comes first.
    for (int step = 0; step < 8; ++step) {
        const int32_t before = title::test::State().maskIndex;
        Update(t + 0.05f);  // too soon
        EXPECT_EQ(title::test::State().maskIndex, before);
        // The wait counts from the last switch, not from the last update: this update comes only
        // 0.02 s after the one before, yet 0.07 s after the switch, so it must change the mask.
        t += 0.07f;
        Update(t);
        const int32_t after = title::test::State().maskIndex;
        EXPECT_EQ(after, (before + 1) % 4);
        EXPECT_EQ(title::test::State().maskSwitchTime, t);
        wrapped = wrapped || (before == 3 && after == 0);
    }
    EXPECT_TRUE(wrapped);
}

TEST_F(TitlePart, FlagsAndAlphasOfTheUpdate) {
    title::LoadPart(d_.device);
    Update(0.0f);
    EXPECT_EQ(title::test::State().flashVisible, 1);
    EXPECT_EQ(title::test::State().flashQuad[0].color, 0xFFFFFFFFu);
    Update(1.0f);
    // Alpha 127 is 0x7F in the top byte over unchanged white. Looking at corner 2 here and corner
    // 0 above shows that the fade is not written to one corner only.
    EXPECT_EQ(title::test::State().flashQuad[2].color, 0x7FFFFFFFu);
    Update(2.0f);
    EXPECT_EQ(title::test::State().flashVisible, 0);
    Update(13.0f);
    // 13 s is the last moment at 0.25, before the jump in the scene's alpha, and the moment the
    // number's fade is complete.
    EXPECT_FLOAT_EQ(title::test::State().sceneAlpha, 0.25f);
    EXPECT_EQ(title::test::State().numberAlpha, 255);
    Update(14.0f);
    EXPECT_EQ(title::test::State().logoAlpha, 255);
    Update(5.0f);  // once shown, they stay
    EXPECT_EQ(title::test::State().logoVisible, 1);
    EXPECT_EQ(title::test::State().numberVisible, 1);
    // Nothing has been rendered in this test, so the material comes from the update itself. The
    // update at 14 s had a scene alpha of 0.2; reading 0.25 shows that the one at 5 s set it
    // again.
    D3DMATERIAL7 material = {};
    d_.device->GetMaterial(&material);
    EXPECT_FLOAT_EQ(material.diffuse.a, 0.25f);
}

TEST_F(TitlePart, FirstFrameIsWhite) {
    title::LoadPart(d_.device);
    // Cleared to red, so a pixel the flash misses fails the check for white.
    d_.ClearAll(0x00FF0000);
    Frame(0.0f);
    const std::vector<uint32_t> pixels = d_.ReadBackBuffer();
    ASSERT_EQ(pixels.size(), 640u * 480u);
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i] & 0x00FFFFFFu, 0x00FFFFFFu) << i % 640 << "," << i / 640;
}

// Bright where the picture is bright, no brighter than grain and scene where it is
// dark, judged at picture points whose neighbourhood is all bright or all dark.
struct PictureCheck {
    // The first two count the points judged, the last those that failed. Tests need the first two
    // as well, because zero failures among zero points would prove nothing.
    int bright = 0, dark = 0, wrong = 0;
};

int MaxChannel(uint32_t p) {
    return std::max({static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                     static_cast<int>(p & 0xFF)});
}

// Grey grain is at most 0x80 and the fading scene adds a little.
constexpr int kDarkLimit = 0xA0;
// Lower than the 200 a picture point needs to count as bright, leaving room for filtering and
// blending, yet above kDarkLimit so the two verdicts cannot overlap.
constexpr int kBrightLimit = 0xB4;

bool InRect(float px, float py, float cx, float cy, float w, float h) {
    return px >= cx - w * 0.5f && px < cx + w * 0.5f && py >= cy - h * 0.5f && py < cy + h * 0.5f;
}

// The picture is drawn centred on (cx, cy) at w x h; the other four values give the second
// picture's rectangle, which is left out. The frame must be 640 pixels wide.
PictureCheck CheckPicture(const std::vector<uint32_t>& frame, const Image& picture, float cx,
                          float cy, float w, float h, float otherX, float otherY, float otherW,
                          float otherH) {
    PictureCheck result;
    // About three screen pixels measured in picture pixels, at least 2: a picture 256 wide drawn
    // 167 wide gives 4.6, so 5. This keeps filtering across an edge from spoiling a verdict. The
    // loops stay this far from the border, so the window never leaves the picture.
    const int radius = std::max(2, static_cast<int>(std::ceil(3.0f * picture.width / w)));
    for (int y = radius; y < picture.height - radius; y += 3)
        for (int x = radius; x < picture.width - radius; x += 3) {
            int lo = 255, hi = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int m = MaxChannel(picture.pixels[(y + dy) * picture.width + x + dx]);
                    lo = std::min(lo, m);
                    hi = std::max(hi, m);
                }
            const bool bright = lo >= 200;
            const bool dark = hi <= 24;
            if (!bright && !dark)
                continue;
            // Maps the centre of a picture pixel to the screen. The logo's left edge, for example,
            // lies at 258 - 160.5 = 97.5.
            const float sx = cx - w * 0.5f + (x + 0.5f) * w / picture.width;
            const float sy = cy - h * 0.5f + (y + 0.5f) * h / picture.height;
            // The 4 added to each size widens the rectangle by 2 pixels per side. The overlap is
            // real: the logo reaches x = 418.5 and the "3" starts at 366.5.
            if (InRect(sx, sy, otherX, otherY, otherW + 4, otherH + 4))
                continue;  // the other picture adds there too
            const int seen = MaxChannel(frame[static_cast<int>(sy) * 640 + static_cast<int>(sx)]);
            if (bright) {
                ++result.bright;
                result.wrong += seen < kBrightLimit ? 1 : 0;
            } else {
                ++result.dark;
                result.wrong += seen > kDarkLimit ? 1 : 0;
            }
        }
    return result;
}

TEST_F(TitlePart, LogoAndNumberShowAtTheirPlaces) {
    title::LoadPart(d_.device);
    Frame(14.9f);  // 45.9 s of the show
    const std::vector<uint32_t> frame = d_.ReadBackBuffer();
    ASSERT_EQ(frame.size(), 640u * 480u);

    Image logo, number;
    ASSERT_EQ(ReadJpeg(platform::ResolveDataPath("data\\textures\\quorvel.jpg").c_str(), &logo),
              S_OK);
    ASSERT_EQ(ReadJpeg(platform::ResolveDataPath("data\\textures\\3.jpg").c_str(), &number), S_OK);
    // At 14.9 s: the logo centred on (258, 150), 321 x 125; the "3" centred on
    // (450, 120), 167 pixels square.
    const PictureCheck logoCheck =
        CheckPicture(frame, logo, 258, 150, 321, 125, 450, 120, 167, 167);
    const PictureCheck numberCheck =
        CheckPicture(frame, number, 450, 120, 167, 167, 258, 150, 321, 125);
    EXPECT_GT(logoCheck.bright, 20);
    EXPECT_GT(logoCheck.dark, 20);
    EXPECT_EQ(logoCheck.wrong, 0);
    EXPECT_GT(numberCheck.bright, 20);
    EXPECT_GT(numberCheck.dark, 20);
    EXPECT_EQ(numberCheck.wrong, 0);
    // Nothing as bright below the title, where only grain and the faded scene are.
    int brightBelow = 0;
    // The logo ends at y = 212.5 and the "3" at 203.5, so these rows are clear of both.
    for (int y = 300; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            brightBelow += MaxChannel(frame[y * 640 + x]) >= kBrightLimit ? 1 : 0;
    EXPECT_EQ(brightBelow, 0);
    FreeImage(&logo);
    FreeImage(&number);
}

TEST_F(TitlePart, WithoutItsSceneFileTheRestOfTheFrameIsDrawn) {
    UseFolder(nullptr);
    title::LoadPart(d_.device);
    EXPECT_EQ(title::test::State().sceneReady, 0);
    d_.ClearAll(0x00FF0000);
    Frame(0.0f);
    EXPECT_EQ(d_.ReadPixel(320, 240) & 0x00FFFFFFu, 0x00FFFFFFu);
    Frame(1.0f);  // flash at alpha 127 over black and grain
    const std::vector<uint32_t> pixels = d_.ReadBackBuffer();
    ASSERT_EQ(pixels.size(), 640u * 480u);
    // A step of 97 shares no factor with the row length of 640, so the samples spread over the
    // columns. White at alpha 127 over black gives about 127; the limit of 125 leaves room for
    // rounding.
    for (size_t i = 0; i < pixels.size(); i += 97) {
        const int r = static_cast<int>((pixels[i] >> 16) & 0xFF);
        ASSERT_GE(r, 125) << i;
        ASSERT_EQ(r, static_cast<int>(pixels[i] & 0xFF)) << i;  // grey
    }
    Frame(14.9f);  // logo and number draw (untextured: no pictures in this folder)
    EXPECT_EQ(title::test::State().logoVisible, 1);
    // This point is inside the logo's rectangle and left of the "3", so the logo's quad alone must
    // make it nearly white.
    EXPECT_GE(MaxChannel(d_.ReadPixel(200, 150)), 0xF0);
}

// A large triangle across the middle of the view of a camera of the given name.
writers::le::Bytes TriangleScene(const char* cameraName) {
    namespace tds = writers::tds;
    std::vector<tds::Chunk> model;
    // The triangle stands in the plane y = 10, and the camera at y = -50 looks at the origin, so
    // it is seen face on from 60 units away.
    model.push_back(scenetest::MeshChunk(
        "Object01", scenetest::Triangle({-50, 10, -50}, {50, 10, -50}, {0, 10, 50})));
    model.push_back(tds::NamedObject(cameraName, tds::Camera({0, -50, 0}, {0, 0, 0}, 0, 35)));
    return scenetest::SceneFile(std::move(model));
}

TEST_F(TitlePart, WithoutCamera01NoSceneIsDrawn) {
    const writers::le::Bytes scene = TriangleScene("Camera02");
    UseFolder(&scene);
    title::LoadPart(d_.device);
    EXPECT_EQ(title::test::State().sceneReady, 0);
    // The object was read, so the file itself loaded; the camera's name alone keeps the scene from
    // being ready.
    EXPECT_NE(title::test::State().titleScene.FindObject("Object01"), nullptr);
    d_.ClearAll(0x00FF0000);
    Frame(0.0f);
    EXPECT_EQ(d_.ReadPixel(320, 240) & 0x00FFFFFFu, 0x00FFFFFFu);
    Frame(5.0f);  // sparse grain over black, no scene
    EXPECT_GT(BlackInTheMiddle(), 3000);
}

TEST_F(TitlePart, WithCamera01TheSceneShowsUnderTheGrain) {
    const writers::le::Bytes scene = TriangleScene("Camera01");
    UseFolder(&scene);
    title::LoadPart(d_.device);
    EXPECT_EQ(title::test::State().sceneReady, 1);
    Frame(5.0f);
    // The same triangle left over 3000 of the 10,000 pixels black without its camera. At 5 s the
    // flash is gone, so it is the scene at alpha 0.25 that fills them.
    EXPECT_LT(BlackInTheMiddle(), 100);
}

}  // namespace
