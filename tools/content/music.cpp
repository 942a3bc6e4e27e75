#include "tools/content/content.h"

namespace content {

void GenerateMusicAndSync(const std::filesystem::path& dataDir) { (void)dataDir; }

}  // namespace content
