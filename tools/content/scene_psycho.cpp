// The psycho scene, frames 0 to 1800 (54 s at 33.3 frames a second), all
// within 100 units of the origin (the part's far plane is 1000). "FADDO" sits
// at the origin; the part orbits "Light01" to "Light03" about its centre and
// casts stencil shadows of Object02 to Object07 (closed meshes sharing vertex
// indices along every edge, few edges, one face group each) onto the floor
// Object01 and the wall Object08, which lie within the 50 units the volumes
// reach. The camera circles inside the wall's distance, so it always sees the
// wall's front. The emitters are omni lights moved by their light nodes.
// Three more walls and a ceiling close the room, so that no view looks into a
// void; the casters stay near the centre, well inside the camera's circle, so
// that none ever fills much of the picture.
#include <cmath>
#include <string>

#include "tools/content/mesh_trig.h"
#include "tools/content/scene_builder.h"
#include "tools/content/scene_files.h"
#include "tools/content/scene_keys.h"

namespace content {

namespace {

constexpr int kLast = 1800;
constexpr float kFloorZ = -25, kWallY = 85;

std::string Numbered(const char* stem, int n) {
    return stem + std::string(n < 10 ? "0" : "") + std::to_string(n);
}

// mar.jpg holds two textures side by side: the casters' marble left of
// u = 0.6, the room's slabs right of it. Each shape's coordinates are fitted
// into its part, 0.01 clear of the seam and of the edges, so that nothing
// wraps into the other.
constexpr float kSeam = 0.6f, kMargin = 0.01f;
constexpr float kMarbleSpan = kSeam - 2 * kMargin, kSlabSpan = 1 - kSeam - 2 * kMargin;

// The room: a grid of separate quads, each cell (20 units) showing the whole
// slab half of the texture, so that the slabs are sharp and far coarser than
// the casters' veins. The receivers need no shared edges (only the casters
// do), and the quads' faces turn as a Grid's do.
Shape RoomPanels(float width, float height, int cellsX, int cellsY) {
    Shape shape;
    const Uv corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int j = 0; j < cellsY; ++j) {
        for (int i = 0; i < cellsX; ++i) {
            const auto first = static_cast<std::uint16_t>(shape.points.size());
            for (const Uv& c : corners) {
                const float x = (i + c.u) / cellsX, y = (j + c.v) / cellsY;
                shape.points.push_back({(x - 0.5f) * width, (y - 0.5f) * height, 0});
                shape.uvs.push_back(
                    {kSeam + kMargin + kSlabSpan * c.u, kMargin + (1 - 2 * kMargin) * c.v});
            }
            shape.faces.push_back({first, static_cast<std::uint16_t>(first + 1),
                                   static_cast<std::uint16_t>(first + 2)});
            shape.faces.push_back({first, static_cast<std::uint16_t>(first + 2),
                                   static_cast<std::uint16_t>(first + 3)});
        }
    }
    return shape;
}

void AddReceivers(SceneBuilder& scene) {
    scene.AddMesh("Object01", RoomPanels(200, 200, 10, 10), {0, 0, kFloorZ}, "MAR");
    // The grid's x-y plane stood up facing -y, towards the centre.
    const Shape wall = MapPoints(RoomPanels(200, 110, 10, 5), [](Vec3 p) {
        return Vec3{p.x, 0, p.y};
    });
    scene.AddMesh("Object08", wall, {0, kWallY, kFloorZ + 55}, "MAR");
    scene.AddObjectNode("Object01", {0, 0, kFloorZ}, {});
    scene.AddObjectNode("Object08", {0, kWallY, kFloorZ + 55}, {});
}

// The walls the shadows do not fall on, each facing the centre, and the ceiling.
void AddEnclosure(SceneBuilder& scene) {
    const Shape wall = RoomPanels(200, 110, 10, 5);
    struct Side {
        const char* name;
        Vec3 origin;
        Shape shape;
    };
    const Side sides[] = {
        {"Wall02",
         {0, -kWallY, kFloorZ + 55},
         MapPoints(wall,
                   [](Vec3 p) {
                       return Vec3{-p.x, 0, p.y};
                   })},
        {"Wall03",
         {kWallY, 0, kFloorZ + 55},
         MapPoints(wall,
                   [](Vec3 p) {
                       return Vec3{0, -p.x, p.y};
                   })},
        {"Wall04",
         {-kWallY, 0, kFloorZ + 55},
         MapPoints(wall,
                   [](Vec3 p) {
                       return Vec3{0, p.x, p.y};
                   })},
        {"Ceiling",
         {0, 0, kFloorZ + 110},
         MapPoints(RoomPanels(200, 200, 10, 10),
                   [](Vec3 p) {
                       return Vec3{p.x, -p.y, 0};
                   })},
    };
    for (const Side& side : sides) {
        scene.AddMesh(side.name, side.shape, side.origin, "MAR");
        scene.AddObjectNode(side.name, side.origin, {});
    }
}

// The casters' texture coordinates: their points projected along (1, 1, 1), so
// that no face of a box or a facet lies edge-on to the projection, fitted once
// across and down into the marble's part of the texture: its veins repeat
// every few units, the room's slabs every 20.
Shape WithMarbleUvs(Shape shape) {
    const Vec3 e1 = Normalize({1, -1, 0}), e2 = Normalize({1, 1, -2});
    float lo1 = 1e9f, hi1 = -1e9f, lo2 = 1e9f, hi2 = -1e9f;
    for (const Vec3& p : shape.points) {
        lo1 = std::fmin(lo1, Dot(p, e1));
        hi1 = std::fmax(hi1, Dot(p, e1));
        lo2 = std::fmin(lo2, Dot(p, e2));
        hi2 = std::fmax(hi2, Dot(p, e2));
    }
    const float span1 = std::fmax(hi1 - lo1, 1e-3f), span2 = std::fmax(hi2 - lo2, 1e-3f);
    shape.uvs.clear();
    for (const Vec3& p : shape.points)
        shape.uvs.push_back({kMargin + kMarbleSpan * (Dot(p, e1) - lo1) / span1,
                             kMargin + (1 - 2 * kMargin) * (Dot(p, e2) - lo2) / span2});
    return shape;
}

struct Caster {
    Shape shape;
    Vec3 origin, spinAxis;
    float turns, bob;
};

void AddCasters(SceneBuilder& scene) {
    const Caster casters[] = {
        {Torus(6, 2, 10, 16), {22, 8, -5}, {1, 0, 0}, 1.5f, 3},
        {Sphere(5, 16, 10), {-24, 16, -10}, {0, 0, 1}, 0.5f, 4},
        {Box({8, 8, 8}), {10, -26, -15}, {0.3f, 0.2f, 1}, 1, 2},
        {TorusKnot(2, 3, 5, 1.3f, 6, 40), {-24, -14, 0}, {0, 1, 0.3f}, 1, 3},
        {Box({4, 4, 16}), {18, -14, -12}, {0, 0, 1}, 0.75f, 0},
        {MapPoints(Icosphere(1), [](Vec3 p) { return Scale(p, 6); }), {2, 30, 10}, {1, 1, 0}, 1, 5},
    };
    int n = 2;
    for (const Caster& c : casters) {
        const std::string name = Numbered("Object", n++);
        scene.AddMesh(name, WithMarbleUvs(c.shape), c.origin, "MAR");
        ObjectTracks tracks;
        tracks.rotation = SpinKeys(c.spinAxis, 2 * kPi * c.turns, kLast, 100);
        const Vec3 origin = c.origin;
        const float bob = c.bob;
        tracks.position = SampleVector(0, kLast, 150, [origin, bob](float f) {
            return Add(origin, Vec3{0, 0, bob * Sin(f * 2 * kPi / 600)});
        });
        scene.AddObjectNode(name, c.origin, std::move(tracks));
    }
}

void AddFaddo(SceneBuilder& scene) {
    scene.AddMesh("FADDO", TorusKnot(3, 2, 10, 2.2f, 10, 120), {}, "FADDO");
    ObjectTracks tracks;
    tracks.rotation = SpinKeys({0, 0, 1}, 2 * kPi, kLast, 100, {0, 0, 0, 0.2f, 0.2f});
    scene.AddObjectNode("FADDO", {}, std::move(tracks));
}

void AddPlates(SceneBuilder& scene) {
    for (int i = 0; i < 4; ++i) {
        const float a = kPi / 4 + i * kPi / 2;
        const Vec3 origin{22 * Cos(a), 22 * Sin(a), 6};
        // A picture standing upright, facing the centre, tv 0 at its top.
        Shape plate = MapPoints(Grid(22, 22, 1, 1, 1), [a](Vec3 p) {
            return Vec3{-p.x * Sin(a), p.x * Cos(a), p.y};
        });
        for (Uv& uv : plate.uvs) {
            uv.v = 1 - uv.v;
        }
        const std::string name = Numbered("Plate", i + 1);
        scene.AddMesh(name, plate, origin, "PLATE");
        ObjectTracks tracks;
        tracks.rotation = SpinKeys({0, 0, 1}, (i % 2 ? -1.0f : 1.0f) * kPi, kLast, 150);
        tracks.position = SampleVector(0, kLast, 150, [origin, i](float f) {
            return Add(origin, Vec3{0, 0, 3 * Sin(f * 2 * kPi / 900 + i)});
        });
        scene.AddObjectNode(name, origin, std::move(tracks));
    }
}

void AddLights(SceneBuilder& scene) {
    const Vec3 homes[] = {{14, 0, 6}, {-7, 12, -3}, {-7, -12, 9}};
    const Vec3 colours[] = {{1, 0.8f, 0.6f}, {0.6f, 0.8f, 1}, {0.9f, 0.6f, 1}};
    for (int i = 0; i < 3; ++i) {
        const std::string name = Numbered("Light", i + 1);
        scene.AddOmni(name, homes[i], colours[i]);
        scene.AddLightNode(name, {{0, homes[i], {}}});
    }
}

void AddEmitters(SceneBuilder& scene) {
    for (int i = 0; i < 3; ++i) {
        const float radius = 18 + 4 * i, height = -8 + 9 * i,
                    speed = (i % 2 ? -1.0f : 1.0f) * (1 + i);
        auto path = [=](float f) {
            const float a = speed * f * 2 * kPi / kLast + i * 2.1f;
            return Vec3{radius * Cos(a), radius * Sin(a), height + 4 * Sin(f * 2 * kPi / 450 + i)};
        };
        const std::string name = Numbered("Emiter", i + 1);
        scene.AddOmni(name, path(0), {1, 1, 1});
        scene.AddLightNode(name, SampleVector(0, kLast, 50, path));
    }
}

// The camera's circle breathes between a close, low pass that looks across
// the floor at the casters and a high, wide one that looks down on the room
// and the shadows, its pace surging and slackening, so that the framing turns
// over every few seconds instead of holding one view for the whole part.
Vec3 CameraPath(float f) {
    const float s = f / kLast;
    const float angle = -kPi / 2 + 2.5f * kPi * s + 0.7f * Sin(6 * kPi * s);
    const float radius = 57 + 13 * Sin(5 * kPi * s + 0.8f);
    const float height = 26 + 20 * Sin(3.5f * kPi * s - 0.6f) + 4 * Sin(11 * kPi * s);
    return {radius * Cos(angle), radius * Sin(angle), height};
}

void AddCamera(SceneBuilder& scene) {
    scene.AddCamera("Camera02", CameraPath(0), {}, 40);
    scene.AddCameraNode(
        "Camera02", SampleVector(0, kLast, 60, CameraPath),
        SampleFloat(0, kLast, 100, [](float f) { return 60 + 14 * Sin(f * 2 * kPi / 700); }),
        SampleFloat(0, kLast, 100, [](float f) { return 12 * Sin(f * 2 * kPi / 800); }));
    // The aim wanders off the centre piece, so that the casters and their
    // shadows take turns at the middle of the picture.
    scene.AddTargetNode("Camera02", SampleVector(0, kLast, 75, [](float f) {
                            const float a = f * 2 * kPi / kLast;
                            return Vec3{12 * Sin(2 * a), 12 * Cos(3 * a), -4 + 5 * Sin(5 * a)};
                        }));
}

}  // namespace

writers::le::Bytes BuildPsychoScene() {
    SceneBuilder scene;
    scene.AddMaterial("MAR", {0.8f, 0.8f, 0.8f}, "mar.jpg");
    scene.AddMaterial("FADDO", {1, 1, 1}, "faddo.jpg");
    scene.AddMaterial("PLATE", {1, 1, 1}, "drumo.jpg");
    AddReceivers(scene);
    AddEnclosure(scene);
    AddCasters(scene);
    AddFaddo(scene);
    AddPlates(scene);
    AddLights(scene);
    AddEmitters(scene);
    AddCamera(scene);
    return scene.Build(0, kLast);
}

}  // namespace content
