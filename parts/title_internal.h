// The title part's state, for the part itself and for its tests; its schedule is
// title_schedule.h.
#pragma once

#include <cstdint>

#include "parts/title_schedule.h"
#include "platform/d3d7.h"
#include "scene/scene.h"

namespace title {

constexpr int kMaskCount = 4;
// The grain mask changes once more than this many seconds have passed.
constexpr float kMaskPeriod = 0.065f;
constexpr D3DCOLOR kGrainColour = 0xFF808080;

// Logo and number places on the 640 x 480 screen.
constexpr float kLogoY = 150.0f;
constexpr float kLogoWidth = 321.0f;
constexpr float kLogoHeight = 125.0f;
constexpr float kNumberX = 450.0f;
constexpr float kNumberY = 120.0f;

// Everything the part keeps between its operations.
struct PartState {
    // Constructed before the entry point runs, destroyed at program exit.
    Scene titleScene;
    IDirectDrawSurface7* maskTextures[kMaskCount];
    int32_t maskIndex;
    float maskSwitchTime;
    D3DTLVERTEX maskQuad[4];
    D3DTLVERTEX flashQuad[4];
    int32_t flashVisible;
    int32_t logoVisible;
    int32_t numberVisible;
    float logoX;
    int32_t logoAlpha;
    float numberSize;
    int32_t numberAlpha;
    float sceneAlpha;  // the material alpha of the last update
    // Set when the scene has its camera: without it there is no view to draw the
    // scene through, and the frame goes on without the scene.
    int32_t sceneReady;
};

namespace test {
const PartState& State();
}  // namespace test

}  // namespace title
