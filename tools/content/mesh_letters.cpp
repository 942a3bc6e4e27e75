// The word of the opening part: five 3 x 5 block glyphs. Each glyph cell is
// one rectangle of a shared grid, so neighbouring rectangles meet along whole
// edges at identical corner positions; the part's outline and rays cancel
// shared edges by exact position, and a T-junction would leave a stray edge.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "tools/content/mesh_o3d.h"

namespace content {

namespace {

// 'X' is one cell; cells marked with another letter merge into their bounding
// rectangle (their neighbours touch it only at its corners).
constexpr std::array<std::array<std::string_view, 5>, 5> kGlyphs = {{
    {"XXX", "X.X", "XXX", "X..", "X.."},  // P
    {"X.X", "X.X", "X.X", "X.X", "XXX"},  // U
    {"A..", "A..", "X..", "X..", "XXX"},  // L
    {"XXX", "X..", "XXX", "..X", "XXX"},  // S
    {"XXX", "X..", "XXX", "X..", "XXX"},  // E
}};

// Grid lines: the word spans x -55 to 5 and y 2.5 down to -12.5.
constexpr double kLeft = -55.0, kTop = 2.5, kCellW = 3.2, kCellH = 3.0, kGap = 3.0;
constexpr double kGlyphPitch = 3 * kCellW + kGap;

float ColumnX(int glyph, int line) {
    return static_cast<float>(kLeft + glyph * kGlyphPitch + line * kCellW);
}

float RowY(int line) {
    return static_cast<float>(kTop - line * kCellH);
}

D3DVERTEX Corner(float x, float y) {
    D3DVERTEX v{};
    v.x = x;
    v.y = y;
    v.nz = -1;  // towards the camera, which looks along +z
    v.tu = (x - static_cast<float>(kLeft)) / 60.0f;
    v.tv = (static_cast<float>(kTop) - y) / 15.0f;
    return v;
}

// Two triangles, clockwise as the camera sees them.
void AddRect(O3dMesh& mesh, int glyph, int c0, int r0, int c1, int r1) {
    const float x0 = ColumnX(glyph, c0), x1 = ColumnX(glyph, c1);
    const float y0 = RowY(r0), y1 = RowY(r1);
    const auto base = static_cast<std::uint16_t>(mesh.vertices.size());
    for (const D3DVERTEX& v : {Corner(x0, y0), Corner(x1, y0), Corner(x1, y1), Corner(x0, y1)}) {
        mesh.vertices.push_back(v);
    }
    for (int i : {0, 1, 2, 0, 2, 3}) {
        mesh.indices.push_back(static_cast<std::uint16_t>(base + i));
    }
}

void AddMergedCells(O3dMesh& mesh, int glyph, char mark) {
    int c0 = 3, r0 = 5, c1 = 0, r1 = 0;
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (kGlyphs[glyph][r][c] == mark) {
                c0 = std::min(c0, c), r0 = std::min(r0, r);
                c1 = std::max(c1, c + 1), r1 = std::max(r1, r + 1);
            }
        }
    }
    AddRect(mesh, glyph, c0, r0, c1, r1);
}

void AddGlyph(O3dMesh& mesh, int glyph) {
    std::string merged;
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 3; ++c) {
            const char mark = kGlyphs[glyph][r][c];
            if (mark == 'X') {
                AddRect(mesh, glyph, c, r, c + 1, r + 1);
            } else if (mark != '.' && merged.find(mark) == std::string::npos) {
                AddMergedCells(mesh, glyph, mark);
                merged.push_back(mark);
            }
        }
    }
}

}  // namespace

O3dMesh BuildLetters() {
    O3dMesh mesh;
    for (int glyph = 0; glyph < static_cast<int>(kGlyphs.size()); ++glyph) {
        AddGlyph(mesh, glyph);
    }
    return mesh;
}

}  // namespace content
