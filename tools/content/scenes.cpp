#include "tools/content/content.h"

namespace content {

void GenerateScenes(const std::filesystem::path& dataDir) { (void)dataDir; }

}  // namespace content
