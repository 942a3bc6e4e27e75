#include <cstdio>

#include "tools/content/content.h"
#include "tools/content/scene_files.h"
#include "tools/writers/file_io.h"

namespace content {

void GenerateScenes(const std::filesystem::path& dataDir) {
    const std::filesystem::path dir = dataDir / "scenes";
    std::filesystem::create_directories(dir);
    writers::WriteFileBytes(dir / "ov.3ds", BuildOvScene());
    writers::WriteFileBytes(dir / "psycho.3ds", BuildPsychoScene());
    std::printf("content: scenes (2 files)\n");
}

}  // namespace content
