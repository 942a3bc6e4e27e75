// Every picture and alpha map the show loads, as paths under the data folder
// (forward slashes, the letter case the show asks for) with the function that
// paints and encodes each. One list per family of designs; pictures.cpp writes
// them all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/writers/picture.h"

namespace content {

struct PictureFile {
    std::string path;
    std::function<std::vector<uint8_t>()> encode;
};
using PictureList = std::vector<PictureFile>;

PictureList LetteringPictures();  // captions, logo, "3", members, the end, loading
PictureList GlowPictures();       // glows, flares, lens sprites, HUD rings and lines, frames
PictureList MaskPictures();       // alpha maps: grain, wipes, iris, surface and blob alphas
PictureList FramePictures();      // the fg_ foreground frames and their alpha maps
PictureList SurfacePictures();    // opaque and additive textures of meshes, tunnels, beams
PictureList SphereMapPictures();  // environment pictures seen as a mirror ball
PictureList PlatePictures();      // the psycho scene's picture plates

// The "3" of the lettering family painted size x size pixels (the show's is 256);
// the desktop icon is made from it too.
writers::Picture NumberThreePicture(int size);

// All of the lists above, in that order.
PictureList AllPictures();

}  // namespace content
