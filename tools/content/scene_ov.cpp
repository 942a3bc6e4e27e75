// The title scene. The part lights it with one point light at the origin and
// adds it at a quarter alpha, untextured, onto black: every lit layer is a
// grey between the ambient half and white at that alpha, and layers seen
// through each other add up. So value comes from few layers and from edges:
// a lotus of hollow petals round the light, each drawn with a bright rim, a
// narrow band inside it, a midrib and two veins over open black, and bowed so
// that its inner face turns from the light towards the tip, over a pond of
// ripples, with a seed of nested shells at the heart, a knot round the
// light, orbit rings and rising sparks. The bud opens while
// the camera flies in beside it, over its heart and out above the open flower.
// It uses the keyframer's features: TCB rotation, position and scale keys,
// dummy parents, hide tracks (boxes appearing one by one, a hidden morph
// target) and a morph track between two meshes of equal vertex count.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/content/mesh_trig.h"
#include "tools/content/scene_builder.h"
#include "tools/content/scene_files.h"
#include "tools/content/scene_keys.h"

namespace content {

namespace {

constexpr int kLast = 700;
constexpr int kPetals = 16;
constexpr int kBoxes = 12;
// The golden angle: each petal a further 137.5 degrees round, so that seen
// from above no petal lies on one below it.
constexpr float kGoldenTurn = 2.39996323f;

std::string Numbered(const char* stem, int n) {
    return stem + std::string(n < 10 ? "0" : "") + std::to_string(n);
}

float Smoothstep(float edge0, float edge1, float x) {
    float s = (x - edge0) / (edge1 - edge0);
    s = s < 0 ? 0 : (s > 1 ? 1 : s);
    return s * s * (3 - 2 * s);
}

// ---------------------------------------------------------------- petals

struct PetalFrame {
    Vec3 along, across, face;  // unit axes: root to tip, side to side, inner face
};

// A radial petal at azimuth phi raised by tilt above the horizontal.
PetalFrame PetalAxes(float phi, float tilt) {
    const Vec3 radial{Cos(phi), Sin(phi), 0}, up{0, 0, 1};
    const Vec3 along = Add(Scale(radial, Cos(tilt)), Scale(up, Sin(tilt)));
    const Vec3 across{-Sin(phi), Cos(phi), 0};
    return {along, across, Cross(along, across)};
}

constexpr int kAlong = 16, kRimAround = 6;
constexpr float kDroop = 0.22f;

// The leaf's outline and cupped surface, in (u along, v across) from -1 to 1.
Vec3 LeafPoint(const PetalFrame& f, float length, float width, float cup, float u, float v,
               float lift) {
    const float half = width * 0.5f * Sin(kPi * u) * (1.1f - 0.25f * u);
    // The leaf bows outwards along its length, so its inner face turns from
    // the light towards the tip: bright at the root, dark at the tip.
    const float curl = cup * v * v * half + lift - kDroop * length * u * u;
    return Add(Add(Scale(f.along, u * length), Scale(f.across, v * half)), Scale(f.face, curl));
}

// Adds more's points and faces to shape; texture coordinates stay only while
// both carry them, one per point.
void Append(Shape& shape, const Shape& more) {
    const auto base = static_cast<std::uint16_t>(shape.points.size());
    const bool uvs =
        shape.uvs.size() == shape.points.size() && more.uvs.size() == more.points.size();
    shape.points.insert(shape.points.end(), more.points.begin(), more.points.end());
    if (uvs)
        shape.uvs.insert(shape.uvs.end(), more.uvs.begin(), more.uvs.end());
    else
        shape.uvs.clear();
    for (const Tri& t : more.faces)
        shape.faces.push_back({static_cast<std::uint16_t>(t[0] + base),
                               static_cast<std::uint16_t>(t[1] + base),
                               static_cast<std::uint16_t>(t[2] + base)});
}

// The leaf's sheet, lifted a hair off its rim's centre line, wound so that its
// normals face out of the inner face: it lights as it turns to the origin.
Shape LeafSheet(const PetalFrame& f, float length, float width, float cup) {
    Shape sheet;
    const float lift = 0.08f;
    // Only a band inside the rim each side is filled: the leaf's middle is
    // left open to the black behind it, so that overlapping petals add up to
    // lines rather than a grey sheet.
    constexpr float kAcrossAt[] = {-1.0f, -0.5f, 0.5f, 1.0f};
    for (int i = 0; i <= kAlong; ++i) {
        for (float v : kAcrossAt) {
            sheet.points.push_back(
                LeafPoint(f, length, width, cup, static_cast<float>(i) / kAlong, v, lift));
        }
    }
    const int row = 4;
    for (int i = 0; i < kAlong; ++i) {
        for (int j : {0, 2}) {
            const auto a = static_cast<std::uint16_t>(i * row + j);
            const auto b = static_cast<std::uint16_t>(a + 1),
                       c = static_cast<std::uint16_t>(a + row),
                       d = static_cast<std::uint16_t>(a + row + 1);
            sheet.faces.push_back({a, c, b});
            sheet.faces.push_back({b, c, d});
        }
    }
    return sheet;
}

// A closed tube through the points of loop.
Shape TubeLoop(const std::vector<Vec3>& loop, Vec3 face, float radius) {
    Shape rim;
    const int n = static_cast<int>(loop.size());
    for (int k = 0; k < n; ++k) {
        const Vec3 tangent = Normalize(Sub(loop[(k + 1) % n], loop[(k + n - 1) % n]));
        const Vec3 n1 = Normalize(Cross(tangent, face)), n2 = Cross(n1, tangent);
        for (int j = 0; j < kRimAround; ++j) {
            const float a = 2 * kPi * j / kRimAround;
            rim.points.push_back(
                Add(loop[k], Add(Scale(n1, Cos(a) * radius), Scale(n2, Sin(a) * radius))));
        }
    }
    for (int k = 0; k < n; ++k) {
        for (int j = 0; j < kRimAround; ++j) {
            const int k1 = (k + 1) % n, j1 = (j + 1) % kRimAround;
            const auto a = static_cast<std::uint16_t>(k * kRimAround + j),
                       b = static_cast<std::uint16_t>(k1 * kRimAround + j),
                       c = static_cast<std::uint16_t>(k1 * kRimAround + j1),
                       d = static_cast<std::uint16_t>(k * kRimAround + j1);
            rim.faces.push_back({a, b, c});
            rim.faces.push_back({a, c, d});
        }
    }
    return rim;
}

// A thin tube round the leaf's outline: a bright drawn edge over the mid-grey leaf.
Shape LeafRim(const PetalFrame& f, float length, float width, float cup, float radius) {
    std::vector<Vec3> loop;
    for (int i = 0; i <= kAlong; ++i)
        loop.push_back(LeafPoint(f, length, width, cup, static_cast<float>(i) / kAlong, 1, 0));
    for (int i = kAlong - 1; i >= 1; --i)
        loop.push_back(LeafPoint(f, length, width, cup, static_cast<float>(i) / kAlong, -1, 0));
    return TubeLoop(loop, f.face, radius);
}

// The midrib: a thinner tube out along the middle of the leaf and back beside itself.
Shape LeafRib(const PetalFrame& f, float length, float width, float cup, float radius) {
    std::vector<Vec3> loop;
    for (int i = 1; i <= kAlong - 3; ++i)
        loop.push_back(
            LeafPoint(f, length, width, cup, static_cast<float>(i) / kAlong, 0.04f, 0.1f));
    for (int i = kAlong - 3; i >= 1; --i)
        loop.push_back(
            LeafPoint(f, length, width, cup, static_cast<float>(i) / kAlong, -0.04f, 0.1f));
    return TubeLoop(loop, f.face, radius);
}

// A side vein: a thin tube from near the root out along the leaf at v.
Shape LeafVein(const PetalFrame& f, float length, float width, float cup, float v, float radius) {
    std::vector<Vec3> loop;
    for (int i = 2; i <= kAlong - 5; ++i)
        loop.push_back(
            LeafPoint(f, length, width, cup, static_cast<float>(i) / kAlong, v + 0.03f, 0.1f));
    for (int i = kAlong - 5; i >= 2; --i)
        loop.push_back(
            LeafPoint(f, length, width, cup, static_cast<float>(i) / kAlong, v - 0.03f, 0.1f));
    return TubeLoop(loop, f.face, radius);
}

// A leaf from its root at the local origin: widest before the middle, its
// edges cupped towards the inner face, one sheet (a second would double every
// petal's grey and stack the overlaps into white) filled only near its edge,
// edged with a thin tube, with a thinner midrib and two veins.
Shape Petal(const PetalFrame& f, float length, float width, float cup) {
    Shape shape = LeafSheet(f, length, width, cup);
    Append(shape, LeafRim(f, length, width, cup, 0.22f));
    Append(shape, LeafRib(f, length, width, cup, 0.12f));
    Append(shape, LeafVein(f, length, width, cup, 0.45f, 0.08f));
    Append(shape, LeafVein(f, length, width, cup, -0.45f, 0.08f));
    return shape;
}

struct PetalPlace {
    Vec3 root;
    float phi, tilt, open, length, width;
};

// Inner petals short and nearly upright around the heart, outer ones longer,
// rooted further out and opening wider.
PetalPlace PetalAt(int i) {
    const float s = static_cast<float>(i) / (kPetals - 1);
    const float phi = i * kGoldenTurn;
    const float rootRadius = 3.0f + 8.0f * s;
    const Vec3 root{rootRadius * Cos(phi), rootRadius * Sin(phi), -4.0f - 2.0f * s};
    // Open, the petals still rise from the root: a cup, the inner ones steeper.
    const float tilt = 0.95f - 0.25f * s, open = 0.45f - 0.35f * s;
    return {root, phi, tilt, tilt - open, 15.0f + 13.0f * s, 5.0f + 4.0f * s};
}

void AddPetals(SceneBuilder& scene) {
    ObjectTracks turn;
    turn.rotation = SpinKeys({0, 0, 1}, 0.5f * kPi, kLast, 50);
    const std::uint16_t rosette = scene.AddDummyNode("Rosette", std::move(turn));
    for (int i = 0; i < kPetals; ++i) {
        const PetalPlace p = PetalAt(i);
        const std::string name = Numbered("Petal", i + 1);
        scene.AddMesh(name, Petal(PetalAxes(p.phi, p.tilt), p.length, p.width, 0.35f), p.root,
                      "GLOW");
        // The bud opens: each petal turns down about its own side axis, the
        // outer ones first and furthest, easing in and out.
        const Vec3 side{-Sin(p.phi), Cos(p.phi), 0};
        const float delay = 60.0f * (1 - static_cast<float>(i) / (kPetals - 1));
        ObjectTracks tracks;
        tracks.position = {{0, p.root, {}}};
        tracks.rotation.push_back({0, 0.0f, side, {}});
        const std::uint32_t start = static_cast<std::uint32_t>(100 + delay);
        tracks.rotation.push_back({start, 0.0f, side, {}});
        tracks.rotation.push_back({start + 280, -p.open * 0.7f, side, {0, 0, 0, 0.6f, 0}});
        tracks.rotation.push_back({620, -p.open * 0.3f, side, {0, 0, 0, 0, 0.6f}});
        scene.AddObjectNode(name, p.root, std::move(tracks), rosette);
    }
}

// ---------------------------------------------------------------- pond

// Concentric flat ripples under the rosette, facing up to the light above
// them: bright near the heart and dimming outwards, black between them, so
// the ground round the flower is drawn rather than empty. They spread slowly.
Shape Ripples() {
    constexpr int kRipples = 10, kAround = 96;
    Shape shape;
    for (int r = 0; r < kRipples; ++r) {
        const float inner = 17.0f + 7.0f * r, outer = inner + 2.5f + 0.35f * r;
        const auto base = static_cast<std::uint16_t>(shape.points.size());
        for (int k = 0; k < kAround; ++k) {
            const float a = 2 * kPi * k / kAround;
            shape.points.push_back({inner * Cos(a), inner * Sin(a), 0});
            shape.points.push_back({outer * Cos(a), outer * Sin(a), 0});
        }
        for (int k = 0; k < kAround; ++k) {
            const int k1 = (k + 1) % kAround;
            const auto i0 = static_cast<std::uint16_t>(base + 2 * k),
                       o0 = static_cast<std::uint16_t>(base + 2 * k + 1),
                       i1 = static_cast<std::uint16_t>(base + 2 * k1),
                       o1 = static_cast<std::uint16_t>(base + 2 * k1 + 1);
            shape.faces.push_back({i0, o0, o1});
            shape.faces.push_back({i0, o1, i1});
        }
    }
    return shape;
}

void AddPond(SceneBuilder& scene) {
    const Vec3 at{0, 0, -9};
    scene.AddMesh("Pond01", Ripples(), at, "GLOW");
    ObjectTracks tracks;
    tracks.position = {{0, at, {}}};
    // The keyframer divides a mesh's size by its scale key, so the key is the
    // reciprocal of the reach: the pond spreads slowly, then draws in under
    // the flower as the camera pulls back, so that its far ripples stay below
    // the title rather than running through it.
    tracks.scale = SampleVector(0, kLast, 20, [](float f) {
        const float reach = (1.0f + 0.1f * f / kLast) * (1 - 0.5f * Smoothstep(560, 690, f));
        return Vec3{1 / reach, 1 / reach, 1};
    });
    scene.AddObjectNode("Pond01", at, std::move(tracks));
}

// ---------------------------------------------------------------- rings, knot

void AddRings(SceneBuilder& scene) {
    // Orbits round the rosette: thin wires beside two heavier hoops. They
    // grow out of the heart a little tilted and settle flat round the open
    // flower, so that the last frame holds them as ellipses framing it, clear
    // of the title above.
    const struct {
        float radius, tube;
        int around, along;
        Vec3 axis;
        float tilt, height;
        std::uint32_t settle;
    } rings[] = {{32, 0.3f, 6, 96, {1, 0.2f, 0}, 0.2f, 2, 680},
                 {36, 1.0f, 10, 128, {0.2f, 1, 0}, -0.15f, -4, 690},
                 {39, 0.3f, 6, 128, {1, 1, 0}, 0.2f, 0, 700},
                 {26, 0.9f, 10, 96, {1, -1, 0}, -0.2f, 3, 670}};
    int n = 1;
    for (const auto& r : rings) {
        const std::string name = Numbered("Ring", n++);
        const Vec3 at{0, 0, r.height};
        scene.AddMesh(name, Torus(r.radius, r.tube, r.around, r.along), at, "GLOW");
        ObjectTracks tracks;
        tracks.position = {{0, at, {}}};
        const Vec3 axis = Normalize(r.axis);
        const std::uint32_t appear = r.settle - 80;
        tracks.rotation = {{0, r.tilt, axis, {0.25f, 0, 0, 0, 0}},
                           {appear, 0.0f, axis, {}},
                           {r.settle, -r.tilt, axis, {0, 0, 0, 0.5f, 0}}};
        // Each grows out from the heart once the camera rises from its low pass
        // (seen from the side a ring would be a straight line across the
        // flower); the keyframer divides the size by the key, so a key of 3
        // is a third of the size, and no ring sweeps in from outside through
        // the title as it comes in.
        tracks.scale = {
            {0, {3, 3, 3}, {}}, {appear, {3, 3, 3}, {}}, {r.settle, {1, 1, 1}, {0, 0, 0, 0.5f, 0}}};
        tracks.hide = {{0, {}}, {appear, {}}};
        scene.AddObjectNode(name, at, std::move(tracks));
    }
}

// A nimbus: a ring standing upright round the heart, facing the low view of
// the open cup, so that the black above the flower holds a circle round the
// pearl; shown once the camera has come down from overhead (from above it
// would be a line across the star) and laid flat among the orbits as the
// camera rises.
void AddHalo(SceneBuilder& scene) {
    constexpr float kFacing = 1.8f;  // the camera's bearing in its low view
    const Vec3 side{-Sin(kFacing), Cos(kFacing), 0};
    const Vec3 at{0, 0, 5};
    scene.AddMesh("Halo01", Torus(10, 0.5f, 8, 96), at, "GLOW");
    ObjectTracks tracks;
    tracks.position = {{0, at, {}}};
    tracks.rotation = {{0, 0.5f * kPi, side, {}},
                       {560, 0.0f, side, {}},
                       {660, -0.5f * kPi, side, {0, 0, 0, 0.5f, 0.5f}}};
    tracks.scale = {{0, {1, 1, 1}, {}}, {560, {1, 1, 1}, {}}, {660, {3.2f, 3.2f, 1}, {}}};
    tracks.hide = {{0, {}}, {300, {}}};
    scene.AddObjectNode("Halo01", at, std::move(tracks));
}

void AddKnot(SceneBuilder& scene) {
    scene.AddMesh("Knot01", TorusKnot(2, 3, 3.6f, 0.45f, 8, 128), {}, "GLOW");
    ObjectTracks tracks;
    tracks.rotation = SpinKeys({0, 0, 1}, 2 * kPi, kLast, 50, {0, 0.3f, 0, 0, 0});
    tracks.scale = SampleVector(0, kLast, 100, [](float f) {
        const float s = 0.7f + 0.5f * Smoothstep(100, 500, f) + 0.1f * Sin(f * 0.03f);
        return Vec3{s, s, s};
    });
    scene.AddObjectNode("Knot01", {}, std::move(tracks));
}

// ---------------------------------------------------------------- sparks

// Small boxes rising out of the heart on a widening spiral over the petals
// and settling back towards the pond as the title comes in, so that none
// hangs in the black the logo and the "3" are drawn on.
Vec3 SparkPoint(int i, float f) {
    const float rise = f / kLast;
    const float angle = i * 2 * kPi / kBoxes + 3.0f * rise;
    const float radius = 6.0f + (14.0f + 1.5f * i) * rise;
    const float height = (6.0f + 0.8f * i) * rise * (1 - rise) * 2.5f;
    return {radius * Cos(angle), radius * Sin(angle), 4.0f + height - 6.0f * rise * rise};
}

void AddSparks(SceneBuilder& scene) {
    for (int i = 0; i < kBoxes; ++i) {
        scene.AddMesh(Numbered("Box", i + 1), Box({1.8f, 1.8f, 1.8f}), SparkPoint(i, 0), "GLOW");
    }
    ObjectTracks spin;
    spin.rotation = SpinKeys({0, 0, 1}, -kPi, kLast, 50);
    const std::uint16_t spiral = scene.AddDummyNode("Spiral", std::move(spin));
    for (int i = 0; i < kBoxes; ++i) {
        ObjectTracks tracks;
        tracks.position = SampleVector(0, kLast, 50, [i](float f) { return SparkPoint(i, f); },
                                       {0, 0, 0.2f, 0, 0});
        tracks.rotation = SpinKeys({1, 0.5f, 0.2f}, 2 * kPi, kLast, 70);
        tracks.scale = SampleVector(0, kLast, 70,
                                    [i](float f) {
                                        const float s =
                                            (static_cast<int>(f) / 70 + i) % 2 ? 1.3f : 0.8f;
                                        return Vec3{s, s, s};
                                    },
                                    {0, 0, 0.3f, 0, 0});
        tracks.hide = {{0, {}}, {static_cast<std::uint32_t>(120 + 35 * i), {}}};
        scene.AddObjectNode(Numbered("Box", i + 1), SparkPoint(i, 0), std::move(tracks), spiral);
    }
}

// ---------------------------------------------------------------- morph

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

// The seed at the heart, rising out of the opening bud, round and spiky in turn.
// Three nested shells: seen through each other their layers add up towards
// the core, so the seed reads as a gem with a bright point at its heart
// rather than one flat grey disc.
Shape Pearl() {
    Shape pearl = Sphere(2.3f, 16, 10);
    Append(pearl, Sphere(1.5f, 12, 8));
    Append(pearl, Sphere(0.8f, 10, 6));
    return pearl;
}

void AddMorph(SceneBuilder& scene) {
    const Shape round = Pearl();
    const Vec3 home{0, 0, 4}, away{0, 0, -80};
    scene.AddMesh("Morph01", round, home, "GLOW");
    scene.AddMesh("Morph02", MapPoints(round, Spiky), away, "GLOW");
    ObjectTracks tracks;
    tracks.position = SampleVector(0, kLast, 50,
                                   [](float f) {
                                       return Vec3{0, 0, 4 + 3 * Smoothstep(150, 650, f)};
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

// ---------------------------------------------------------------- camera

struct Orbit {
    float distance, elevation, azimuth;
    Vec3 target;
};

// Three movements: high over the closed bud, which opens below the camera
// as a widening star; a descent round to a low, turning three-quarter view of
// the open cup over its ripples, the pearl in it; then a rise and pull back
// until the flower lies low in the picture, under the title.
Orbit CameraOrbit(float f) {
    const float in = Smoothstep(0, 220, f), down = Smoothstep(180, 420, f),
                back = Smoothstep(520, 700, f), lift = Smoothstep(560, 700, f);
    Orbit o;
    o.distance = 56 - 26 * in - 4 * down + 28 * back;
    o.elevation = 1.3f - 0.9f * down + 0.45f * back;
    o.azimuth = -1.8f + 1.2f * in + 1.0f * f / kLast + 1.8f * down + 0.3f * back;
    o.target = {0, 0, 4 - 4 * down + 27 * lift};
    return o;
}

Vec3 CameraPath(float f) {
    const Orbit o = CameraOrbit(f);
    return Add(o.target,
               Vec3{o.distance * Cos(o.elevation) * Cos(o.azimuth),
                    o.distance * Cos(o.elevation) * Sin(o.azimuth), o.distance * Sin(o.elevation)});
}

void AddCamera(SceneBuilder& scene) {
    scene.AddCamera("Camera01", CameraPath(0), CameraOrbit(0).target, 2400.0f / 70.0f);
    scene.AddCameraNode(
        "Camera01", SampleVector(0, kLast, 25, CameraPath),
        {{0, 56, {}}, {420, 60, {0, 0, 0, 0.5f, 0.5f}}, {560, 64, {}}, {700, 50, {}}},
        {{0, 0, {}}, {420, 8, {}}, {560, -6, {}}, {700, 0, {}}});
    scene.AddTargetNode("Camera01",
                        SampleVector(0, kLast, 25, [](float f) { return CameraOrbit(f).target; }));
}

}  // namespace

writers::le::Bytes BuildOvScene() {
    SceneBuilder scene;
    scene.AddMaterial("GLOW", {1, 1, 1}, {});
    AddPond(scene);
    AddPetals(scene);
    AddRings(scene);
    AddHalo(scene);
    AddKnot(scene);
    AddSparks(scene);
    AddMorph(scene);
    scene.AddOmni("Omni01", {}, {1, 1, 1});
    scene.AddLightNode("Omni01", {{0, {}, {}}});
    AddCamera(scene);
    return scene.Build(0, kLast);
}

}  // namespace content
