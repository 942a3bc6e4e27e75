#include "parts/psycho_schedule.h"

#include <cmath>

namespace psycho {

namespace {

double Sin(float a) {
    return std::sin(static_cast<double>(a));
}
double Cos(float a) {
    return std::cos(static_cast<double>(a));
}
float F(double v) {
    return static_cast<float>(v);
}

struct PictureEntry {
    const char* texture;
    float x1, y1, x2, y2;
    float start, end;  // shown while start <= t < end
};

constexpr PictureEntry kPictures[kPictureCount] = {
    {"data\\gfx\\vub.jpg", 20.0f, 20.0f, 220.0f, 220.0f, 14.0f, 19.0f},
    {"data\\gfx\\drumo.jpg", 420.0f, 260.0f, 620.0f, 460.0f, 24.0f, 29.0f},
    {"data\\gfx\\pelo.jpg", 420.0f, 20.0f, 620.0f, 220.0f, 38.0f, 43.0f},
    {"data\\gfx\\oxel.jpg", 20.0f, 260.0f, 220.0f, 460.0f, 47.0f, 52.0f},
};

// Open windows of the circles and lines.
constexpr float kHudWindows[4][2] = {
    {10.0f, 16.0f}, {20.0f, 26.0f}, {34.0f, 40.0f}, {43.0f, 49.0f}};

void PlaceCircle(HudView* hud, int i, double x, double y, float size) {
    hud->circleX[i] = F(x);
    hud->circleY[i] = F(y);
    hud->circleSize[i] = size;
}

void PlaceLines(HudView* hud, const float x[kLineCount], const float y[kLineCount]) {
    for (int i = 0; i < kLineCount; ++i) {
        hud->lineX[i] = x[i];
        hud->lineY[i] = y[i];
    }
}

void HudWindow1(HudView* hud, float t, float u) {
    const float a = 0.75f * t, b = 0.5f * t;
    PlaceCircle(hud, 0, 120.0, 120.0, 25.0f * u + 100.0f);
    PlaceCircle(hud, 1, 120.0 - 20.0 * Sin(a) - 30.0 * Cos(a),
                120.0 + 20.0 * Cos(a) - 30.0 * Sin(a), 30.0f * u + 50.0f);
    PlaceCircle(hud, 2, 113.0, 127.0, 25.0f * u + 80.0f);
    PlaceCircle(hud, 3, 120.0 + 30.0 * Cos(b) - 30.0 * Sin(b), 120.0 + 30.0 * (Sin(b) + Cos(b)),
                20.0f * u + 90.0f);
    const float x[kLineCount] = {
        220.0f + 50.0f * u, 230.0f + 50.0f * u, 200.0f + 50.0f * u, 90.0f, 110.0f, 130.0f};
    const float y[kLineCount] = {
        90.0f, 110.0f, 130.0f, 220.0f + 30.0f * u, 230.0f + 30.0f * u, 200.0f + 30.0f * u};
    PlaceLines(hud, x, y);
}

void HudWindow2(HudView* hud, float t, float u) {
    const float a = 1.7f * t;
    PlaceCircle(hud, 0, 520.0, 360.0, 25.0f * u + 100.0f);
    PlaceCircle(hud, 1, 470.0, 360.0, 30.0f * u + 80.0f);
    PlaceCircle(hud, 2, 520.0 + 33.0 * Sin(a), 360.0 - 33.0 * Cos(a), 25.0f * u + 30.0f);
    PlaceCircle(hud, 3, 430.0, 360.0, 20.0f * u + 60.0f);
    const float x[kLineCount] = {
        420.0f - 50.0f * u, 400.0f - 50.0f * u, 440.0f - 50.0f * u, 490.0f, 510.0f, 530.0f};
    const float y[kLineCount] = {
        330.0f, 350.0f, 370.0f, 260.0f - 30.0f * u, 240.0f - 30.0f * u, 280.0f - 30.0f * u};
    PlaceLines(hud, x, y);
}

void HudWindow3(HudView* hud, float t, float u) {
    const double s = Sin(t), c = Cos(t);
    PlaceCircle(hud, 0, 520.0, 120.0, 15.0f * u + 100.0f);
    PlaceCircle(hud, 1, 520.0 + 23.0 * s, 120.0 - 23.0 * c, 25.0f * u + 35.0f);
    PlaceCircle(hud, 2, 520.0 - 23.0 * (c + s), 120.0 + 23.0 * (c - s), 25.0f * u + 35.0f);
    PlaceCircle(hud, 3, 520.0 + 23.0 * (c - s), 120.0 + 23.0 * (c + s), 25.0f * u + 35.0f);
    const float x[kLineCount] = {
        420.0f - 50.0f * u, 400.0f - 50.0f * u, 440.0f - 50.0f * u, 490.0f, 510.0f, 530.0f};
    const float y[kLineCount] = {
        90.0f, 110.0f, 130.0f, 220.0f + 30.0f * u, 230.0f + 30.0f * u, 200.0f + 30.0f * u};
    PlaceLines(hud, x, y);
}

void HudWindow4(HudView* hud, float t, float u) {
    const float b = 0.5f * t, c = 1.5f * t;
    const float s1 = 15.0f * u + 100.0f;
    const float s3 = 10.0f * u + 40.0f;
    // Circle 3 runs along the rim of circle 1; circle 4 circles about circle 3.
    const double x = 0.5 * s3 * Sin(c);
    const double v = -0.5 * s3 * Cos(c) - 0.5 * s1;
    PlaceCircle(hud, 0, 120.0, 360.0, s1);
    PlaceCircle(hud, 1, 120.0, 360.0, 15.0f * u + 80.0f);
    PlaceCircle(hud, 2, 120.0 + 0.5 * s1 * Sin(b), 360.0 - 0.5 * s1 * Cos(b), s3);
    PlaceCircle(hud, 3, 120.0 + x * Cos(b) - v * Sin(b), 360.0 + v * Cos(b) + x * Sin(b),
                15.0f * u + 10.0f);
    const float xs[kLineCount] = {
        220.0f + 50.0f * u, 230.0f + 50.0f * u, 200.0f + 50.0f * u, 90.0f, 110.0f, 130.0f};
    const float ys[kLineCount] = {
        330.0f, 350.0f, 370.0f, 260.0f - 30.0f * u, 240.0f - 30.0f * u, 280.0f - 30.0f * u};
    PlaceLines(hud, xs, ys);
}

}  // namespace

PictureView PictureAt(int picture, float t) {
    const PictureEntry& p = kPictures[picture];
    if (!(t >= p.start && t < p.end))
        return {0, 0};
    // A half sine over the five seconds.
    const int alpha = static_cast<int>(255.0 * Sin(0.628318f * (t - p.start)));
    return {1, static_cast<std::uint32_t>(alpha)};
}

void PictureRect(int picture, float rect[4]) {
    const PictureEntry& p = kPictures[picture];
    rect[0] = p.x1;
    rect[1] = p.y1;
    rect[2] = p.x2;
    rect[3] = p.y2;
}

const char* PictureTexture(int picture) {
    return kPictures[picture].texture;
}

HudView HudAt(float t) {
    HudView hud{};
    for (int w = 0; w < 4; ++w) {
        if (!(t > kHudWindows[w][0] && t < kHudWindows[w][1]))
            continue;
        const float u = t - kHudWindows[w][0];
        hud.shown = 1;
        hud.window = w + 1;
        hud.alpha = static_cast<std::uint32_t>(static_cast<int>(150.0 * Sin(0.5233889f * u)));
        switch (w) {
            case 0:
                HudWindow1(&hud, t, u);
                break;
            case 1:
                HudWindow2(&hud, t, u);
                break;
            case 2:
                HudWindow3(&hud, t, u);
                break;
            default:
                HudWindow4(&hud, t, u);
                break;
        }
    }
    return hud;
}

FadeView FadeAt(float t) {
    if (t < 2.0f) {
        const int alpha = static_cast<int>((2.0f - t) * 127.5f);
        return {1, static_cast<std::uint32_t>(alpha < 255 ? alpha : 255), 0};
    }
    if (t > 50.0f) {
        const int alpha = static_cast<int>((t - 50.0f) * 84.9915f);
        if (alpha > 255)
            return {1, 255, 1};
        return {1, static_cast<std::uint32_t>(alpha), 0};
    }
    return {0, 0, 0};
}

std::uint32_t FadeColour(std::uint32_t alpha) {
    return alpha * 0x1000000u + 0x010101u;
}

TitleView TitleAt(float t) {
    if (!(t < 6.0f))
        return {0, 0.0f, 0.0f, 0};
    const std::uint32_t alpha =
        t < 3.0f ? 255u : static_cast<std::uint32_t>(static_cast<int>((6.0f - t) * 84.9915f));
    return {1, 20.0f * (t + 3.0f) + 200.0f, 150.0f, alpha};
}

LogoView LogoAt(float t) {
    if (!(t < 4.0f))
        return {0, 0.0f, 0.0f, 0.0f, 0};
    const std::uint32_t alpha =
        t < 1.0f ? 255u : static_cast<std::uint32_t>(static_cast<int>((4.0f - t) * 84.9915f));
    return {1, 450.0f, 120.0f, 10.0f * (t + 4.0f) + 128.0f, alpha};
}

int EndingAt(float t) {
    return t > 50.0f ? 1 : 0;
}

RingView RingAt(int k, float t) {
    const float u = t - 50.0f;
    const float g = 0.1f - 0.45f * u;
    float yaw = static_cast<float>(k + 1) * g + 1.570795f;
    if (yaw < 0.0f)
        yaw = 0.0f;
    if (yaw > 1.570795f)
        yaw = 1.570795f;
    const float roll = (0.1f * static_cast<float>(k) + 1.0f) * u * -0.275f;
    return {yaw, roll};
}

Matrix4 RingMatrix(int k, float t) {
    const RingView ring = RingAt(k, t);
    return Multiply(RotationMatrix(ring.yaw, 0.0f, ring.roll),
                    TranslationMatrix(0.0f, 0.0f, 2.0f * static_cast<float>(k) + 3.0f));
}

Matrix4 LightOrbit(const Vector3& centre, float t) {
    return Multiply(
        Multiply(TranslationMatrix(Negate(centre)), RotationMatrix(0.25f * t, 0.4f * t, -0.3f * t)),
        TranslationMatrix(centre));
}

bool EmitDue(float t, float lastEmit) {
    return t - lastEmit > kEmitInterval;
}

}  // namespace psycho
