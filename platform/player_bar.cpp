// The viewer's bar, composed on the processor (a strip and a line of bitmap
// text) and blitted over the window's picture: a few kilobytes a frame, with
// no shader and no state of the show's device touched.
#include "platform/player_bar.h"

#include <algorithm>
#include <cstring>

#include "platform/bar_font.h"
#include "platform/gl_context.h"

namespace platform {

namespace {

bool gShown = false;
PlayerBar gBar;
// The texels of the last bar presented, kept for the next.
std::vector<uint8_t> gBytes;

// The bar's rows in units of its pixel size: a pad, the strip, a gap, the
// text, a pad; and its margins at either end.
constexpr int kPadUnits = 2;
constexpr int kStripUnits = 3;
constexpr int kGapUnits = 3;
constexpr int kMarginUnits = 4;
constexpr int kRowUnits = kPadUnits + kStripUnits + kGapUnits + kGlyphHeight + kPadUnits;

// Window pixels per font pixel: legible from across a room at any height.
int Unit(long pictureHeight) {
    return std::max(2, static_cast<int>(pictureHeight / 300));
}

void FillRect(std::vector<uint32_t>* pixels, long width, long rows, long x0, long y0, long x1,
              long y1, uint32_t colour) {
    x0 = std::max(0L, x0);
    y0 = std::max(0L, y0);
    x1 = std::min(width, x1);
    y1 = std::min(rows, y1);
    for (long y = y0; y < y1; ++y)
        for (long x = x0; x < x1; ++x)
            (*pixels)[static_cast<size_t>(y * width + x)] = colour;
}

void DrawStrip(const PlayerBar& bar, std::vector<uint32_t>* pixels, long width, long rows,
               int unit) {
    const long x0 = kMarginUnits * unit, x1 = width - kMarginUnits * unit;
    if (x1 <= x0)
        return;
    const long y0 = kPadUnits * unit, y1 = y0 + kStripUnits * unit;
    const double played = std::clamp(bar.played, 0.0, 1.0);
    const long playedTo = x0 + static_cast<long>(played * static_cast<double>(x1 - x0) + 0.5);
    FillRect(pixels, width, rows, x0, y0, playedTo, y1, kBarPlayed);
    FillRect(pixels, width, rows, playedTo, y0, x1, y1, kBarToCome);
    for (double start : bar.segmentStarts) {
        const long at = x0 + static_cast<long>(start * static_cast<double>(x1 - x0) + 0.5);
        FillRect(pixels, width, rows, at - unit / 2, y0, at - unit / 2 + unit, y1, kBarBackground);
    }
}

long TextWidth(const std::string& text, int unit) {
    return static_cast<long>(text.size()) * (kGlyphWidth + 1) * unit;
}

void DrawText(const std::string& text, long left, std::vector<uint32_t>* pixels, long width,
              long rows, int unit) {
    const long top = (kPadUnits + kStripUnits + kGapUnits) * unit;
    long x = left;
    for (char c : text) {
        const uint8_t* glyph = BarGlyph(c);
        for (int gy = 0; gy < kGlyphHeight; ++gy)
            for (int gx = 0; gx < kGlyphWidth; ++gx)
                if (glyph[gy] & (1u << (kGlyphWidth - 1 - gx)))
                    FillRect(pixels, width, rows, x + gx * unit, top + gy * unit,
                             x + (gx + 1) * unit, top + (gy + 1) * unit, kBarText);
        x += (kGlyphWidth + 1) * unit;
    }
}

}  // namespace

void ShowPlayerBar(const PlayerBar& bar) {
    gBar = bar;
    gShown = true;
}

void HidePlayerBar() {
    gShown = false;
}

int PlayerBarRows(long pictureHeight) {
    return kRowUnits * Unit(pictureHeight);
}

std::vector<uint32_t> DrawPlayerBar(const PlayerBar& bar, long width, long pictureHeight) {
    std::vector<uint32_t> pixels;
    const int unit = Unit(pictureHeight);
    const long rows = PlayerBarRows(pictureHeight);
    if (width <= 0)
        return pixels;
    pixels.assign(static_cast<size_t>(width * rows), kBarBackground);
    DrawStrip(bar, &pixels, width, rows, unit);
    const long margin = kMarginUnits * unit;
    DrawText(bar.left, margin, &pixels, width, rows, unit);
    DrawText(bar.right, width - margin - TextWidth(bar.right, unit) + unit, &pixels, width, rows,
             unit);
    return pixels;
}

void PresentPlayerBar(long x, long y, long width, long height) {
    if (!gShown || width <= 0 || height <= 0)
        return;
    const long rows = std::min<long>(PlayerBarRows(height), height);
    const std::vector<uint32_t> pixels = DrawPlayerBar(gBar, width, height);
    gBytes.resize(static_cast<size_t>(width * rows) * 4);
    for (size_t i = 0; i < static_cast<size_t>(width * rows); ++i) {
        const uint32_t c = pixels[i];
        const uint8_t rgba[4] = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                 static_cast<uint8_t>(c), 0xFF};
        std::memcpy(&gBytes[i * 4], rgba, 4);
    }
    gl::StateCache& cache = gl::Cache();
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    cache.BindTexture(0, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width),
                 static_cast<GLsizei>(rows), 0, GL_RGBA, GL_UNSIGNED_BYTE, gBytes.data());
    glGenFramebuffers(1, &framebuffer);
    cache.BindReadFramebuffer(framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    cache.BindDrawFramebuffer(0);
    cache.Enable(GL_SCISSOR_TEST, false);
    // The first row composed is the bar's top: turned over on the way.
    const auto gx = static_cast<GLint>(x), gy = static_cast<GLint>(y);
    glBlitFramebuffer(0, 0, static_cast<GLint>(width), static_cast<GLint>(rows), gx,
                      gy + static_cast<GLint>(rows), gx + static_cast<GLint>(width), gy,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl::ForgetFramebuffer(framebuffer);
    glDeleteFramebuffers(1, &framebuffer);
    gl::ForgetTexture(texture);
    glDeleteTextures(1, &texture);
}

}  // namespace platform
