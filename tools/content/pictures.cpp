#include "tools/content/content.h"

namespace content {

void GeneratePictures(const std::filesystem::path& dataDir) { (void)dataDir; }

}  // namespace content
