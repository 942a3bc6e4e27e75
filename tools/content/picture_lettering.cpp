// Lettering pictures: captions, the logo, the "3", the member pictures, the end
// and the loading screen. All but the loading screen are added to the screen, so
// the letters are bright on pure black with a soft glow around them.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "tools/content/picture_catalog.h"
#include "tools/content/picture_field.h"
#include "tools/content/picture_noise.h"
#include "tools/content/picture_paint.h"
#include "tools/content/picture_text.h"
#include "tools/writers/jpeg_writer.h"

namespace content {
namespace {

// Where in the picture the lines are set, in unit coordinates: a caption whose
// quad is drawn over the part's subject keeps its words in a corner of it.
struct Placement {
    float left = 0, top = 0, right = 1, bottom = 1;
};

struct Lettering {
    const char* path;
    std::vector<std::string> lines;
    int width, height;  // the size the part draws the picture at
    Rgb top, bottom, glow;
    // Drawn at fixed low alphas over busy trails: white, heavy, tight glow.
    bool bold = false;
    Placement place = {};
};

const Rgb kIce{0.85f, 0.95f, 1.0f}, kCyan{0.2f, 0.75f, 1.0f}, kViolet{0.55f, 0.25f, 1.0f};
const Rgb kGold{1.0f, 0.85f, 0.45f}, kEmber{1.0f, 0.4f, 0.15f}, kLime{0.6f, 1.0f, 0.4f};
const Rgb kWhite{1, 1, 1}, kRose{1.0f, 0.35f, 0.6f};
// A heavy logo's fill, as bright as the gold "3" beside it and no brighter,
// in a dim glow: added over the lit psycho room, a whiter fill or a bright
// halo would clip across and round its strokes.
const Rgb kGlacier{0.58f, 0.78f, 0.92f}, kDeepCyan{0.06f, 0.28f, 0.42f};

const std::vector<Lettering>& Captions() {
    static const std::vector<Lettering> captions = {
        // Drawn right of and above the balls: the words keep to the right.
        {"texts/napis_1.jpg",
         {"liquid light"},
         403,
         140,
         kIce,
         kCyan,
         kViolet,
         false,
         {0.33f, 0.04f, 1.0f, 0.74f}},
        // Its quad is centred on the balls, so one line along its bottom edge
        // lands under them, above the bars.
        {"texts/napis_10.jpg",
         {"melt down"},
         241,
         137,
         kWhite,
         kIce,
         kViolet,
         true,
         {0.02f, 0.64f, 0.98f, 0.99f}},
        {"texts/napis_4.jpg", {"inside the grid"}, 369, 95, kWhite, kWhite, kEmber, true},
        {"texts/napis_9.jpg", {"deeper", "and deeper"}, 399, 200, kWhite, kWhite, kEmber, true},
        {"texts/napis_3.jpg", {"faster"}, 207, 96, kWhite, kWhite, kEmber, true},
        {"texts/napis_11.jpg", {"reaching out"}, 504, 114, kWhite, kWhite, kRose, true},
        {"texts/napis_7.jpg", {"grow"}, 319, 141, kWhite, kWhite, kLime, true},
        {"texts/napis_12.jpg", {"frozen time"}, 382, 132, kWhite, kIce, kCyan},
        {"texts/napis_13.jpg", {"let go"}, 302, 122, kWhite, kGold, kRose},
        {"textures/quorvel.jpg", {"quorvel"}, 321, 125, kGlacier, kCyan, kDeepCyan, true},
    };
    return captions;
}

// The lines' coverage set inside the placement box, clear elsewhere.
writers::AlphaMap PlacedLettering(const Lettering& l, float fillWidth, float fillHeight) {
    const int x0 = static_cast<int>(l.place.left * l.width);
    const int y0 = static_cast<int>(l.place.top * l.height);
    const int w = static_cast<int>(l.place.right * l.width) - x0;
    const int h = static_cast<int>(l.place.bottom * l.height) - y0;
    const writers::AlphaMap block = RenderLettering(l.lines, w, h, fillWidth, fillHeight);
    writers::AlphaMap map = writers::MakeAlphaMap(l.width, l.height);
    for (int y = 0; y < h; ++y)
        std::copy_n(block.values.begin() + static_cast<std::ptrdiff_t>(y) * w, w,
                    map.values.begin() + static_cast<std::ptrdiff_t>(y0 + y) * l.width + x0);
    return map;
}

// Heavier strokes: the coverage spread by a small blur and cut back to a firm edge.
Field Emboldened(const Field& ink, int radius) {
    Field heavy = Blurred(ink, radius);
    for (float& value : heavy.values)
        value = Smooth(0.22f, 0.5f, value);
    return heavy;
}

writers::Picture BoldLetteringPicture(const Lettering& l) {
    const Field ink =
        Emboldened(FieldFromAlpha(PlacedLettering(l, 0.94f, 0.86f)), l.height / 60 + 1);
    const Field halo = Blurred(ink, l.height / 40 + 1);
    return Paint(l.width, l.height, [&](float u, float v) {
        const float a = ink.At(u, v);
        return l.top * a + l.glow * Clamp01(halo.At(u, v) * 1.6f * (1 - a));
    });
}

// Gradient-filled letters over a glow of their own blurred shape.
writers::Picture LetteringPicture(const Lettering& l) {
    if (l.bold)
        return BoldLetteringPicture(l);
    const Field ink = FieldFromAlpha(PlacedLettering(l, 0.9f, 0.8f));
    const Field halo = Blurred(ink, l.height / 24 + 2);
    return Paint(l.width, l.height, [&](float u, float v) {
        const float a = ink.At(u, v);
        return Mix(l.top, l.bottom, v) * a + l.glow * (halo.At(u, v) * 0.9f * (1 - a));
    });
}

std::vector<uint8_t> NumberThree() {
    return writers::EncodeJpeg(NumberThreePicture(256));
}

// An abstract head and shoulders in rim light, the word written below it.
std::vector<uint8_t> MemberPicture(const std::string& word, Rgb tint, uint32_t seed) {
    const Field ink = FieldFromAlpha(RenderLettering({word}, 256, 64, 0.7f, 0.7f));
    return writers::EncodeJpeg(Paint(256, 256, [&](float u, float v) {
        const float head = Length((u - 0.5f) / 0.2f, (v - 0.36f) / 0.25f);
        const float body = Length((u - 0.5f) / 0.42f, (v - 1.02f) / 0.34f);
        const float rim = Falloff(Square(head - 1) * 40) + Falloff(Square(body - 1) * 40);
        const float fill = 0.25f * Falloff(head) + 0.15f * Falloff(body);
        const float grain = TileFbm(u, v, 6, 4, seed);
        const float word = v > 0.72f ? ink.At(u, (v - 0.72f) / 0.25f) : 0;
        return tint * ((rim + fill) * (0.6f + 0.6f * grain)) + kWhite * word;
    }));
}

std::vector<uint8_t> TheEnd() {
    const Field ink = FieldFromAlpha(RenderLettering({"the end"}, 640, 480, 0.6f, 0.3f));
    const Field halo = Blurred(ink, 14);
    return writers::EncodeJpeg(Paint(640, 480, [&](float u, float v) {
        const float a = ink.At(u, v);
        return Mix(kWhite, kIce, v) * a + kViolet * (halo.At(u, v) * (1 - a));
    }));
}

// Opaque: the title over a dark gradient, "loading" small beneath it.
std::vector<uint8_t> LoadingScreen() {
    const Field title = FieldFromAlpha(RenderLettering({"quorvel"}, 640, 240, 0.7f, 0.5f));
    const Field word = FieldFromAlpha(RenderLettering({"loading"}, 640, 120, 0.3f, 0.3f));
    const Field halo = Blurred(title, 10);
    return writers::EncodeJpeg(Paint(640, 480, [&](float u, float v) {
        const Rgb ground = Mix(Rgb{0.02f, 0.03f, 0.08f}, Rgb{0.08f, 0.02f, 0.12f}, v) *
                           (0.8f + 0.4f * TileFbm(u, v, 5, 4, 31));
        const float t = v < 0.5f ? title.At(u, v * 2) : 0;
        const float w = v >= 0.6f && v < 0.85f ? word.At(u, (v - 0.6f) * 4) : 0;
        const float h = v < 0.5f ? halo.At(u, v * 2) : 0;
        return ground + kCyan * (h * 0.7f) + Mix(kWhite, kCyan, v * 2) * t + kIce * (w * 0.8f);
    }));
}

}  // namespace

// A heavy gold "3" of one even fill (a slight warm fall from top to foot) in
// a wide ember glow: it lands as one bright shape, whatever lies behind it.
writers::Picture NumberThreePicture(int size) {
    const Rgb top{0.98f, 0.8f, 0.36f}, foot{0.95f, 0.62f, 0.22f};
    const Field ink = Emboldened(FieldFromAlpha(RenderLettering({"3"}, size, size, 0.8f, 0.85f)),
                                 std::max(1, 2 * size / 256));
    const Field halo = Blurred(ink, std::max(1, 14 * size / 256));
    return Paint(size, size, [&](float u, float v) {
        const float a = ink.At(u, v);
        return Mix(top, foot, v) * a + kEmber * (halo.At(u, v) * 0.7f * (1 - a));
    });
}

PictureList LetteringPictures() {
    PictureList list;
    for (const Lettering& l : Captions())
        list.push_back({l.path, [&l] { return writers::EncodeJpeg(LetteringPicture(l)); }});
    list.push_back({"textures/3.jpg", NumberThree});
    const struct {
        const char* word;
        Rgb tint;
    } members[] = {{"vub", kCyan}, {"drumo", kGold}, {"pelo", kRose}, {"oxel", kLime}};
    uint32_t seed = 101;
    for (const auto& m : members) {
        const std::string word = m.word;
        const Rgb tint = m.tint;
        list.push_back({"gfx/" + word + ".jpg", [=] { return MemberPicture(word, tint, seed); }});
        ++seed;
    }
    list.push_back({"gfx/theend.jpg", TheEnd});
    list.push_back({"gfx/loading.jpg", LoadingScreen});
    return list;
}

}  // namespace content
