// The viewer's bar: a thin strip over the bottom of the presented picture,
// with a line of text and the show as segments filled up to where it stands.
// It is drawn onto the window alone, after the back buffer has been put there,
// so nothing that reads the back buffer (stills, recordings, the bench) ever
// holds it. What it says is the caller's; how it looks is decided here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct PlayerBar {
    std::string left;   // at the left edge (the time, its length, the part)
    std::string right;  // at the right edge ("paused"), may be empty
    // How far the show has come, 0 to 1, and where its segments start (each
    // after 0 and below 1, in order): a gap in the strip at each.
    double played = 0;
    std::vector<double> segmentStarts;
};

// Shown on every presentation from now on, until HidePlayerBar.
void ShowPlayerBar(const PlayerBar& bar);
void HidePlayerBar();

// The colours the bar is drawn in, 0xRRGGBB.
inline constexpr uint32_t kBarBackground = 0x141414;
inline constexpr uint32_t kBarPlayed = 0xF0F0F0;
inline constexpr uint32_t kBarToCome = 0x6E6E6E;
inline constexpr uint32_t kBarText = 0xF0F0F0;

// The bar's pixels for a picture width wide, 0xRRGGBB, top row first, and the
// rows it takes at a picture height high; what the presentation blits.
int PlayerBarRows(long pictureHeight);
std::vector<uint32_t> DrawPlayerBar(const PlayerBar& bar, long width, long pictureHeight);

// Put over the window's picture at (x, y) of width x height (GL window
// coordinates, y from the bottom) when a bar is shown; by the presentation.
void PresentPlayerBar(long x, long y, long width, long height);

}  // namespace platform
