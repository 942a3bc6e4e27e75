#include "tools/content/picture_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>

namespace content {
namespace {

// The FreeType library and the one face, opened on first use, closed at exit.
class Font {
  public:
    Font() {
        if (FT_Init_FreeType(&library_) != 0)
            throw std::runtime_error("cannot start FreeType");
        if (FT_New_Face(library_, kLetteringFont, 0, &face_) != 0) {
            FT_Done_FreeType(library_);
            throw std::runtime_error(std::string("cannot load font ") + kLetteringFont);
        }
    }
    ~Font() {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    FT_Face face() const { return face_; }

  private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

FT_Face SharedFace() {
    static Font font;
    return font.face();
}

struct Glyph {
    int left, top, width, height;  // top-left corner in layout pixels, y down
    std::vector<unsigned char> coverage;
};

struct Layout {
    std::vector<Glyph> glyphs;
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    int InkWidth() const { return maxX > minX ? maxX - minX : 1; }
    int InkHeight() const { return maxY > minY ? maxY - minY : 1; }
};

void AddGlyph(Layout& layout, const FT_GlyphSlot slot, int penX, int baseline) {
    const FT_Bitmap& bitmap = slot->bitmap;
    Glyph g{penX + slot->bitmap_left,
            baseline - slot->bitmap_top,
            static_cast<int>(bitmap.width),
            static_cast<int>(bitmap.rows),
            {}};
    if (g.width == 0 || g.height == 0)
        return;
    g.coverage.resize(static_cast<size_t>(g.width) * g.height);
    for (int y = 0; y < g.height; ++y)
        std::copy_n(bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch, g.width,
                    g.coverage.begin() + static_cast<ptrdiff_t>(y) * g.width);
    layout.minX = std::min(layout.minX, g.left);
    layout.minY = std::min(layout.minY, g.top);
    layout.maxX = std::max(layout.maxX, g.left + g.width);
    layout.maxY = std::max(layout.maxY, g.top + g.height);
    layout.glyphs.push_back(std::move(g));
}

// The glyphs of one line from pen x 0; returns the advance width in pixels.
int LayOutLine(FT_Face face, const std::string& line, int baseline, Layout& layout) {
    long pen = 0;
    FT_UInt previous = 0;
    for (unsigned char c : line) {
        const FT_UInt index = FT_Get_Char_Index(face, c);
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern);
            pen += kern.x;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0)
            continue;
        AddGlyph(layout, face->glyph, static_cast<int>(pen >> 6), baseline);
        pen += face->glyph->advance.x;
        previous = index;
    }
    return static_cast<int>(pen >> 6);
}

// Lines centred on x = 0, baselines 1.1 em apart.
Layout LayOut(const std::vector<std::string>& lines, int pixelSize) {
    FT_Face face = SharedFace();
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    Layout layout;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int baseline = static_cast<int>(i) * pixelSize * 11 / 10;
        const size_t first = layout.glyphs.size();
        const int advance = LayOutLine(face, lines[i], baseline, layout);
        for (size_t g = first; g < layout.glyphs.size(); ++g)
            layout.glyphs[g].left -= advance / 2;
    }
    // The ink box moved with the centring; measure it again.
    layout.minX = layout.minY = INT_MAX;
    layout.maxX = layout.maxY = INT_MIN;
    for (const Glyph& g : layout.glyphs) {
        layout.minX = std::min(layout.minX, g.left);
        layout.minY = std::min(layout.minY, g.top);
        layout.maxX = std::max(layout.maxX, g.left + g.width);
        layout.maxY = std::max(layout.maxY, g.top + g.height);
    }
    return layout;
}

void Blit(const Layout& layout, int offsetX, int offsetY, writers::AlphaMap& map) {
    for (const Glyph& g : layout.glyphs) {
        for (int y = 0; y < g.height; ++y) {
            const int my = g.top + offsetY + y;
            if (my < 0 || my >= map.height)
                continue;
            for (int x = 0; x < g.width; ++x) {
                const int mx = g.left + offsetX + x;
                if (mx < 0 || mx >= map.width)
                    continue;
                uint8_t& out = map.values[static_cast<size_t>(my) * map.width + mx];
                out = std::max(out, g.coverage[static_cast<size_t>(y) * g.width + x]);
            }
        }
    }
}

}  // namespace

writers::AlphaMap RenderLettering(const std::vector<std::string>& lines, int width, int height,
                                  float fillWidth, float fillHeight) {
    constexpr int kTrialSize = 100;
    const Layout trial = LayOut(lines, kTrialSize);
    const float scale = std::min(fillWidth * static_cast<float>(width) / trial.InkWidth(),
                                 fillHeight * static_cast<float>(height) / trial.InkHeight());
    const int size = std::max(4, static_cast<int>(std::floor(kTrialSize * scale)));
    const Layout layout = LayOut(lines, size);
    writers::AlphaMap map = writers::MakeAlphaMap(width, height);
    const int offsetX = (width - layout.InkWidth()) / 2 - layout.minX;
    const int offsetY = (height - layout.InkHeight()) / 2 - layout.minY;
    Blit(layout, offsetX, offsetY, map);
    return map;
}

}  // namespace content
