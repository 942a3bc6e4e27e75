// Lettering for the generated pictures, rendered with FreeType from DejaVu Sans
// Bold (Debian package fonts-dejavu-core). The text is laid out at a trial size,
// measured by its ink, then rendered again at the size that fills the box.
#pragma once

#include <string>
#include <vector>

#include "tools/writers/picture.h"

namespace content {

constexpr const char* kLetteringFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Coverage (0 to 255) of the lines, each centred, the block centred in a
// width x height map and as large as fits in fillWidth x fillHeight of it.
// Throws std::runtime_error naming the font when it cannot be loaded.
writers::AlphaMap RenderLettering(const std::vector<std::string>& lines, int width, int height,
                                  float fillWidth = 0.9f, float fillHeight = 0.8f);

}  // namespace content
