#include "tools/content/scene_builder.h"

#include <utility>

namespace content {

namespace {

tds::TriMesh ToTriMesh(const Shape& local, Vec3 origin, std::string_view material) {
    tds::TriMesh mesh;
    for (const Vec3& p : local.points) {
        mesh.points.push_back(Add(p, origin));
    }
    for (const Tri& f : local.faces) {
        mesh.faces.push_back({f[0], f[1], f[2], 7});
    }
    mesh.uvs = local.uvs;
    tds::MaterialGroup group{std::string(material), {}};
    for (std::size_t i = 0; i < local.faces.size(); ++i) {
        group.faces.push_back(static_cast<std::uint16_t>(i));
    }
    mesh.groups.push_back(std::move(group));
    mesh.smoothing.assign(local.faces.size(), 1);
    mesh.axes.origin = origin;
    return mesh;
}

template <typename Key>
std::vector<Key> OrRest(std::vector<Key> keys, Key rest) {
    if (keys.empty()) {
        keys.push_back(rest);
    }
    return keys;
}

}  // namespace

void SceneBuilder::AddMaterial(std::string_view name, Vec3 diffuse, std::string_view map) {
    materials_.push_back(tds::MatEntry(name, diffuse, map));
}

void SceneBuilder::AddMesh(std::string_view name, const Shape& local, Vec3 origin,
                           std::string_view material) {
    objects_.push_back(tds::NamedObject(name, tds::TriObject(ToTriMesh(local, origin, material))));
}

void SceneBuilder::AddOmni(std::string_view name, Vec3 position, Vec3 colour) {
    objects_.push_back(tds::NamedObject(name, tds::Light(position, colour)));
}

void SceneBuilder::AddCamera(std::string_view name, Vec3 position, Vec3 target, float lensMm) {
    objects_.push_back(tds::NamedObject(name, tds::Camera(position, target, 0, lensMm)));
}

std::uint16_t SceneBuilder::AddNode(tds::Chunk node) {
    const auto id = static_cast<std::uint16_t>(nodes_.size());
    nodes_.push_back(std::move(node));
    return id;
}

// NODE_ID, then NODE_HDR: the order 3D Studio writes them in.
tds::Chunk SceneBuilder::NodeStart(tds::Chunk tag, std::string_view name,
                                   std::uint16_t parent) const {
    tag.Add(tds::NodeId(static_cast<std::uint16_t>(nodes_.size())));
    tag.Add(tds::NodeHdr(name, 0x4000, 0, parent));
    return tag;
}

std::uint16_t SceneBuilder::AddObjectNode(std::string_view name, Vec3 origin, ObjectTracks tracks,
                                          std::uint16_t parent) {
    tds::Chunk node = NodeStart(tds::ObjectNodeTag(), name, parent);
    node.Add(tds::Pivot({}));
    node.Add(tds::PosTrack(OrRest(std::move(tracks.position), tds::VectorKey{0, origin, {}})));
    node.Add(tds::RotTrack(OrRest(std::move(tracks.rotation), tds::RotationKey{})));
    node.Add(tds::SclTrack(OrRest(std::move(tracks.scale), tds::VectorKey{0, {1, 1, 1}, {}})));
    if (!tracks.morph.empty()) {
        node.Add(tds::MorphTrack(tracks.morph));
    }
    if (!tracks.hide.empty()) {
        node.Add(tds::HideTrack(tracks.hide));
    }
    return AddNode(std::move(node));
}

std::uint16_t SceneBuilder::AddDummyNode(std::string_view instance, ObjectTracks tracks) {
    tds::Chunk node = NodeStart(tds::ObjectNodeTag(), "$$$DUMMY", tds::kNoParent);
    node.Add(tds::InstanceName(instance));
    node.Add(tds::Pivot({}));
    node.Add(tds::PosTrack(OrRest(std::move(tracks.position), tds::VectorKey{})));
    node.Add(tds::RotTrack(OrRest(std::move(tracks.rotation), tds::RotationKey{})));
    node.Add(tds::SclTrack(OrRest(std::move(tracks.scale), tds::VectorKey{0, {1, 1, 1}, {}})));
    return AddNode(std::move(node));
}

std::uint16_t SceneBuilder::AddCameraNode(std::string_view name,
                                          std::vector<tds::VectorKey> position,
                                          std::vector<tds::FloatKey> fov,
                                          std::vector<tds::FloatKey> roll) {
    tds::Chunk node = NodeStart(tds::CameraNodeTag(), name, tds::kNoParent);
    node.Add(tds::PosTrack(position)).Add(tds::FovTrack(fov)).Add(tds::RollTrack(roll));
    return AddNode(std::move(node));
}

std::uint16_t SceneBuilder::AddTargetNode(std::string_view cameraName,
                                          std::vector<tds::VectorKey> position) {
    tds::Chunk node = NodeStart(tds::TargetNodeTag(), cameraName, tds::kNoParent);
    node.Add(tds::PosTrack(position));
    return AddNode(std::move(node));
}

std::uint16_t SceneBuilder::AddLightNode(std::string_view name,
                                         std::vector<tds::VectorKey> position) {
    tds::Chunk node = NodeStart(tds::LightNodeTag(), name, tds::kNoParent);
    node.Add(tds::PosTrack(position));
    return AddNode(std::move(node));
}

writers::le::Bytes SceneBuilder::Build(std::uint32_t firstFrame, std::uint32_t lastFrame) const {
    tds::Chunk mdata(tds::id::MDATA);
    mdata.Add(tds::MeshVersion(3));
    for (const tds::Chunk& m : materials_) {
        mdata.Add(m);
    }
    mdata.Add(tds::MasterScale(1.0f));
    for (const tds::Chunk& o : objects_) {
        mdata.Add(o);
    }
    tds::Chunk kf(tds::id::KFDATA);
    kf.Add(tds::KfHdr(5, "MAXSCENE", lastFrame - firstFrame));
    kf.Add(tds::KfSeg(firstFrame, lastFrame)).Add(tds::KfCurTime(firstFrame));
    for (const tds::Chunk& n : nodes_) {
        kf.Add(n);
    }
    tds::Chunk main(tds::id::MAIN3DS);
    main.Add(tds::Version(3)).Add(std::move(mdata)).Add(std::move(kf));
    return main.Serialize();
}

}  // namespace content
