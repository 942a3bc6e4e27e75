// Presentation: the back buffer shown in the window's drawable, and the sample
// counts the GL driver gives a multisampled back buffer.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class Surface;

// Presents a back buffer to the window: letterboxed, upright, then swapped.
void PresentBackBuffer(Surface* backBuffer);

// Where a picture of pictureWidth x pictureHeight goes in a window's drawable
// of windowWidth x windowHeight: as large as fits with its aspect kept,
// centred (black bars around), scaled with nearest-texel filtering when it is
// a whole multiple of its size and linearly otherwise.
struct Placement {
    long x, y, width, height;
    bool nearest;
};
Placement PlacePicture(long windowWidth, long windowHeight, long pictureWidth, long pictureHeight);
// The same, but only at the largest whole multiple of the picture's size that
// fits, nearest and centred, leaving wider bars; as PlacePicture where not even
// the picture's own size fits. A web page presents this way: its canvas is
// sized by the page, and a stretch by a fraction would blur every edge.
Placement PlacePictureWhole(long windowWidth, long windowHeight, long pictureWidth,
                            long pictureHeight);

// The window's drawable as the last presentation left it, 0xRRGGBB top row
// first (for tests: what the viewer saw); false with no window.
bool ReadWindowPixels(std::vector<uint32_t>* pixels, int* width, int* height);

// The samples per pixel the GL driver can give for a request (0 or 1: none):
// the request, or the most the driver offers when that is fewer, said once on
// stderr.
int SupportedSamples(int requested);

}  // namespace platform
