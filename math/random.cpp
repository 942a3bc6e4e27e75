#include "math/random.h"

namespace {

uint32_t gRandomState = 1;

}  // namespace

int StandardRandom() {
    gRandomState = gRandomState * 214013u + 2531011u;
    return static_cast<int>((gRandomState >> 16) & 0x7FFFu);
}

void ResetStandardRandom(uint32_t seed) {
    gRandomState = seed;
}

uint32_t StandardRandomState() {
    return gRandomState;
}
