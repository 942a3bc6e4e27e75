// A read-only view of the psycho scene part's state, for tests: the flags and
// values the last UpdatePart set, the particles and the shadow casters.
#pragma once

#include <cstdint>

#include "parts/particles.h"
#include "parts/shadow_volumes.h"
#include "scene/scene.h"

namespace psycho::test {

constexpr int kCasterCount = 8;

struct PartFlags {
    int pictures[4];
    int circles, lines, title, logo, fade;
    int ending;        // set for good once t > 50
    int sceneVisible;  // cleared for good by the fade-out
    float lastEmit;
};

PartFlags Flags();
const ParticleSystem& Particles();
// Caster i of "Object01" to "Object08"; only 1 to 6 cast.
const ShadowCaster& Caster(int i);
const Scene& PartScene();
// The colour of the fade vertices and of the picture vertices as last written.
std::uint32_t FadeVertexColour();
std::uint32_t PictureVertexColour(int picture);
// Back to the state of a fresh program (no emission yet, scene visible, no
// ending, no particles), so that one test process can run the part twice.
void ResetRunState();

}  // namespace psycho::test
