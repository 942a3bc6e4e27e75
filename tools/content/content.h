// The groups of files the content generator writes into the data folder. Each
// group is deterministic (fixed seeds, no clock) and prints one progress line.
#pragma once

#include <filesystem>

namespace content {

// gfx, lens, texts and textures: every picture and alpha map.
void GeneratePictures(const std::filesystem::path& dataDir);
// objects: the .o3d meshes.
void GenerateMeshes(const std::filesystem::path& dataDir);
// scenes: the two .3ds scenes.
void GenerateScenes(const std::filesystem::path& dataDir);
// muzik and sync: the music and the sync events on its accents.
void GenerateMusicAndSync(const std::filesystem::path& dataDir);

// The desktop icon at each size as hicolor/NxN/apps/lockstep.png under iconsDir:
// not show data, it goes to the desktop's icon theme.
inline constexpr int kIconSizes[] = {48, 128, 256};
void GenerateIcons(const std::filesystem::path& iconsDir);

}  // namespace content
