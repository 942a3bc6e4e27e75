// The title part's schedule and a read-only view of its state, for the part
// itself and for its tests. t is PartTime in seconds.
#pragma once

#include <cstdint>

#include "platform/d3d7.h"
#include "scene/scene.h"

namespace title {

constexpr int kMaskCount = 4;
// The grain mask changes once more than this many seconds have passed.
constexpr float kMaskPeriod = 0.065f;
constexpr float kLastSceneFrame = 700.0f;
constexpr D3DCOLOR kGrainColour = 0xFF808080;

// Logo and number places on the 640 x 480 screen.
constexpr float kLogoY = 150.0f;
constexpr float kLogoWidth = 321.0f;
constexpr float kLogoHeight = 125.0f;
constexpr float kNumberX = 450.0f;
constexpr float kNumberY = 120.0f;

// Keyframe frame the scene shows at t: 700 frames over 13 s, then the last holds.
float SceneFrame(float t);
// Alpha of the white flash, or -1 once it is gone.
int FlashAlpha(float t);
// Material alpha of the scene's geometry in this frame.
float SceneAlpha(float t);
// The logo's centre x and alpha, and the number's size and alpha; false while
// they have not appeared yet.
bool LogoPlace(float t, float* x, int32_t* alpha);
bool NumberPlace(float t, float* size, int32_t* alpha);

// What the part holds, read-only.
struct View {
    const Scene* titleScene;
    IDirectDrawSurface7* const* maskTextures;
    int32_t maskIndex;
    float maskSwitchTime;
    const D3DTLVERTEX* maskQuad;
    const D3DTLVERTEX* flashQuad;
    int32_t flashVisible;
    int32_t logoVisible;
    int32_t numberVisible;
    float logoX;
    int32_t logoAlpha;
    float numberSize;
    int32_t numberAlpha;
    float sceneAlpha;    // the material alpha of the last update
    int32_t sceneReady;  // the scene was read and has its camera
};
View GetView();

}  // namespace title
