// The title scene. The part lights it with one point light at the origin and
// adds it at a quarter alpha, untextured: surfaces that face the origin glow,
// so everything is arranged around the origin and turns through the light.
// Nothing but the logo carries colour here, so the picture is built of value:
// heavy tubes whose near and far walls overlap into bright bands, on black.
// It uses the keyframer's features: TCB rotation, position and scale keys, a
// dummy parent, hide tracks (boxes appearing one by one, a hidden morph
// target) and a morph track between two meshes of equal vertex count.
#include <cmath>
#include <string>

#include "tools/content/mesh_trig.h"
#include "tools/content/scene_builder.h"
#include "tools/content/scene_files.h"
#include "tools/content/scene_keys.h"

namespace content {

namespace {

constexpr int kLast = 700;
constexpr int kBoxes = 12;

std::string Numbered(const char* stem, int n) {
    return stem + std::string(n < 10 ? "0" : "") + std::to_string(n);
}

void AddRings(SceneBuilder& scene) {
    const struct {
        float radius, tube;
        int around, along;
        Vec3 axis;
        float turn;
    } rings[] = {{16, 1.0f, 8, 48, {1, 0, 0}, 2 * kPi},
                 {25, 3.4f, 12, 64, {0, 1, 0}, -1.5f * kPi},
                 {35, 0.9f, 8, 96, {1, 1, 0}, kPi},
                 {50, 3.6f, 12, 96, {0, 1, 1}, 0.75f * kPi}};
    int n = 1;
    for (const auto& r : rings) {
        const std::string name = Numbered("Ring", n++);
        scene.AddMesh(name, Torus(r.radius, r.tube, r.around, r.along), {}, "GLOW");
        ObjectTracks tracks;
        tracks.rotation = SpinKeys(r.axis, r.turn, kLast, 50, {0.25f, 0, 0, 0, 0});
        scene.AddObjectNode(name, {}, std::move(tracks));
    }
}

void AddKnot(SceneBuilder& scene) {
    scene.AddMesh("Knot01", TorusKnot(2, 3, 9, 1.4f, 8, 128), {}, "GLOW");
    ObjectTracks tracks;
    tracks.rotation = SpinKeys({0, 0, 1}, 2 * kPi, kLast, 50, {0, 0.3f, 0, 0, 0});
    tracks.scale = SampleVector(0, kLast, 100, [](float f) {
        const float s = 1.0f + 0.15f * Sin(f * 0.02f);
        return Vec3{s, s, s};
    });
    scene.AddObjectNode("Knot01", {}, std::move(tracks));
}

Vec3 HelixPoint(int i) {
    const float angle = i * 2 * kPi * 1.5f / kBoxes;
    const float radius = 12.0f + i;
    return {radius * Cos(angle), radius * Sin(angle), -15.0f + 2.5f * i};
}

void AddBoxSpiral(SceneBuilder& scene) {
    for (int i = 0; i < kBoxes; ++i) {
        scene.AddMesh(Numbered("Box", i + 1), Box({3.5f, 3.5f, 3.5f}), HelixPoint(i), "GLOW");
    }
    ObjectTracks spin;
    spin.rotation = SpinKeys({0, 0, 1}, -2 * kPi, kLast, 50);
    const std::uint16_t spiral = scene.AddDummyNode("Spiral", std::move(spin));
    for (int i = 0; i < kBoxes; ++i) {
        ObjectTracks tracks;
        tracks.position = {{0, HelixPoint(i), {}}};
        tracks.rotation = SpinKeys({1, 0.5f, 0.2f}, 2 * kPi, kLast, 70);
        tracks.scale = SampleVector(0, kLast, 70,
                                    [i](float f) {
                                        const float s =
                                            (static_cast<int>(f) / 70 + i) % 2 ? 1.3f : 0.8f;
                                        return Vec3{s, s, s};
                                    },
                                    {0, 0, 0.3f, 0, 0});
        tracks.hide = {{0, {}}, {static_cast<std::uint32_t>(25 + 40 * i), {}}};
        scene.AddObjectNode(Numbered("Box", i + 1), HelixPoint(i), std::move(tracks), spiral);
    }
}

// sin(5 phi) of the angle phi of (x, y), from the fifth power of x + iy.
float SinFiveTimes(float x, float y) {
    const float r = std::sqrt(x * x + y * y);
    if (r == 0) {
        return 0;
    }
    float re = 1, im = 0;
    for (int k = 0; k < 5; ++k) {
        const float nextRe = re * x - im * y;
        im = re * y + im * x;
        re = nextRe;
    }
    return im / (r * r * r * r * r);
}

// A star-like bulge of the sphere direction, same vertices and order.
Vec3 Spiky(Vec3 p) {
    const Vec3 d = Normalize(p);
    const float bump = 1.0f + 0.45f * SinFiveTimes(d.x, d.y) * Cos(3 * d.z);
    return Scale(p, bump);
}

void AddMorph(SceneBuilder& scene) {
    const Shape round = Sphere(4, 12, 8);
    const Vec3 home{22, 0, 10}, away{0, 0, -80};
    scene.AddMesh("Morph01", round, home, "GLOW");
    scene.AddMesh("Morph02", MapPoints(round, Spiky), away, "GLOW");
    ObjectTracks tracks;
    tracks.position = SampleVector(0, kLast, 50,
                                   [](float f) {
                                       const float a = f * 2 * kPi / kLast;
                                       return Vec3{22 * Cos(a), 22 * Sin(a), 10 + 4 * Sin(2 * a)};
                                   },
                                   {0.2f, 0, 0, 0, 0});
    const tds::Spline eased{0, 0, 0, 0.3f, 0.3f};
    for (int k = 0; k <= 4; ++k) {
        tracks.morph.push_back(
            {static_cast<std::uint32_t>(k * 175), k % 2 ? "Morph02" : "Morph01", eased});
    }
    scene.AddObjectNode("Morph01", home, std::move(tracks));
    ObjectTracks target;
    target.hide = {{0, {}}};  // a morph target only: never drawn
    scene.AddObjectNode("Morph02", away, std::move(target));
}

Vec3 CameraPath(float f) {
    const float s = f / kLast;
    // Close enough from the start that the rings fill the picture (the
    // geometry is added at a quarter alpha onto black, so distance is darkness),
    // never so close that the wide ring sweeps past the lens.
    // It ends above the rings' plane: the last frame is held while the
    // geometry fades, and a ring seen edge-on there would stack into a band.
    const float angle = 0.3f + 2.2f * kPi * s, radius = 64 - 18 * s;
    return {radius * Cos(angle), radius * Sin(angle), 19 + 17 * (1 - s) + 8 * Sin(3 * kPi * s)};
}

void AddCamera(SceneBuilder& scene) {
    scene.AddCamera("Camera01", CameraPath(0), {}, 2400.0f / 70.0f);
    scene.AddCameraNode("Camera01", SampleVector(0, kLast, 50, CameraPath),
                        {{0, 56, {}}, {350, 50, {0, 0, 0, 0.5f, 0.5f}}, {700, 48, {}}},
                        {{0, 0, {}}, {350, 15, {}}, {700, 0, {}}});
    scene.AddTargetNode("Camera01", SampleVector(0, kLast, 100, [](float f) {
                            const float a = f * 2 * kPi / kLast;
                            return Vec3{4 * Sin(a), 0, 3 * Cos(a) - 3};
                        }));
}

}  // namespace

writers::le::Bytes BuildOvScene() {
    SceneBuilder scene;
    scene.AddMaterial("GLOW", {1, 1, 1}, {});
    AddRings(scene);
    AddKnot(scene);
    AddBoxSpiral(scene);
    AddMorph(scene);
    scene.AddOmni("Omni01", {}, {1, 1, 1});
    scene.AddLightNode("Omni01", {{0, {}, {}}});
    AddCamera(scene);
    return scene.Build(0, kLast);
}

}  // namespace content
