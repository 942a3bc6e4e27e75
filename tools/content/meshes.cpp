#include "tools/content/content.h"

namespace content {

void GenerateMeshes(const std::filesystem::path& dataDir) { (void)dataDir; }

}  // namespace content
