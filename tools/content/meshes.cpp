#include <cstdio>
#include <string>

#include "tools/content/content.h"
#include "tools/content/mesh_o3d.h"
#include "tools/writers/o3d_writer.h"

namespace content {

namespace {

void Write(const std::filesystem::path& dir, const std::string& name, const O3dMesh& mesh) {
    writers::WriteO3D(dir / name, mesh.vertices, mesh.indices);
}

}  // namespace

void GenerateMeshes(const std::filesystem::path& dataDir) {
    const std::filesystem::path dir = dataDir / "objects";
    std::filesystem::create_directories(dir);
    Write(dir, "letti.o3d", BuildLetters());
    for (int n = 0; n < 5; ++n) {
        Write(dir, "tor0" + std::to_string(n) + ".o3d", BuildProfile(n));
    }
    Write(dir, "disco.o3d", BuildDiscoBall());
    Write(dir, "blob01.o3d", BuildBlob(0));
    Write(dir, "blob02.o3d", BuildBlob(1));
    std::printf("content: meshes (9 files)\n");
}

}  // namespace content
