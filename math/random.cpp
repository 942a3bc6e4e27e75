#include "math/random.h"

namespace {

uint32_t randomState = 1;

}  // namespace

int StandardRandom() {
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFFu);
}

void ResetStandardRandom(uint32_t seed) {
    randomState = seed;
}

uint32_t StandardRandomState() {
    return randomState;
}
