// Psycho scene: the schedule over its edge times as tables, the part's state over
// a run on the generated scene (emission, volumes, orbiting lights, the fade-out
// that hides the scene for good), and frames of a data folder without the scene,
// where the overlays still draw by their schedule.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "math/matrix.h"
#include "parts/psycho_internal.h"
#include "parts/psycho_schedule.h"
#include "parts/show_parts.h"
#include "platform/files.h"
#include "tests/scene/scene_test_support.h"
#include "tests/support/real_device.h"
#include "textures/texture_registry.h"

namespace {

using test_support::RealDevice;

// ------------------------------------------------------------------- schedule

TEST(PsychoFade, InOverTwoSecondsAndOutFromFifty) {
    struct Case {
        float t;
        int shown;
        std::uint32_t alpha;
        int past;
    } cases[] = {
        {0.0f, 1, 255, 0},  {1.0f, 1, 127, 0},  {1.99f, 1, 1, 0},   {2.0f, 0, 0, 0},
        {30.0f, 0, 0, 0},   {50.0f, 0, 0, 0},   {50.5f, 1, 42, 0},  {52.0f, 1, 169, 0},
        {53.0f, 1, 254, 0}, {53.1f, 1, 255, 1}, {54.0f, 1, 255, 1},
    };
    for (const Case& c : cases) {
        const psycho::FadeView fade = psycho::FadeAt(c.t);
        EXPECT_EQ(fade.shown, c.shown) << c.t;
        EXPECT_EQ(fade.alpha, c.alpha) << c.t;
        EXPECT_EQ(fade.past, c.past) << c.t;
    }
    EXPECT_EQ(psycho::FadeColour(255), 0xFF010101u);
    EXPECT_EQ(psycho::FadeColour(127), 0x7F010101u);
    EXPECT_EQ(psycho::FadeColour(0), 0x00010101u);
}

TEST(PsychoTitleAndLogo, SlideGrowAndFadeOut) {
    struct TitleCase {
        float t;
        int shown;
        float x;
        std::uint32_t alpha;
    } titles[] = {{0.0f, 1, 260.0f, 255}, {2.5f, 1, 310.0f, 255}, {3.0f, 1, 320.0f, 254},
                  {5.0f, 1, 360.0f, 84},  {5.9f, 1, 378.0f, 8},   {6.0f, 0, 0.0f, 0}};
    for (const TitleCase& c : titles) {
        const psycho::TitleView title = psycho::TitleAt(c.t);
        EXPECT_EQ(title.shown, c.shown) << c.t;
        if (!c.shown)
            continue;
        EXPECT_NEAR(title.x, c.x, 1e-3f) << c.t;
        EXPECT_EQ(title.y, 150.0f);
        EXPECT_EQ(title.alpha, c.alpha) << c.t;
    }
    struct LogoCase {
        float t;
        int shown;
        float size;
        std::uint32_t alpha;
    } logos[] = {{0.0f, 1, 168.0f, 255},
                 {0.99f, 1, 177.9f, 255},
                 {1.0f, 1, 178.0f, 254},
                 {3.5f, 1, 203.0f, 42},
                 {4.0f, 0, 0.0f, 0}};
    for (const LogoCase& c : logos) {
        const psycho::LogoView logo = psycho::LogoAt(c.t);
        EXPECT_EQ(logo.shown, c.shown) << c.t;
        if (!c.shown)
            continue;
        EXPECT_EQ(logo.x, 450.0f);
        EXPECT_EQ(logo.y, 120.0f);
        EXPECT_NEAR(logo.size, c.size, 1e-3f) << c.t;
        EXPECT_EQ(logo.alpha, c.alpha) << c.t;
    }
}

TEST(PsychoPictures, HalfSinesInsideTheirWindows) {
    struct Case {
        int picture;
        float t;
        int shown;
        std::uint32_t alpha;
    } cases[] = {
        {0, 13.99f, 0, 0}, {0, 14.0f, 1, 0}, {0, 16.5f, 1, 254}, {0, 18.99f, 1, 1},
        {0, 19.0f, 0, 0},  {1, 23.9f, 0, 0}, {1, 24.0f, 1, 0},   {1, 26.5f, 1, 254},
        {1, 29.0f, 0, 0},  {2, 38.0f, 1, 0}, {2, 40.5f, 1, 254}, {2, 43.0f, 0, 0},
        {3, 46.9f, 0, 0},  {3, 47.0f, 1, 0}, {3, 49.5f, 1, 254}, {3, 52.0f, 0, 0},
    };
    for (const Case& c : cases) {
        const psycho::PictureView picture = psycho::PictureAt(c.picture, c.t);
        EXPECT_EQ(picture.shown, c.shown) << c.picture << " at " << c.t;
        EXPECT_EQ(picture.alpha, c.alpha) << c.picture << " at " << c.t;
    }
    struct Place {
        float x1, y1, x2, y2;
        const char* texture;
    } places[] = {{20, 20, 220, 220, "data\\gfx\\vub.jpg"},
                  {420, 260, 620, 460, "data\\gfx\\drumo.jpg"},
                  {420, 20, 620, 220, "data\\gfx\\pelo.jpg"},
                  {20, 260, 220, 460, "data\\gfx\\oxel.jpg"}};
    for (int p = 0; p < 4; ++p) {
        float r[4];
        psycho::PictureRect(p, r);
        EXPECT_EQ(r[0], places[p].x1);
        EXPECT_EQ(r[1], places[p].y1);
        EXPECT_EQ(r[2], places[p].x2);
        EXPECT_EQ(r[3], places[p].y2);
        EXPECT_STREQ(psycho::PictureTexture(p), places[p].texture);
    }
}

TEST(PsychoHud, FourOpenWindowsWithTheirCirclesAndLines) {
    struct Case {
        float t;
        int window;
        std::uint32_t alpha;
        float circle1X, circle1Y, circle1Size;
        float line1X, line1Y, line4X, line4Y;
    } cases[] = {
        {10.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {13.0f, 1, 149, 120, 120, 175, 370, 90, 90, 310},
        {16.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {20.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {23.0f, 2, 149, 520, 360, 175, 270, 330, 490, 170},
        {26.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {37.0f, 3, 149, 520, 120, 145, 270, 90, 490, 310},
        {40.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {43.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {46.0f, 4, 149, 120, 360, 145, 370, 330, 90, 170},
        {49.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const psycho::HudView hud = psycho::HudAt(c.t);
        EXPECT_EQ(hud.shown, c.window != 0) << c.t;
        EXPECT_EQ(hud.window, c.window) << c.t;
        if (c.window == 0)
            continue;
        EXPECT_EQ(hud.alpha, c.alpha) << c.t;
        EXPECT_NEAR(hud.circleX[0], c.circle1X, 1e-3f) << c.t;
        EXPECT_NEAR(hud.circleY[0], c.circle1Y, 1e-3f) << c.t;
        EXPECT_NEAR(hud.circleSize[0], c.circle1Size, 1e-3f) << c.t;
        EXPECT_NEAR(hud.lineX[0], c.line1X, 1e-3f) << c.t;
        EXPECT_NEAR(hud.lineY[0], c.line1Y, 1e-3f) << c.t;
        EXPECT_NEAR(hud.lineX[3], c.line4X, 1e-3f) << c.t;
        EXPECT_NEAR(hud.lineY[3], c.line4Y, 1e-3f) << c.t;
    }
    // hudAlpha is a half sine over six seconds.
    EXPECT_EQ(psycho::HudAt(10.5f).alpha, static_cast<std::uint32_t>(150.0 * std::sin(0.26169445)));
    EXPECT_EQ(psycho::HudAt(15.9f).alpha, static_cast<std::uint32_t>(150.0 * std::sin(3.0879945)));
}

double Distance(float x0, float y0, float x1, float y1) {
    return std::hypot(static_cast<double>(x1 - x0), static_cast<double>(y1 - y0));
}

TEST(PsychoHud, CirclesKeepTheirOrbits) {
    // Window 1: circle 2 at 36.06 (sqrt(20² + 30²)) and circle 4 at 42.43 (30·sqrt 2)
    // from (120, 120); window 2: circle 3 at 33 from (520, 360); window 3: circle 2
    // at 23 and circles 3 and 4 at 32.53 (23·sqrt 2) from (520, 120); window 4:
    // circle 3 on the rim of circle 1, circle 4 on a ring about circle 3.
    for (float t = 10.25f; t < 49.0f; t += 0.5f) {
        const psycho::HudView h = psycho::HudAt(t);
        switch (h.window) {
            case 1:
                EXPECT_NEAR(Distance(120, 120, h.circleX[1], h.circleY[1]), 36.0555, 1e-3) << t;
                EXPECT_NEAR(Distance(120, 120, h.circleX[3], h.circleY[3]), 42.4264, 1e-3) << t;
                EXPECT_EQ(h.circleX[2], 113.0f);
                break;
            case 2:
                EXPECT_NEAR(Distance(520, 360, h.circleX[2], h.circleY[2]), 33.0, 1e-3) << t;
                break;
            case 3:
                EXPECT_NEAR(Distance(520, 120, h.circleX[1], h.circleY[1]), 23.0, 1e-3) << t;
                EXPECT_NEAR(Distance(520, 120, h.circleX[2], h.circleY[2]), 32.5269, 1e-3) << t;
                EXPECT_NEAR(Distance(520, 120, h.circleX[3], h.circleY[3]), 32.5269, 1e-3) << t;
                break;
            case 4:
                EXPECT_NEAR(Distance(120, 360, h.circleX[2], h.circleY[2]), 0.5 * h.circleSize[0],
                            1e-3)
                    << t;
                EXPECT_NEAR(Distance(h.circleX[2], h.circleY[2], h.circleX[3], h.circleY[3]),
                            0.5 * h.circleSize[2], 1e-3)
                    << t;
                break;
            default:
                break;
        }
    }
}

TEST(PsychoEnding, RingsStayEdgeOnThenTurnRingSixFastest) {
    EXPECT_EQ(psycho::EndingAt(50.0f), 0);
    EXPECT_EQ(psycho::EndingAt(50.01f), 1);
    struct Case {
        float t;
        float yaw[7];
    } cases[] = {
        {50.1f, {1.570795f, 1.570795f, 1.570795f, 1.570795f, 1.570795f, 1.570795f, 1.570795f}},
        {50.2f, {1.570795f, 1.570795f, 1.570795f, 1.570795f, 1.570795f, 1.570795f, 1.570795f}},
        // g = 0.1 - 0.45 · 0.3 = -0.035
        {50.3f, {1.535795f, 1.500795f, 1.465795f, 1.430795f, 1.395795f, 1.360795f, 1.325795f}},
        // g = -0.8: rings from 2 on are face-on (clamped at 0)
        {52.0f, {0.770795f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 7; ++k)
            EXPECT_NEAR(psycho::RingAt(k, c.t).yaw, c.yaw[k], 2e-5f)
                << "ring " << k << " at " << c.t;
    }
    // Roll: (0.1 k + 1) · u · -0.275.
    EXPECT_NEAR(psycho::RingAt(0, 52.0f).roll, -0.55f, 1e-5f);
    EXPECT_NEAR(psycho::RingAt(6, 52.0f).roll, -0.88f, 1e-5f);
    // The ring quad is pushed 2k + 3 along z before nothing else moves it.
    const Matrix4 m = psycho::RingMatrix(4, 53.0f);
    const Vector3 centre = TransformPoint(Vector3(0.0f), m);
    EXPECT_NEAR(centre.z, 11.0f, 1e-5f);
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
}

TEST(PsychoSchedule, EmitsEveryFifthOfASecondAndOrbitsTheLightsAboutTheCentre) {
    struct Case {
        float t, last;
        bool due;
    } cases[] = {{0.0f, 0.0f, false},   {0.2f, 0.0f, false},  {0.21f, 0.0f, true},
                 {0.45f, 0.25f, false}, {0.46f, 0.25f, true}, {10.0f, 53.0f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(psycho::EmitDue(c.t, c.last), c.due) << c.t << " after " << c.last;
    const Vector3 centre(1.0f, -2.0f, 3.0f);
    const Vector3 home(11.0f, 4.0f, -5.0f);
    const Vector3 atStart = TransformPoint(home, psycho::LightOrbit(centre, 0.0f));
    EXPECT_NEAR(atStart.x, home.x, 1e-5f);
    EXPECT_NEAR(atStart.z, home.z, 1e-5f);
    for (float t : {1.0f, 7.5f, 33.0f}) {
        const Vector3 p = TransformPoint(home, psycho::LightOrbit(centre, t));
        EXPECT_NEAR(Length(Subtract(p, centre)), Length(Subtract(home, centre)), 1e-4f) << t;
        EXPECT_GT(Length(Subtract(p, home)), 0.1f) << t;
    }
}

// ------------------------------------------------------------ the part itself

class PsychoPart : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(d_.ok()) << d_.failure();
        psycho::test::ResetRunState();
    }
    void TearDown() override {
        // Registry textures belong to this device.
        ReleaseTextures();
    }

    void Update(float t) {
        FrameInfo frame{};
        frame.PartTime = t;
        psycho::UpdatePart(d_.device, &frame);
    }

    RealDevice d_;
};

TEST_F(PsychoPart, RunsTheGeneratedSceneWithItsCastersLightsAndEmitters) {
    psycho::LoadPart(d_.device);
    const Scene& scene = psycho::test::State().scene;
    ASSERT_NE(scene.camera, nullptr) << "psycho.3ds has no Camera02";
    // Casters: Object01 to Object08 with adjacency; Object02 to Object07 closed.
    for (int c = 0; c < psycho::kCasterCount; ++c) {
        const ShadowCaster& caster = psycho::test::State().casters[c];
        ASSERT_GT(caster.source.vertexCount, 0u) << "Object0" << c + 1;
        ASSERT_NE(caster.adjacency, nullptr);
        if (c < 1 || c > 6)
            continue;
        int open = 0;
        for (int i = 0; i < caster.source.indexCount; ++i)
            open += caster.adjacency[i] == kNoNeighbour;
        EXPECT_EQ(open, 0) << "Object0" << c + 1 << " is not closed";
    }
    // The lights as loaded, and the centre of FADDO.
    Vector3 home[3];
    const char* names[3] = {"Light01", "Light02", "Light03"};
    for (int l = 0; l < 3; ++l) {
        SceneObject* object = scene.FindObject(names[l]);
        ASSERT_NE(object, nullptr) << names[l];
        ASSERT_EQ(object->Kind(), kLightKind);
        home[l] = static_cast<LightObject*>(object)->position;
    }
    const auto* faddo = static_cast<const MeshObject*>(scene.FindObject("FADDO"));
    ASSERT_NE(faddo, nullptr);
    Vector3 centre(0.0f);
    for (std::uint32_t i = 0; i < faddo->vertexCount; ++i)
        centre = Add(centre, Vector3(faddo->baseVertices[i].x, faddo->baseVertices[i].y,
                                     faddo->baseVertices[i].z));
    centre = Scale(1.0f / static_cast<float>(faddo->vertexCount), centre);

    // No particles until t > 0.2, then thirty every fifth of a second.
    struct Step {
        float t;
        std::uint32_t particles;
    } steps[] = {{0.0f, 0},  {0.1f, 0},   {0.2f, 0},   {0.25f, 30},
                 {0.3f, 30}, {0.45f, 30}, {0.46f, 60}, {0.7f, 90}};
    for (const Step& s : steps) {
        Update(s.t);
        EXPECT_EQ(psycho::test::State().particles.activeCount, s.particles) << s.t;
    }
    EXPECT_EQ(psycho::test::State().lastEmit, 0.7f);

    Update(7.0f);
    for (int l = 0; l < 3; ++l) {
        const Vector3 expected =
            TransformPoint(home[l], Multiply(Multiply(TranslationMatrix(Negate(centre)),
                                                      RotationMatrix(1.75f, 2.8f, -2.1f)),
                                             TranslationMatrix(centre)));
        const Vector3 p = static_cast<LightObject*>(scene.FindObject(names[l]))->position;
        EXPECT_NEAR(p.x, expected.x, 1e-3f) << names[l];
        EXPECT_NEAR(p.y, expected.y, 1e-3f) << names[l];
        EXPECT_NEAR(p.z, expected.z, 1e-3f) << names[l];
    }
    // Every casting object has an outline from every light; the receivers none.
    for (int c = 0; c < psycho::kCasterCount; ++c) {
        for (int l = 0; l < 3; ++l) {
            const std::uint32_t count = psycho::test::State().casters[c].volumeCounts[l];
            EXPECT_EQ(count % 6, 0u);
            EXPECT_LE(count, 4998u);
            if (c >= 1 && c <= 6)
                EXPECT_GT(count, 0u) << "Object0" << c + 1 << " light " << l + 1;
            else
                EXPECT_EQ(count, 0u) << "Object0" << c + 1;
        }
    }
    psycho::RenderPart(d_.device);
    psycho::ReleasePart(d_.device);
    psycho::ReleasePart(d_.device);
}

TEST_F(PsychoPart, LoadingAgainRebuildsTheCastersOnTheNewScene) {
    // A display rebuild loads every part again while the show runs on.
    psycho::LoadPart(d_.device);
    Update(1.0f);
    psycho::LoadPart(d_.device);
    const Scene& scene = psycho::test::State().scene;
    for (int c = 0; c < psycho::kCasterCount; ++c) {
        char name[9] = "Object00";
        name[7] = static_cast<char>('1' + c);
        const auto* mesh = static_cast<const MeshObject*>(scene.FindObject(name));
        ASSERT_NE(mesh, nullptr) << name;
        EXPECT_EQ(psycho::test::State().casters[c].source.vertices, mesh->vertices) << name;
        EXPECT_EQ(psycho::test::State().casters[c].source.indices, mesh->faceGroups->indices)
            << name;
    }
    Update(2.0f);
    psycho::RenderPart(d_.device);
    EXPECT_GT(psycho::test::State().casters[1].volumeCounts[0], 0u);
}

TEST_F(PsychoPart, FlagsAndVertexColoursFollowTheSchedule) {
    psycho::LoadPart(d_.device);
    Update(1.0f);
    const psycho::PartState& f = psycho::test::State();
    EXPECT_EQ(f.fadeFlag, 1);
    EXPECT_EQ(f.titleFlag, 1);
    EXPECT_EQ(f.logoFlag, 1);
    EXPECT_EQ(f.circlesFlag, 0);
    EXPECT_EQ(psycho::test::State().fadeQuad[0].color, 0x7F010101u);
    Update(16.5f);
    EXPECT_EQ(f.pictureFlags[0], 1);
    EXPECT_EQ(f.pictureFlags[1], 0);
    EXPECT_EQ(f.fadeFlag, 0);
    EXPECT_EQ(f.titleFlag, 0);
    EXPECT_EQ(psycho::test::State().pictureQuads[0][0].color, 0xFEFFFFFFu);
    Update(13.0f);
    EXPECT_EQ(f.circlesFlag, 1);
    EXPECT_EQ(f.linesFlag, 1);
    EXPECT_EQ(f.pictureFlags[0], 0);
}

TEST_F(PsychoPart, TheFadeOutHidesTheSceneForGoodButNotTheRings) {
    psycho::LoadPart(d_.device);
    Update(50.0f);
    EXPECT_EQ(psycho::test::State().ending, 0);
    Update(53.0f);
    EXPECT_EQ(psycho::test::State().sceneVisible, 1);
    EXPECT_EQ(psycho::test::State().ending, 1);
    Update(53.1f);
    EXPECT_EQ(psycho::test::State().sceneVisible, 0);
    Update(52.0f);  // an earlier time does not bring it back
    EXPECT_EQ(psycho::test::State().sceneVisible, 0);
    EXPECT_EQ(psycho::test::State().ending, 1);
    // The rings still draw; without the scene the frame is the clear and them.
    psycho::RenderPart(d_.device);
}

// Frames of a data folder that has nothing: no scene, no camera, no textures.
class PsychoWithoutData : public PsychoPart {
  protected:
    void SetUp() override {
        PsychoPart::SetUp();
        previous_ = platform::DataFolder();
        empty_ = std::filesystem::temp_directory_path() /
                 ("lockstep-psycho-empty-" + std::to_string(::getpid()));
        std::filesystem::create_directories(empty_);
        platform::SetDataFolder(empty_.string());
        ReleaseTextures();
    }
    void TearDown() override {
        PsychoPart::TearDown();
        platform::SetDataFolder(previous_);
        std::filesystem::remove_all(empty_);
    }

    int Red(int x, int y) { return static_cast<int>((d_.ReadPixel(x, y) >> 16) & 0xFF); }

    std::string previous_;
    std::filesystem::path empty_;
};

TEST_F(PsychoWithoutData, AMissingSceneDrawsNoSceneButTheOverlaysOnSchedule) {
    psycho::LoadPart(d_.device);
    EXPECT_EQ(psycho::test::State().scene.camera, nullptr);
    for (int c = 0; c < psycho::kCasterCount; ++c)
        EXPECT_EQ(psycho::test::State().casters[c].source.vertexCount, 0u);
    // t = 0: the opaque black fade (colour 1, 1, 1), then the title (centre 260,
    // 150; 321 x 125) and the logo (450, 120; 168 x 168) added at full alpha; with
    // no textures they are plain white.
    Update(0.0f);
    psycho::RenderPart(d_.device);
    struct Pixel {
        int x, y, red;
    } atStart[] = {{150, 180, 255}, {110, 100, 255}, {450, 120, 255}, {530, 200, 255},
                   {600, 400, 1},   {300, 300, 1},   {450, 30, 1},    {90, 150, 1}};
    for (const Pixel& p : atStart)
        EXPECT_EQ(Red(p.x, p.y), p.red) << p.x << ", " << p.y;
    // t = 16.5: picture 1 (20, 20 to 220, 220) added at alpha 254, nothing else.
    Update(16.5f);
    psycho::RenderPart(d_.device);
    EXPECT_NEAR(Red(120, 120), 254, 1);
    EXPECT_NEAR(Red(25, 215), 254, 1);
    EXPECT_EQ(Red(300, 300), 0);
    EXPECT_EQ(Red(230, 120), 0);
    // Emitters are absent: nothing sprays.
    EXPECT_EQ(psycho::test::State().particles.activeCount, 0u);
    // t = 50.1: the seven rings stand edge-on, as planes beside the line of sight,
    // so the middle of the screen stays dark while the planes show to its side.
    Update(50.1f);
    psycho::RenderPart(d_.device);
    EXPECT_EQ(Red(320, 240), 0);
    EXPECT_GT(std::max(Red(500, 240), Red(140, 240)), 40);
    // t = 53.5: they have turned face-on and all seven (alpha 0x30 each) add up
    // in the middle.
    Update(53.5f);
    psycho::RenderPart(d_.device);
    EXPECT_EQ(Red(320, 240), 255);
}

// A scene with its camera, FADDO and one closed caster, but none of the lights
// and emitters: the casters cast nothing, nothing sprays, no flare is drawn.
class PsychoWithoutLights : public PsychoWithoutData {
  protected:
    void SetUp() override {
        PsychoWithoutData::SetUp();
        namespace tds = writers::tds;
        tds::TriMesh box;
        for (int i = 0; i < 8; ++i)
            box.points.push_back(
                {i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
        const std::uint16_t faces[12][3] = {{1, 3, 7}, {1, 7, 5}, {0, 4, 6}, {0, 6, 2},
                                            {2, 6, 7}, {2, 7, 3}, {0, 1, 5}, {0, 5, 4},
                                            {4, 5, 7}, {4, 7, 6}, {0, 2, 3}, {0, 3, 1}};
        for (const auto& f : faces)
            box.faces.push_back(tds::Face{f[0], f[1], f[2]});
        std::vector<tds::Chunk> model;
        model.push_back(tds::NamedObject("Camera02", tds::Camera({0, -20, 0}, {0, 0, 0}, 0, 35)));
        model.push_back(
            scenetest::MeshChunk("FADDO", scenetest::Triangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1})));
        model.push_back(scenetest::MeshChunk("Object02", box));
        const scenetest::Bytes bytes = scenetest::SceneFile(std::move(model));
        std::filesystem::create_directories(empty_ / "scenes");
        std::ofstream out(empty_ / "scenes" / "psycho.3ds", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(PsychoWithoutLights, TheSceneRunsWithoutShadowsFlaresOrParticles) {
    psycho::LoadPart(d_.device);
    const Scene& scene = psycho::test::State().scene;
    ASSERT_NE(scene.camera, nullptr);
    ASSERT_NE(scene.FindObject("Object02"), nullptr);
    EXPECT_EQ(psycho::test::State().casters[1].source.vertexCount, 8u);
    EXPECT_EQ(psycho::test::State().casters[2].source.vertexCount, 0u);
    for (float t : {0.5f, 1.0f, 10.0f, 30.0f}) {
        Update(t);
        psycho::RenderPart(d_.device);
        for (int c = 0; c < psycho::kCasterCount; ++c)
            for (int l = 0; l < 3; ++l)
                EXPECT_EQ(psycho::test::State().casters[c].volumeCounts[l], 0u) << t;
        EXPECT_EQ(psycho::test::State().particles.activeCount, 0u) << t;
    }
    EXPECT_GT(psycho::test::State().lastEmit, 29.0f);
}

}  // namespace
