// The generated scenes read by the show's own scene engine and played through
// their frame ranges: everything the parts look up is there, and the animated
// scene stays where the parts can see and light it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "math/vector.h"
#include "scene/scene.h"
#include "scene/scene_objects.h"
#include "tests/content/meshes_scenes_reading.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Loaded with the flags the part sets before playing it.
std::unique_ptr<Scene> LoadScene(const char* name, int flags) {
    auto scene = std::make_unique<Scene>();
    const std::string path = (meshtest::DataDir() / "scenes" / name).string();
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    EXPECT_NE(file, nullptr) << path;
    if (file) {
        EXPECT_EQ(scene->Load(file.get()), 0) << path;
    }
    scene->SetFlags(flags);
    return scene;
}

MeshObject* Mesh(const Scene& scene, const char* name) {
    SceneObject* o = scene.FindObject(name);
    return o && o->Kind() == kMeshKind ? static_cast<MeshObject*>(o) : nullptr;
}

Vector3 Centre(const MeshObject& m) {
    Vector3 c{0, 0, 0};
    for (std::uint32_t i = 0; i < m.vertexCount; ++i) {
        c.x += m.vertices[i].x, c.y += m.vertices[i].y, c.z += m.vertices[i].z;
    }
    const float n = m.vertexCount ? static_cast<float>(m.vertexCount) : 1.0f;
    return {c.x / n, c.y / n, c.z / n};
}

// Cosine of the angle between the camera's view and the direction to p.
float ViewCosine(const CameraObject& cam, Vector3 p) {
    const Vector3 f{cam.target.x - cam.position.x, cam.target.y - cam.position.y,
                    cam.target.z - cam.position.z};
    const Vector3 d{p.x - cam.position.x, p.y - cam.position.y, p.z - cam.position.z};
    const float lf = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    const float ld = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return (f.x * d.x + f.y * d.y + f.z * d.z) / (lf * ld);
}

bool InView(const CameraObject& cam, Vector3 p) {
    return ViewCosine(cam, p) > std::cos(cam.fov * 0.5f * 3.14159f / 180.0f);
}

TEST(ScenesLoad, TitleSceneHasItsCameraAndFrameRange) {
    auto scene = LoadScene("ov.3ds", 2);
    EXPECT_EQ(scene->FirstFrame(), 0u);
    EXPECT_EQ(scene->LastFrame(), 700u);
    EXPECT_NE(scene->SetCamera("Camera01"), 0);
    EXPECT_EQ(scene->camera, scene->FindObject("Camera01"));
}

TEST(ScenesLoad, TitleSceneStaysInFrontOfItsCamera) {
    auto scene = LoadScene("ov.3ds", 2);
    ASSERT_NE(scene->SetCamera("Camera01"), 0);
    for (int frame = 0; frame <= 700; frame += 25) {
        scene->Animate(static_cast<float>(frame));
        int shown = 0, seen = 0;
        for (auto* e = scene->objects.Head(); e; e = e->next) {
            if (e->item->Kind() != kMeshKind || static_cast<MeshObject*>(e->item)->hidden) {
                continue;
            }
            ++shown;
            seen += InView(*scene->camera, Centre(*static_cast<MeshObject*>(e->item)));
        }
        ASSERT_GT(shown, 0) << frame;
        EXPECT_GE(2 * seen, shown) << "most of the scene leaves the view at frame " << frame;
    }
}

// The title holds its last frame while the geometry fades, and it is added at
// a quarter alpha: a ring seen edge-on stacks its whole surface onto one line,
// a flat white band under the logo. Over the last seconds every ring and the
// knot stay open to the camera: the thinner axis of the projected shape at
// least a fifth of the wider one.
float ProjectedAspect(const CameraObject& cam, const MeshObject& m) {
    const Vector3 f = Normalize(Subtract(cam.target, cam.position));
    const Vector3 right = Normalize(Cross(f, Vector3(0, 0, 1)));
    const Vector3 up = Cross(right, f);
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, n = 0;
    for (std::uint32_t i = 0; i < m.vertexCount; ++i) {
        const Vector3 d =
            Subtract(Vector3(m.vertices[i].x, m.vertices[i].y, m.vertices[i].z), cam.position);
        const float depth = Dot(d, f);
        if (depth <= 0.5f)
            continue;
        const double x = Dot(d, right) / depth, y = Dot(d, up) / depth;
        sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y, n += 1;
    }
    if (n < 3)
        return 1;
    const double cxx = sxx / n - sx * sx / (n * n), cyy = syy / n - sy * sy / (n * n),
                 cxy = sxy / n - sx * sy / (n * n);
    const double mid = (cxx + cyy) / 2, half = std::sqrt((cxx - cyy) * (cxx - cyy) / 4 + cxy * cxy);
    return static_cast<float>(std::sqrt(std::fmax(mid - half, 0) / (mid + half)));
}

TEST(ScenesLoad, TitleSceneShowsNoRingEdgeOnAsItFades) {
    auto scene = LoadScene("ov.3ds", 2);
    ASSERT_NE(scene->SetCamera("Camera01"), 0);
    for (int frame = 600; frame <= 700; frame += 10) {
        scene->Animate(static_cast<float>(frame));
        for (const char* name : {"Ring01", "Ring02", "Ring03", "Ring04", "Knot01"}) {
            const MeshObject* m = Mesh(*scene, name);
            ASSERT_NE(m, nullptr) << name;
            EXPECT_GE(ProjectedAspect(*scene->camera, *m), 0.2f) << name << " at frame " << frame;
        }
    }
}

TEST(ScenesLoad, TitleSceneRevealsBoxesAndHidesTheMorphTarget) {
    auto scene = LoadScene("ov.3ds", 2);
    MeshObject* target = Mesh(*scene, "Morph02");
    MeshObject* box = Mesh(*scene, "Box01");
    MeshObject* morph = Mesh(*scene, "Morph01");
    ASSERT_TRUE(target && box && morph);
    // The morphed mesh moves rigidly except for the morph, so a change in the
    // distances between its vertices is the morph at work.
    auto spread = [morph](int i) {
        const D3DVERTEX &a = morph->vertices[0], &b = morph->vertices[i];
        return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
    };
    scene->Animate(0);
    EXPECT_TRUE(box->hidden);
    std::vector<float> atStart;
    for (std::uint32_t i = 0; i < morph->vertexCount; ++i) {
        atStart.push_back(spread(static_cast<int>(i)));
    }
    for (int frame = 0; frame <= 700; frame += 35) {
        scene->Animate(static_cast<float>(frame));
        EXPECT_TRUE(target->hidden) << frame;
    }
    EXPECT_FALSE(box->hidden);
    scene->Animate(87.5f);  // halfway between the first two morph keys
    float change = 0;
    for (std::uint32_t i = 0; i < morph->vertexCount; ++i) {
        change = std::fmax(change, std::fabs(spread(static_cast<int>(i)) - atStart[i]));
    }
    EXPECT_GT(change, 0.3f);
}

TEST(ScenesLoad, PsychoSceneHasEveryObjectThePartLooksUp) {
    auto scene = LoadScene("psycho.3ds", 0x402);
    EXPECT_EQ(scene->LastFrame(), 1800u);
    EXPECT_NE(scene->SetCamera("Camera02"), 0);
    for (std::string name :
         {"FADDO", "Object01", "Object02", "Object03", "Object04", "Object05", "Object06",
          "Object07", "Object08", "Plate01", "Plate02", "Plate03", "Plate04"}) {
        MeshObject* m = Mesh(*scene, name.c_str());
        ASSERT_NE(m, nullptr) << name;
        ASSERT_NE(m->faceGroups, nullptr) << name;
        // Casters use the first face group only, so it must hold every face.
        EXPECT_EQ(m->faceGroups->next, nullptr) << name;
    }
    for (std::string name : {"Light01", "Light02", "Light03", "Emiter01", "Emiter02", "Emiter03"}) {
        SceneObject* o = scene->FindObject(name.c_str());
        ASSERT_NE(o, nullptr) << name;
        EXPECT_EQ(o->Kind(), kLightKind) << name;
    }
}

TEST(ScenesLoad, PsychoCameraKeepsFaddoInViewAndStaysInsideTheRoom) {
    auto scene = LoadScene("psycho.3ds", 0x402);
    ASSERT_NE(scene->SetCamera("Camera02"), 0);
    MeshObject* floor = Mesh(*scene, "Object01");
    MeshObject* wall = Mesh(*scene, "Object08");
    MeshObject* faddo = Mesh(*scene, "FADDO");
    ASSERT_TRUE(floor && wall && faddo);
    for (int frame = 0; frame <= 1800; frame += 30) {
        scene->Animate(static_cast<float>(frame));
        const CameraObject& cam = *scene->camera;
        EXPECT_TRUE(InView(cam, Centre(*faddo))) << frame;
        EXPECT_GT(cam.position.y, Centre(*floor).y + 5) << frame;
        EXPECT_LT(cam.position.z, Centre(*wall).z - 5) << frame;
    }
}

TEST(ScenesLoad, PsychoSceneStaysWithinAHundredUnitsAndCastersNearReceivers) {
    auto scene = LoadScene("psycho.3ds", 0x402);
    MeshObject* floor = Mesh(*scene, "Object01");
    MeshObject* wall = Mesh(*scene, "Object08");
    ASSERT_TRUE(floor && wall);
    for (int frame = 0; frame <= 1800; frame += 60) {
        scene->Animate(static_cast<float>(frame));
        for (auto* e = scene->objects.Head(); e; e = e->next) {
            if (e->item->Kind() != kMeshKind) {
                continue;
            }
            const auto* m = static_cast<MeshObject*>(e->item);
            for (std::uint32_t i = 0; i < m->vertexCount; ++i) {
                const D3DVERTEX& v = m->vertices[i];
                ASSERT_LE(std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z))),
                          100.5f)
                    << e->name << " at frame " << frame;
            }
        }
        for (int k = 2; k <= 7; ++k) {
            const std::string name = "Object0" + std::to_string(k);
            const Vector3 c = Centre(*Mesh(*scene, name.c_str()));
            const float toFloor = c.y - Centre(*floor).y, toWall = Centre(*wall).z - c.z;
            EXPECT_LT(std::fmin(toFloor, toWall), 50.0f) << name << " at frame " << frame;
            EXPECT_GT(toFloor, 0.0f) << name << " sinks into the floor";
        }
    }
}

// A caster seen from the camera covers at most a disc of its bounding sphere's
// angular radius; on the 4:3 picture with the camera's vertical field of view
// that disc must stay under a quarter of the screen: its projected radius under
// sqrt(0.25 * 4 * (4 / 3) / pi) = 0.651 of the half-height.
TEST(ScenesLoad, PsychoCastersNeverCoverAQuarterOfThePicture) {
    auto scene = LoadScene("psycho.3ds", 0x402);
    ASSERT_NE(scene->SetCamera("Camera02"), 0);
    const float kLimit = std::sqrt(0.25f * 4.0f * (4.0f / 3.0f) / 3.14159265f);
    for (int frame = 0; frame <= 1800; frame += 3) {
        scene->Animate(static_cast<float>(frame));
        const CameraObject& cam = *scene->camera;
        const float halfHeight = std::tan(cam.fov * 0.5f * 3.14159265f / 180.0f);
        for (int k = 2; k <= 7; ++k) {
            const std::string name = "Object0" + std::to_string(k);
            const MeshObject* m = Mesh(*scene, name.c_str());
            ASSERT_NE(m, nullptr) << name;
            const Vector3 c = Centre(*m);
            float radius = 0;
            for (std::uint32_t i = 0; i < m->vertexCount; ++i) {
                const D3DVERTEX& v = m->vertices[i];
                radius = std::fmax(radius, std::hypot(v.x - c.x, v.y - c.y, v.z - c.z));
            }
            const float d =
                std::hypot(c.x - cam.position.x, c.y - cam.position.y, c.z - cam.position.z);
            ASSERT_GT(d, radius) << name << " holds the camera at frame " << frame;
            const float tangent = radius / std::sqrt(d * d - radius * radius);
            EXPECT_LT(tangent / halfHeight, kLimit)
                << name << " at " << d << " units from the camera, frame " << frame;
        }
    }
}

// Every caster carries texture coordinates that spread the marble over it: no
// face of it maps to a sliver or a point of the texture.
TEST(ScenesLoad, PsychoCastersSpreadTheirTextureOverEveryFace) {
    auto scene = LoadScene("psycho.3ds", 0x402);
    for (int k = 2; k <= 7; ++k) {
        const std::string name = "Object0" + std::to_string(k);
        const MeshObject* m = Mesh(*scene, name.c_str());
        ASSERT_NE(m, nullptr) << name;
        float uMin = 1e9f, uMax = -1e9f;
        for (std::uint32_t i = 0; i < m->vertexCount; ++i) {
            uMin = std::fmin(uMin, m->vertices[i].tu);
            uMax = std::fmax(uMax, m->vertices[i].tu);
        }
        EXPECT_GT(uMax - uMin, 0.5f) << name << " shows less than half the marble's width";
        const FaceGroup* g = m->faceGroups;
        ASSERT_NE(g, nullptr) << name;
        size_t slivers = 0;
        for (int f = 0; f < g->indexCount / 3; ++f) {
            const D3DVERTEX& a = m->vertices[g->indices[3 * f]];
            const D3DVERTEX& b = m->vertices[g->indices[3 * f + 1]];
            const D3DVERTEX& c = m->vertices[g->indices[3 * f + 2]];
            const float area =
                std::fabs((b.tu - a.tu) * (c.tv - a.tv) - (c.tu - a.tu) * (b.tv - a.tv));
            slivers += area < 1e-6f;
        }
        EXPECT_EQ(slivers, 0u) << name;
    }
}

// The room is closed: the floor, the shadowed wall, three more walls and a
// ceiling are flat along one axis each, and at every frame the camera has one of
// them on either side along every axis, spanning its position on the other two.
TEST(ScenesLoad, PsychoRoomClosesAroundTheCamera) {
    auto scene = LoadScene("psycho.3ds", 0x402);
    ASSERT_NE(scene->SetCamera("Camera02"), 0);
    std::vector<const MeshObject*> walls;
    for (const char* name : {"Object01", "Object08", "Wall02", "Wall03", "Wall04", "Ceiling"}) {
        walls.push_back(Mesh(*scene, name));
        ASSERT_NE(walls.back(), nullptr) << name;
    }
    for (int frame = 0; frame <= 1800; frame += 30) {
        scene->Animate(static_cast<float>(frame));
        const Vector3 eye = scene->camera->position;
        const float at[3] = {eye.x, eye.y, eye.z};
        bool closed[3][2] = {};
        for (const MeshObject* w : walls) {
            float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
            for (std::uint32_t i = 0; i < w->vertexCount; ++i) {
                const float p[3] = {w->vertices[i].x, w->vertices[i].y, w->vertices[i].z};
                for (int k = 0; k < 3; ++k)
                    low[k] = std::fmin(low[k], p[k]), high[k] = std::fmax(high[k], p[k]);
            }
            for (int axis = 0; axis < 3; ++axis) {
                if (high[axis] - low[axis] > 1e-2f)
                    continue;  // not flat along this axis
                bool spans = true;
                for (int k = 0; k < 3; ++k)
                    spans = spans && (k == axis || (low[k] < at[k] && at[k] < high[k]));
                if (spans)
                    closed[axis][low[axis] > at[axis]] = true;
            }
        }
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_TRUE(closed[axis][0] && closed[axis][1])
                << "axis " << axis << " frame " << frame;
    }
}

}  // namespace
