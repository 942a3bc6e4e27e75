// Scene::Load on arbitrary bytes through a memory stream, then what a show part
// does with a scene: attach a device, choose a camera, animate over the keyframer
// segment and draw. Every index drawn must lie inside the vertices drawn. Seeds:
// scenes made by the project's chunk writers (meshes with material groups,
// materials, camera, lights, every kind of keyframer node and track), written into
// the corpus folder when it is empty.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "scene/scene.h"
#include "tests/scene/scene_test_support.h"
#include "tests/support/fuzz_seeds.h"

namespace {

using namespace scenetest;

Bytes RichScene() {
    tds::TriMesh quad;
    quad.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    quad.faces = {tds::Face{0, 1, 2}, tds::Face{1, 3, 2}};
    quad.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    quad.groups = {{"Red", {1}}};
    quad.axes.origin = {1, 2, 3};
    tds::TriMesh other = quad;
    other.points[3] = {2, 2, 1};
    std::vector<tds::VectorKey> pos = {
        {0, {0, 0, 0}, {}}, {10, {5, 1, 0}, {0.5f, 0.2f, -0.3f, 0.1f, 0.2f}}, {20, {0, 3, 1}, {}}};
    std::vector<tds::RotationKey> rot = {{0, 0.5f, {0, 0, 1}, {}},
                                         {10, 3.0f, {1, 0, 0}, {0.1f, 0, 0, 0.5f, 0.5f}},
                                         {20, 1.0f, {0, 1, 0}, {}}};
    std::vector<tds::VectorKey> scale = {{0, {1, 1, 1}, {}}, {20, {2, 2, 2}, {}}};
    std::vector<tds::MorphKey> morph = {{0, "Quad", {}}, {10, "Other", {0, 0, 0, 0.3f, 0}}};
    std::vector<tds::HideKey> hide = {{5, {}}, {15, {}}};
    std::vector<tds::FloatKey> fov = {{0, 48, {}}, {20, 30, {}}};
    std::vector<tds::FloatKey> roll = {{0, 0, {}}, {10, 5, {}}, {20, 0, {}}};
    std::vector<tds::VectorKey> target = {{0, {0, 0, 0}, {}}};
    tds::Chunk dummy = Node(tds::ObjectNodeTag(), 3, "$$$DUMMY", tds::kNoParent, {});
    dummy.Add(tds::InstanceName("Group"));
    dummy.Add(tds::PosTrack(pos));
    return SceneFile({tds::MatEntry("Red", {1, 0, 0}, "red.jpg", "env.jpg"),
                      MeshChunk("Quad", quad), MeshChunk("Other", other),
                      tds::NamedObject("Camera01", tds::Camera({0, -10, 0}, {0, 0, 0}, 0, 50)),
                      tds::NamedObject("Light01", tds::Light({1, 2, 3}, {1, 1, 1}, tds::Spot{})),
                      tds::NamedObject("Light02", tds::Light({3, 2, 1}, {1, 1, 1}))},
                     {tds::KfHdr(5, "fuzz", 20), tds::KfSeg(0, 20), std::move(dummy),
                      Node(tds::ObjectNodeTag(), 0, "Quad", 3,
                           {tds::Pivot({0.5f, 0.5f, 0}), tds::PosTrack(pos), tds::RotTrack(rot),
                            tds::SclTrack(scale), tds::MorphTrack(morph), tds::HideTrack(hide)}),
                      Node(tds::CameraNodeTag(), 1, "Camera01", tds::kNoParent,
                           {tds::PosTrack(pos), tds::FovTrack(fov), tds::RollTrack(roll)}),
                      Node(tds::TargetNodeTag(), 2, "Camera01", 0, {tds::PosTrack(target)}),
                      Node(tds::LightNodeTag(), 4, "Light01", 1, {tds::PosTrack(pos)})});
}

void CheckDraws(const RecordingDevice& device) {
    volatile float sum = 0;
    for (const DeviceCall& call : device.calls) {
        if (call.name != "DrawIndexedPrimitive")
            continue;
        const auto* vertices = static_cast<const D3DVERTEX*>(call.pointer);
        for (DWORD i = 0; i < call.indexCount; ++i) {
            if (call.indices[i] >= call.count)
                std::abort();
            sum = sum + vertices[call.indices[i]].x;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::WriteSeeds(
        *argc, *argv,
        {RichScene(), SceneFile({MeshChunk("Tri", Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}))})});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr)
        return 0;
    Scene scene;
    // The first byte chooses whether materials are read, so both paths are fuzzed.
    scene.SetFlags((data[0] & 1) != 0 ? kSceneDefaultFlags | kSceneReadMaterials
                                      : kSceneDefaultFlags);
    scene.Load(file);
    std::fclose(file);

    RecordingDevice device;
    scene.SetGlowSize(2.0f);
    scene.SetDevice(&device);
    scene.SetProjection(1.0f, 1000.0f, 0.75f);
    for (auto* entry = scene.objects.Head(); entry != nullptr; entry = entry->next) {
        if (entry->item->Kind() == kCameraKind) {
            scene.SetCamera(entry->name);
            break;
        }
    }
    const float first = static_cast<float>(scene.FirstFrame());
    const float last = static_cast<float>(scene.LastFrame());
    for (float frame : {-1.0f, 0.0f, first, 0.5f * (first + last), last, last + 1.0f}) {
        scene.Animate(frame);
        scene.Render();
        CheckDraws(device);
        device.calls.clear();
        // Flip the processor transform so both vertex paths run.
        scene.SetFlags(scene.flags ^ kSceneTransformOnCpu);
    }
    scene.DisableLights();
    return 0;
}
