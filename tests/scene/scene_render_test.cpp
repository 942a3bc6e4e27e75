// Scene operations and drawing, seen through a device that records its calls: the
// order of the calls is the behaviour here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "math/matrix.h"
#include "scene/scene.h"
#include "scene_test_support.h"
#include "textures/texture_registry.h"

namespace {

using namespace scenetest;

bool IsIdentity(const D3DMATRIX& m) {
    const float* f = &m._11;
    for (int i = 0; i < 16; ++i) {
        if (f[i] != (i % 5 == 0 ? 1.0f : 0.0f))
            return false;
    }
    return true;
}

Bytes TwoMeshesCameraAndLights() {
    tds::TriMesh quad;
    quad.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    quad.faces = {tds::Face{0, 1, 2}, tds::Face{1, 3, 2}};
    quad.groups = {{"Red", {1}}};
    return SceneFile({tds::MatEntry("Red", {1, 0, 0}, "data\\textures\\red.jpg"),
                      tds::NamedObject("Light01", tds::Light({1, 2, 3}, {1, 1, 1})),
                      MeshChunk("Quad", quad),
                      tds::NamedObject("Camera01", tds::Camera({0, -10, 0}, {0, 0, 0}, 0, 50)),
                      MeshChunk("Tri", Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0})),
                      tds::NamedObject("Light02", tds::Light({0, 0, 0}, {1, 1, 1}))});
}

class SceneRender : public ::testing::Test {
  protected:
    void SetUp() override {
        scene.SetFlags(kSceneReadMaterials);  // world matrices, materials read
        ASSERT_EQ(LoadBytes(&scene, TwoMeshesCameraAndLights()), 0);
        scene.SetGlowSize(2.0f);
        scene.SetDevice(&device);
    }
    Scene scene;
    RecordingDevice device;
};

TEST_F(SceneRender, RenderSetsTheCameraThenDrawsEveryObjectInFileOrderInOneScene) {
    ASSERT_NE(scene.SetCamera("camera01"), 0);
    scene.Render();
    const std::vector<std::string> names = device.Names();
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], "SetTransform");
    EXPECT_EQ(device.calls[0].a, static_cast<DWORD>(D3DTRANSFORMSTATE_VIEW));
    EXPECT_EQ(device.calls[1].a, static_cast<DWORD>(D3DTRANSFORMSTATE_PROJECTION));
    EXPECT_EQ(names[2], "BeginScene");
    EXPECT_EQ(names.back(), "EndScene");
    // Light01's strip, then Quad's two groups, Tri's one, then Light02's strip.
    std::vector<std::string> draws;
    for (const std::string& n : names) {
        if (n.rfind("Draw", 0) == 0)
            draws.push_back(n);
    }
    EXPECT_EQ(draws, (std::vector<std::string>{"DrawPrimitive", "DrawIndexedPrimitive",
                                               "DrawIndexedPrimitive", "DrawIndexedPrimitive",
                                               "DrawPrimitive"}));
}

TEST_F(SceneRender, RenderWithoutACameraDrawsNothing) {
    scene.Render();
    EXPECT_TRUE(device.calls.empty());
}

TEST_F(SceneRender, SetCameraWithAMeshNameReturnsItsKindAndKeepsTheCamera) {
    EXPECT_EQ(scene.SetCamera("Quad"), kMeshKind);
    EXPECT_EQ(scene.camera, nullptr);
    EXPECT_EQ(scene.SetCamera("Nobody"), 0);
    EXPECT_NE(scene.SetCamera("Camera01"), 0);
    EXPECT_EQ(scene.camera, scene.FindObject("CAMERA01"));
    EXPECT_EQ(scene.SetCamera("Light01"), kLightKind);
    EXPECT_EQ(scene.camera, scene.FindObject("Camera01"));
}

TEST_F(SceneRender, MeshDrawsItsWorldMatrixThenEachGroupBindingItsMaterial) {
    auto* quad = static_cast<MeshObject*>(scene.FindObject("Quad"));
    quad->matrix = TranslationMatrix(1.0f, 2.0f, 3.0f);
    // A registry texture under the material's exact map name.
    auto* fakeTexture = reinterpret_cast<IDirectDrawSurface7*>(0x1000);
    TextureNode node;
    node.surface = fakeTexture;
    std::snprintf(node.name, sizeof(node.name), "%s", "data\\textures\\red.jpg");
    node.next = gTextureRegistry.head;
    gTextureRegistry.head = &node;
    quad->Render();
    gTextureRegistry.head = node.next;

    ASSERT_EQ(device.Names(), (std::vector<std::string>{"SetTransform", "DrawIndexedPrimitive",
                                                        "SetTexture", "DrawIndexedPrimitive"}));
    EXPECT_EQ(device.calls[0].a, static_cast<DWORD>(D3DTRANSFORMSTATE_WORLD));
    EXPECT_EQ(device.calls[0].matrix._41, 1.0f);
    EXPECT_EQ(device.calls[0].matrix._43, 3.0f);
    // The unlisted face first, without a material; then the Red group.
    EXPECT_EQ(device.calls[1].a, static_cast<DWORD>(D3DPT_TRIANGLELIST));
    EXPECT_EQ(device.calls[1].b, 0x112u);
    EXPECT_EQ(device.calls[1].pointer, quad->vertices);
    EXPECT_EQ(device.calls[1].count, 4u);
    EXPECT_EQ(device.calls[1].indexCount, 3u);
    EXPECT_EQ(device.calls[1].indices, quad->faceGroups->indices);
    EXPECT_EQ(device.calls[2].a, 0u);
    EXPECT_EQ(device.calls[2].pointer, fakeTexture);
    EXPECT_EQ(device.calls[3].indices, quad->faceGroups->next->indices);
}

TEST_F(SceneRender, MaterialWithoutARegistryTextureBindsNone) {
    Material named("data\\textures\\absent.jpg", &scene);
    Material unnamed(&scene);
    named.Bind(&device);
    unnamed.Bind(&device);
    ASSERT_EQ(device.Names(), (std::vector<std::string>{"SetTexture", "SetTexture"}));
    EXPECT_EQ(device.calls[0].pointer, nullptr);
    EXPECT_EQ(device.calls[1].pointer, nullptr);
}

TEST_F(SceneRender, CpuTransformFlagDrawsWithTheIdentityWorld) {
    auto* tri = static_cast<MeshObject*>(scene.FindObject("Tri"));
    tri->matrix = TranslationMatrix(5.0f, 0.0f, 0.0f);
    scene.SetFlags(kSceneTransformOnCpu);
    tri->Render();
    ASSERT_FALSE(device.calls.empty());
    EXPECT_TRUE(IsIdentity(device.calls[0].matrix));
    device.calls.clear();
    scene.SetFlags(0);
    tri->Render();
    EXPECT_EQ(device.calls[0].matrix._41, 5.0f);
}

TEST_F(SceneRender, HiddenMeshIssuesNoCall) {
    auto* tri = static_cast<MeshObject*>(scene.FindObject("Tri"));
    tri->hidden = 1;
    tri->Render();
    EXPECT_TRUE(device.calls.empty());
}

TEST_F(SceneRender, LightGlowIsAnAdditiveUnlitStripFacingTheCamera) {
    ASSERT_NE(scene.SetCamera("Camera01"), 0);
    auto* glow = reinterpret_cast<IDirectDrawSurface7*>(0x2000);
    scene.glowTexture = glow;
    device.lighting = TRUE;
    auto* light = static_cast<LightObject*>(scene.FindObject("Light01"));
    light->Render();
    const std::vector<std::string> expected = {
        "SetRenderState", "SetRenderState", "SetRenderState", "SetRenderState",
        "SetTexture",     "SetTransform",   "GetRenderState", "SetRenderState",
        "DrawPrimitive",  "SetRenderState", "SetRenderState", "SetRenderState"};
    ASSERT_EQ(device.Names(), expected);
    const auto state = [&](int i, D3DRENDERSTATETYPE s, DWORD v) {
        SCOPED_TRACE(i);
        EXPECT_EQ(device.calls[i].a, static_cast<DWORD>(s));
        EXPECT_EQ(device.calls[i].b, v);
    };
    state(0, D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    state(1, D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    state(2, D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    state(3, D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    EXPECT_EQ(device.calls[4].pointer, glow);
    EXPECT_EQ(device.calls[5].a, static_cast<DWORD>(D3DTRANSFORMSTATE_WORLD));
    // The camera looks along +z from (0, 0, -10) in the renderer's space, so the
    // billboard is unturned and sits at the light's position (1, 3, 2).
    EXPECT_NEAR(device.calls[5].matrix._11, 1.0f, 1e-6);
    EXPECT_NEAR(device.calls[5].matrix._33, 1.0f, 1e-6);
    EXPECT_EQ(device.calls[5].matrix._41, 1.0f);
    EXPECT_EQ(device.calls[5].matrix._42, 3.0f);
    EXPECT_EQ(device.calls[5].matrix._43, 2.0f);
    EXPECT_EQ(device.calls[6].a, static_cast<DWORD>(D3DRENDERSTATE_LIGHTING));
    state(7, D3DRENDERSTATE_LIGHTING, FALSE);
    const DeviceCall& draw = device.calls[8];
    EXPECT_EQ(draw.a, static_cast<DWORD>(D3DPT_TRIANGLESTRIP));
    EXPECT_EQ(draw.b, 0x112u);
    ASSERT_EQ(draw.vertices.size(), 4u);
    const float corners[4][4] = {{-2, -2, 0, 1}, {-2, 2, 0, 0}, {2, -2, 1, 1}, {2, 2, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(draw.vertices[i].x, corners[i][0]);
        EXPECT_EQ(draw.vertices[i].y, corners[i][1]);
        EXPECT_EQ(draw.vertices[i].z, 0.0f);
        EXPECT_EQ(draw.vertices[i].nz, 1.0f);
        EXPECT_EQ(draw.vertices[i].tu, corners[i][2]);
        EXPECT_EQ(draw.vertices[i].tv, corners[i][3]);
    }
    state(9, D3DRENDERSTATE_LIGHTING, TRUE);
    state(10, D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    state(11, D3DRENDERSTATE_ZWRITEENABLE, TRUE);
}

TEST_F(SceneRender, LightsTakeIndicesInFileOrderAndTheGlowSize) {
    const auto* first = static_cast<LightObject*>(scene.FindObject("Light01"));
    const auto* second = static_cast<LightObject*>(scene.FindObject("Light02"));
    EXPECT_EQ(first->index, 0);
    EXPECT_EQ(second->index, 1);
    EXPECT_EQ(first->glowSize, 2.0f);
    EXPECT_EQ(scene.lightCount, 2);
    scene.DisableLights();
    ASSERT_EQ(device.Names(), (std::vector<std::string>{"LightEnable", "LightEnable"}));
    EXPECT_EQ(device.calls[1].a, 1u);
    EXPECT_EQ(device.calls[1].b, static_cast<DWORD>(FALSE));
}

TEST_F(SceneRender, SetProjectionAfterSetDeviceUpdatesEveryCamera) {
    const auto* camera = static_cast<CameraObject*>(scene.FindObject("Camera01"));
    EXPECT_EQ(camera->farZ, 10000.0f);
    scene.SetProjection(1.0f, 1000.0f, 0.7f);
    EXPECT_EQ(camera->nearZ, 1.0f);
    EXPECT_EQ(camera->farZ, 1000.0f);
    EXPECT_EQ(camera->xScale, 0.7f);
    EXPECT_EQ(scene.lightCount, 2);  // lights are not attached again
}

TEST(SceneObjects, SetMaterialReplacesEveryGroupsMaterial) {
    Scene scene;
    tds::TriMesh quad;
    quad.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    quad.faces = {tds::Face{0, 1, 2}, tds::Face{1, 3, 2}};
    quad.groups = {{"Red", {1}}};
    ASSERT_EQ(LoadBytes(&scene, SceneFile({MeshChunk("Quad", quad)})), 0);
    Material shared("data\\textures\\mar.jpg", &scene);
    auto* mesh = static_cast<MeshObject*>(scene.FindObject("Quad"));
    mesh->SetMaterial(&shared);
    for (const FaceGroup* g = mesh->faceGroups; g != nullptr; g = g->next) {
        EXPECT_EQ(g->material, &shared);
    }
    EXPECT_STREQ(shared.mapName, "data\\textures\\mar.jpg");
}

// A part may point mapName at a name buffer of its own (a static array): the
// material must free only the buffers it made, or this test dies in free().
TEST(SceneObjects, MaterialNeverFreesABufferItDidNotMake) {
    Scene scene;
    static char partBuffer[kNameSize] = "data\\textures\\faddo.jpg";
    char* own = nullptr;
    {
        Material material("data\\textures\\envir.jpg", &scene);
        own = material.mapName;
        EXPECT_EQ(material.MapNameBuffer(0), own);  // the same buffer every time
        material.mapName = partBuffer;
    }
    EXPECT_NE(own, partBuffer);
    EXPECT_STREQ(partBuffer, "data\\textures\\faddo.jpg");
}

}  // namespace
