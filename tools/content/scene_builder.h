// Assembles one .3ds scene: materials, meshes, lights and cameras in the model
// section and one keyframer node per animated thing, in the chunk order of
// 3D Studio files. Positions are in the file's space (right-handed, Z up).
// A mesh is given in its own frame around its origin and written as 3D Studio
// stores it: world-space points plus a MESH_MATRIX with that origin, while its
// object node's position track carries the origin back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/content/mesh_shape.h"
#include "tools/writers/tds_writer.h"

namespace content {

namespace tds = writers::tds;

// The tracks of one object node; empty tracks get one rest key when built.
struct ObjectTracks {
    std::vector<tds::VectorKey> position, scale;
    std::vector<tds::RotationKey> rotation;
    std::vector<tds::MorphKey> morph;
    std::vector<tds::HideKey> hide;
};

class SceneBuilder {
  public:
    void AddMaterial(std::string_view name, Vec3 diffuse, std::string_view map);
    // Every face goes into one material group, so the reader makes one face group.
    void AddMesh(std::string_view name, const Shape& local, Vec3 origin, std::string_view material);
    void AddOmni(std::string_view name, Vec3 position, Vec3 colour);
    void AddCamera(std::string_view name, Vec3 position, Vec3 target, float lensMm);

    // Each returns the new node's id; ids count up from 0 in file order.
    std::uint16_t AddObjectNode(std::string_view name, Vec3 origin, ObjectTracks tracks,
                                std::uint16_t parent = tds::kNoParent);
    // A dummy node ("$$$DUMMY" with an instance name) that only carries a matrix.
    std::uint16_t AddDummyNode(std::string_view instance, ObjectTracks tracks);
    std::uint16_t AddCameraNode(std::string_view name, std::vector<tds::VectorKey> position,
                                std::vector<tds::FloatKey> fov, std::vector<tds::FloatKey> roll);
    std::uint16_t AddTargetNode(std::string_view cameraName, std::vector<tds::VectorKey> position);
    std::uint16_t AddLightNode(std::string_view name, std::vector<tds::VectorKey> position);

    writers::le::Bytes Build(std::uint32_t firstFrame, std::uint32_t lastFrame) const;

  private:
    std::uint16_t AddNode(tds::Chunk node);
    tds::Chunk NodeStart(tds::Chunk tag, std::string_view name, std::uint16_t parent) const;

    std::vector<tds::Chunk> materials_, objects_, nodes_;
};

}  // namespace content
