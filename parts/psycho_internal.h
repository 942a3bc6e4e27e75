// The psycho scene part's state, for the part itself and for its tests. The
// schedule it follows is psycho_schedule.h.
#pragma once

#include <cstdint>

#include "math/matrix.h"
#include "math/vector.h"
#include "parts/particles.h"
#include "parts/psycho_schedule.h"
#include "parts/shadow_volumes.h"
#include "platform/d3d7.h"
#include "scene/scene.h"

namespace psycho {

// Shadow casters "Object01" to "Object08"; only 1 to 6 cast.
constexpr int kCasterCount = 8;

// Everything the part keeps between its operations. Constructed before the
// entry point runs, destroyed at program exit.
struct PartState {
    Scene scene;
    ParticleSystem particles{2000, 0, nullptr};
    ShadowCaster casters[kCasterCount];
    LightObject* lights[3] = {};
    LightObject* emitters[3] = {};
    Vector3 lightHome[3] = {Vector3(0.0f), Vector3(0.0f), Vector3(0.0f)};
    Vector3 centre{0.0f};
    Material faddoMaterial{&scene};
    char faddoMapName[80] = "data\\textures\\faddo.jpg";
    char envirMapName[80] = "data\\textures\\envir.jpg";
    float lastEmit = 0.0f;

    D3DTLVERTEX pictureQuads[kPictureCount][4];
    D3DTLVERTEX fadeQuad[4];
    D3DLVERTEX ringQuad[4];
    Matrix4 ringMatrices[kRingCount];

    // The flags and values the last UpdatePart set.
    int pictureFlags[kPictureCount] = {};
    int circlesFlag = 0;
    int linesFlag = 0;
    int titleFlag = 0;
    int logoFlag = 0;
    int fadeFlag = 0;
    int ending = 0;        // set for good once t > 50
    int sceneVisible = 1;  // cleared for good by the fade-out
    HudView hud{};
    TitleView title{};
    LogoView logo{};
};

namespace test {
const PartState& State();
// Back to the state of a fresh program (no emission yet, scene visible, no
// ending, no particles), so that one test process can run the part twice.
void ResetRunState();
}  // namespace test

}  // namespace psycho
