// The title scene as the part draws it, worked out on a coarse grid of the
// 640 x 480 screen: every triangle of every shown mesh adds its lit grey
// (the ambient half plus the point light at the origin, at the scene alpha)
// to the cells whose centres it covers, as the additive pass does. The art
// direction rests on what that grid shows: open black between the forms but
// never most of the picture, few places where so many layers stack that they
// clip, and a camera that travels rather than circling at one distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "math/matrix.h"
#include "math/vector.h"
#include "parts/title_internal.h"
#include "parts/title_schedule.h"
#include "scene/scene.h"
#include "scene/scene_objects.h"
#include "tests/content/meshes_scenes_reading.h"
#include "tools/writers/file_io.h"

namespace {

constexpr int kCellsX = 80, kCellsY = 60;  // 8 x 8 pixels each
constexpr float kWidth = 640, kHeight = 480;
// The part's ambient grey (0x80) and the quarter alpha of the scene, and the
// 0.4 it jumps to when the last frame is held and the geometry starts to fade.
constexpr float kAmbient = 128.0f / 255.0f;
constexpr float kSceneAlpha = 0.25f, kFadeStartAlpha = 0.4f;
constexpr int kLastFrame = 700;
// The white flash covers the first two seconds (frames 0 to about 108).
constexpr int kFirstClearFrame = 110;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Loaded and set up as the title part does.
std::unique_ptr<Scene> LoadTitleScene() {
    auto scene = std::make_unique<Scene>();
    scene->SetProjection(1.0f, 999999995904.0f, 1.0f);
    const std::string path = (meshtest::DataDir() / "scenes" / "ov.3ds").string();
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    EXPECT_NE(file, nullptr) << path;
    if (file) {
        EXPECT_EQ(scene->Load(file.get()), 0) << path;
    }
    scene->SetFlags(kSceneTransformOnCpu);
    EXPECT_NE(scene->SetCamera("Camera01"), 0);
    return scene;
}

// The least share, over the four grain masks, of texels opaque enough that
// their grey (0x80 at the mask's alpha, over black) is no longer near-black:
// the grain lifts that share of whatever black the scene leaves.
float GrainLift() {
    float least = 1;
    for (int n = 1; n <= 4; ++n) {
        const auto b = meshtest::ReadData("textures/n" + std::to_string(n) + ".bmp");
        if (b.size() < 54 + 1024) {
            ADD_FAILURE() << "grain mask " << n << " too short";
            return 0;
        }
        const std::uint32_t width = writers::GetLe32(b, 18), height = writers::GetLe32(b, 22);
        const std::size_t offset = writers::GetLe32(b, 10), row = (width + 3) / 4 * 4;
        if (writers::GetLe16(b, 28) != 8 || width == 0 || width > 4096 || height == 0 ||
            height > 4096 || offset > b.size() || (b.size() - offset) / row < height) {
            ADD_FAILURE() << "grain mask " << n << " is not an 8-bit map";
            return 0;
        }
        std::size_t lifted = 0;
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                lifted += 128 * b[offset + y * row + x] / 255 >= 16;
        least = std::fmin(least, static_cast<float>(lifted) / static_cast<float>(width * height));
    }
    return least;
}

struct ScreenVertex {
    float x, y, value;
    bool visible;
};

// The lit grey of one vertex: ambient plus the diffuse term of the white point
// light at the origin, saturating at white, then weighted by the scene alpha.
float LitValue(const D3DVERTEX& v, float alpha) {
    const Vector3 p(v.x, v.y, v.z), n(v.nx, v.ny, v.nz);
    const float d = Length(p);
    const float diffuse = d > 0 ? std::fmax(0.0f, -Dot(n, p) / d) : 0.0f;
    return 255.0f * alpha * std::fmin(1.0f, kAmbient + diffuse);
}

class ValueGrid {
  public:
    explicit ValueGrid(const Scene& scene, float alpha) : cells_(kCellsX * kCellsY, 0.0f) {
        const CameraObject& cam = *scene.camera;
        const Matrix4 view =
            Multiply(LookAtMatrix(cam.position, cam.target, cam.roll),
                     ProjectionMatrix(cam.fov, scene.nearZ, scene.farZ, scene.xScale));
        for (auto* e = scene.objects.Head(); e; e = e->next) {
            if (e->item->Kind() != kMeshKind)
                continue;
            const auto& mesh = *static_cast<const MeshObject*>(e->item);
            if (mesh.hidden || mesh.vertices == nullptr)
                continue;
            std::vector<ScreenVertex> screen;
            for (std::uint32_t i = 0; i < mesh.vertexCount; ++i)
                screen.push_back(Project(mesh.vertices[i], view, alpha));
            for (const FaceGroup* g = mesh.faceGroups; g; g = g->next) {
                for (int k = 0; k + 2 < g->indexCount; k += 3) {
                    AddTriangle(screen[g->indices[k]], screen[g->indices[k + 1]],
                                screen[g->indices[k + 2]]);
                }
            }
        }
    }

    // Share of the cells whose value satisfies the predicate.
    template <typename Predicate>
    float Share(Predicate p) const {
        return static_cast<float>(std::count_if(cells_.begin(), cells_.end(), p)) /
               static_cast<float>(cells_.size());
    }

    // Share of the cells with centres inside the screen box centred on (x, y)
    // whose value satisfies the predicate.
    template <typename Predicate>
    float ShareIn(float x, float y, float width, float height, Predicate p) const {
        const float cw = kWidth / kCellsX, ch = kHeight / kCellsY;
        int inside = 0, hits = 0;
        for (int cy = 0; cy < kCellsY; ++cy) {
            for (int cx = 0; cx < kCellsX; ++cx) {
                const float px = (cx + 0.5f) * cw, py = (cy + 0.5f) * ch;
                if (std::fabs(px - x) * 2 > width || std::fabs(py - y) * 2 > height)
                    continue;
                ++inside;
                hits += p(cells_[cy * kCellsX + cx]) ? 1 : 0;
            }
        }
        return inside > 0 ? static_cast<float>(hits) / static_cast<float>(inside) : 0.0f;
    }

    // Mean difference between neighbouring cells (each clamped to white, as
    // the screen is), over the whole picture.
    float MeanStep() const {
        double sum = 0;
        int n = 0;
        for (int y = 0; y + 1 < kCellsY; ++y) {
            for (int x = 0; x + 1 < kCellsX; ++x) {
                const float v = std::fmin(255.0f, cells_[y * kCellsX + x]);
                sum += std::fabs(v - std::fmin(255.0f, cells_[y * kCellsX + x + 1])) +
                       std::fabs(v - std::fmin(255.0f, cells_[(y + 1) * kCellsX + x]));
                n += 2;
            }
        }
        return static_cast<float>(sum / n);
    }

  private:
    static ScreenVertex Project(const D3DVERTEX& v, const Matrix4& viewProjection, float alpha) {
        const Vector3 p(v.x, v.y, v.z);
        const float w = p.x * viewProjection.At(1, 4) + p.y * viewProjection.At(2, 4) +
                        p.z * viewProjection.At(3, 4) + viewProjection.At(4, 4);
        const Vector3 s = TransformPoint(p, viewProjection);
        return {(s.x + 1) * 0.5f * kWidth, (1 - s.y) * 0.5f * kHeight, LitValue(v, alpha),
                w > 1.0f};
    }

    void AddTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
        if (!a.visible || !b.visible || !c.visible)
            return;
        const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (std::fabs(area) < 1e-6f)
            return;
        const float cw = kWidth / kCellsX, ch = kHeight / kCellsY;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}) / cw)));
        const int x1 = std::min(kCellsX - 1, static_cast<int>(std::max({a.x, b.x, c.x}) / cw));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}) / ch)));
        const int y1 = std::min(kCellsY - 1, static_cast<int>(std::max({a.y, b.y, c.y}) / ch));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const float px = (x + 0.5f) * cw, py = (y + 0.5f) * ch;
                const float wa = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
                const float wb = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
                const float wc = 1 - wa - wb;
                if (wa >= 0 && wb >= 0 && wc >= 0)
                    cells_[y * kCellsX + x] += wa * a.value + wb * b.value + wc * c.value;
            }
        }
    }

    std::vector<float> cells_;
};

// Black (under 16) must not be most of the picture at any second after the
// flash once the grain has lifted its share of it, nor layers stack into white
// (over 240) over more than a few cells, counting the held last frame at the
// alpha its fade starts from.
TEST(TitleLook, GeometryCoversHalfThePictureAndSeldomClips) {
    auto scene = LoadTitleScene();
    ASSERT_NE(scene->camera, nullptr);
    const float keptBlack = 1 - GrainLift();
    for (int frame = kFirstClearFrame; frame <= kLastFrame; frame += 54) {
        scene->Animate(static_cast<float>(frame));
        const ValueGrid grid(*scene, kSceneAlpha);
        EXPECT_LE(keptBlack * grid.Share([](float v) { return v < 16; }), 0.5f)
            << "frame " << frame;
        EXPECT_LE(grid.Share([](float v) { return v > 240; }), 0.05f) << "frame " << frame;
    }
    scene->Animate(kLastFrame);
    const ValueGrid held(*scene, kFadeStartAlpha);
    EXPECT_LE(held.Share([](float v) { return v > 240; }), 0.05f);
}

// Milky mush is broad translucent bands over one another, the same grey
// from cell to cell: the forms here are drawn with edges (bright rims and
// ribs on mid-grey leaves, black between them), so that neighbouring 8-pixel
// cells differ by a clear step on average everywhere in the picture.
TEST(TitleLook, PictureIsDrawnWithEdgesNotBands) {
    auto scene = LoadTitleScene();
    ASSERT_NE(scene->camera, nullptr);
    for (int frame = kFirstClearFrame; frame <= kLastFrame; frame += 54) {
        scene->Animate(static_cast<float>(frame));
        EXPECT_GE(ValueGrid(*scene, kSceneAlpha).MeanStep(), 20.0f) << "frame " << frame;
    }
}

// The camera flies: from beside the bud in to its heart, over it and back out,
// so its distance from the heart changes at least twofold and it climbs from
// a low side view to nearly overhead.
TEST(TitleLook, CameraTravelsInOverAndOut) {
    auto scene = LoadTitleScene();
    ASSERT_NE(scene->camera, nullptr);
    float nearest = 1e9f, farthest = 0, lowest = 90, highest = -90;
    for (int frame = 0; frame <= kLastFrame; frame += 10) {
        scene->Animate(static_cast<float>(frame));
        const Vector3 p = scene->camera->position;  // y is up in the engine's space
        const float d = Length(p);
        nearest = std::fmin(nearest, d);
        farthest = std::fmax(farthest, d);
        const float elevation = std::asin(p.y / d) * 180.0f / 3.14159265f;
        lowest = std::fmin(lowest, elevation);
        highest = std::fmax(highest, elevation);
    }
    EXPECT_GE(farthest, 2 * nearest);
    EXPECT_LE(lowest, 30.0f);
    EXPECT_GE(highest, 65.0f);
}

// Over the bud, while the camera pushes in from high above it, the petals are
// drawn as lit rims, ribs and veins round open black, not as overlapping
// grey sheets: a quarter of the picture at least stays black (after the
// grain) between the lines in each of those seconds.
TEST(TitleLook, OverheadSecondsKeepBlackBetweenTheLines) {
    auto scene = LoadTitleScene();
    ASSERT_NE(scene->camera, nullptr);
    const float keptBlack = 1 - GrainLift();
    for (float t : {2.0f, 3.0f, 4.0f}) {
        scene->Animate(title::SceneFrame(t));
        const ValueGrid grid(*scene, title::SceneAlpha(t));
        EXPECT_GE(keptBlack * grid.Share([](float v) { return v < 16; }), 0.25f) << "t " << t;
    }
}

// The logo and the "3" are added onto the scene: whatever lit layer lies
// behind them runs through their letters. Once they are in, the pond, the
// orbits and the flower lie below them, so the boxes they are drawn in are
// nearly all black.
TEST(TitleLook, TitleLiesOverBlack) {
    auto scene = LoadTitleScene();
    ASSERT_NE(scene->camera, nullptr);
    for (float t : {12.5f, 13.0f, 14.0f}) {
        float logoX = 0, numberSize = 0;
        std::int32_t alpha = 0;
        ASSERT_TRUE(title::LogoPlace(t, &logoX, &alpha));
        ASSERT_TRUE(title::NumberPlace(t, &numberSize, &alpha));
        scene->Animate(title::SceneFrame(t));
        const ValueGrid grid(*scene, title::SceneAlpha(t));
        const auto lit = [](float v) { return v >= 24; };
        EXPECT_LE(grid.ShareIn(logoX, title::kLogoY, title::kLogoWidth, title::kLogoHeight, lit),
                  0.2f)
            << "t " << t;
        EXPECT_LE(grid.ShareIn(title::kNumberX, title::kNumberY, numberSize, numberSize, lit), 0.1f)
            << "t " << t;
    }
}

}  // namespace
