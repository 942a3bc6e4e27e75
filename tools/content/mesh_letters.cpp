// The word of the opening part: five 3 x 5 glyphs drawn as a sign of separate
// square lamps, one tile (two triangles) per glyph cell with a dark gap all
// round it. The part grows a light ray out of every boundary edge, away from a
// point straight behind the middle of the word, so every tile sends out its
// own beam: separate tiles part the light into streaks with dark gaps between
// them, where a solid word sends out broad sheets that add up to flat white.
// Tiles share no corner, so no edge cancels and no T-junction can leave a
// stray edge.
#include <array>
#include <string_view>

#include "tools/content/mesh_o3d.h"

namespace content {

namespace {

constexpr std::array<std::array<std::string_view, 5>, 5> kGlyphs = {{
    {"XXX", "X.X", "XXX", "X..", "X.."},  // P
    {"X.X", "X.X", "X.X", "X.X", "XXX"},  // U
    {"X..", "X..", "X..", "X..", "XXX"},  // L
    {"XXX", "X..", "XXX", "..X", "XXX"},  // S
    {"XXX", "X..", "XX.", "X..", "XXX"},  // E
}};

// Cell grid: the word spans x -55 to 5 and y 2.5 down to -12.5.
constexpr double kLeft = -55.0, kTop = 2.5, kCellW = 3.2, kCellH = 3.0, kGap = 3.0;
constexpr double kGlyphPitch = 3 * kCellW + kGap;
// A tile is its cell less these margins on each side: a tile 1.2 units square
// in a 3.2 x 3.0 cell, so more than half of each cell's width and height stays
// dark between neighbouring tiles.
constexpr double kInsetX = 1.0, kInsetY = 0.9;
// The middle row lies on the rays' horizon, where every tile's beam runs
// along the row through the tiles beyond it; its tiles are flatter, so those
// beams stay thin.
constexpr int kMiddleRow = 2;
constexpr double kMiddleInsetY = 1.1;

D3DVERTEX Corner(double x, double y) {
    D3DVERTEX v{};
    v.x = static_cast<float>(x);
    v.y = static_cast<float>(y);
    v.nz = -1;  // towards the camera, which looks along +z
    v.tu = static_cast<float>((x - kLeft) / 60.0);
    v.tv = static_cast<float>((kTop - y) / 15.0);
    return v;
}

// Two triangles, clockwise as the camera sees them.
void AddTile(O3dMesh& mesh, int glyph, int column, int row) {
    const double insetY = row == kMiddleRow ? kMiddleInsetY : kInsetY;
    const double x0 = kLeft + glyph * kGlyphPitch + column * kCellW + kInsetX;
    const double x1 = x0 + kCellW - 2 * kInsetX;
    const double y0 = kTop - row * kCellH - insetY;
    const double y1 = y0 - kCellH + 2 * insetY;
    const auto base = static_cast<std::uint16_t>(mesh.vertices.size());
    for (const D3DVERTEX& v : {Corner(x0, y0), Corner(x1, y0), Corner(x1, y1), Corner(x0, y1)}) {
        mesh.vertices.push_back(v);
    }
    for (int i : {0, 1, 2, 0, 2, 3}) {
        mesh.indices.push_back(static_cast<std::uint16_t>(base + i));
    }
}

}  // namespace

O3dMesh BuildLetters() {
    O3dMesh mesh;
    for (int glyph = 0; glyph < static_cast<int>(kGlyphs.size()); ++glyph) {
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 3; ++column) {
                if (kGlyphs[glyph][row][column] == 'X') {
                    AddTile(mesh, glyph, column, row);
                }
            }
        }
    }
    return mesh;
}

}  // namespace content
