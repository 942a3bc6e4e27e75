#include "textures/image.h"

#include <cstdlib>

void FreeImage(Image* image) {
    if (image->pixels != nullptr)
        std::free(image->pixels);
    image->pixels = nullptr;
    image->width = 0;
    image->height = 0;
}

void FreeImage(AlphaImage* image) {
    if (image->values != nullptr)
        std::free(image->values);
    image->values = nullptr;
    image->width = 0;
    image->height = 0;
}
