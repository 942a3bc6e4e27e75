// The psycho scene's schedule as pure functions of the part time t (seconds from
// the part's start, 0 to 54): when each overlay shows, where, how large and how
// bright, the fades, the orbit of the lights and the ending's rings. The part's
// UpdatePart reads its flags and values from here; tests read them too.
//
// Where the library's sine and cosine take part, the arithmetic after them is in
// double precision and the result is truncated or stored as a float, so that the
// tops of the half-sine fades stay just below 255.
#pragma once

#include <cstdint>

#include "math/matrix.h"
#include "math/vector.h"

namespace psycho {

// Scene keyframes per second of part time (1800 frames over 54 s).
constexpr float kKeyframesPerSecond = 33.333332f;
// Seconds of part time between two sprays of the emitters.
constexpr float kEmitInterval = 0.2f;
constexpr int kPictureCount = 4;
constexpr int kCircleCount = 4;
constexpr int kLineCount = 6;
constexpr int kRingCount = 7;

// A member picture: shown inside its window, alpha a half sine over five seconds.
struct PictureView {
    int shown;
    std::uint32_t alpha;
};
// Picture 0 to 3 in table order.
PictureView PictureAt(int picture, float t);
// Screen rectangle of picture 0 to 3: x1, y1, x2, y2.
void PictureRect(int picture, float rect[4]);
// The registry name of picture 0 to 3.
const char* PictureTexture(int picture);

// Circles and lines of the HUD: shown inside four open windows; one alpha for all.
struct HudView {
    int shown;
    int window;  // 1 to 4 while shown, else 0
    std::uint32_t alpha;
    float circleX[kCircleCount], circleY[kCircleCount], circleSize[kCircleCount];
    float lineX[kLineCount], lineY[kLineCount];
};
HudView HudAt(float t);

// The black fade: in over the first two seconds, out from 50 s. past is set once
// the fade-out has gone beyond opaque, when the scene is cleared for good.
struct FadeView {
    int shown;
    std::uint32_t alpha;
    int past;
};
FadeView FadeAt(float t);
// Colour of the four fade vertices for alpha.
std::uint32_t FadeColour(std::uint32_t alpha);

// The logo ("quorvel") sliding right and the "3" growing, both fading out.
struct TitleView {
    int shown;
    float x, y;
    std::uint32_t alpha;
};
TitleView TitleAt(float t);
struct LogoView {
    int shown;
    float x, y, size;
    std::uint32_t alpha;
};
LogoView LogoAt(float t);

// The ending (t > 50): ring k (0 to 6) turns from edge-on and rolls.
struct RingView {
    float yaw, roll;
};
int EndingAt(float t);
RingView RingAt(int k, float t);
Matrix4 RingMatrix(int k, float t);

// The lights orbit the centre of "FADDO": home positions go through this matrix.
Matrix4 LightOrbit(const Vector3& centre, float t);
// Whether the emitters spray at t, the last spray having been at lastEmit.
bool EmitDue(float t, float lastEmit);

}  // namespace psycho
