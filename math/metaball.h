// Metaball field on a regular grid and its marching-cubes surface.
//
// - Group-0 balls add strength / d^2 to the field, every other group subtracts
//   it, so one grid holds two surfaces (selector 0 and selector 1) that press into
//   each other where they meet.
// - Sample [i][j][k] lies at (originX + i*step, originY - j*step, originZ + k*step):
//   i along +x, j DOWN along -y, k along +z. Positions are running sums of step
//   from the origin, the way the samples have always been filled.
// - Only indices 0..30 are used per axis (31^3 samples, 30^3 cells); index 31 is
//   storage padding that is never read or written.
// - Polygonize writes a non-indexed triangle list of D3DVERTEX (position and unit
//   normal; tu, tv left untouched). Seen from outside, each triangle runs counter-
//   clockwise in the left-handed convention, the face default culling removes.
#pragma once

#include <cstdint>

#include "platform/d3dtypes.h"

// The surface is where the (selector-signed) field reaches this value.
constexpr float IsoLevel = 0.5f;
// Polygonize stops visiting cells once more than this many vertices are written.
constexpr int MaxSurfaceVertices = 15000;
// Room a caller must give Polygonize: the last cell may add 5 triangles more.
constexpr int kMaxPolygonizeVertices = MaxSurfaceVertices + 15;

constexpr int kGridStorage = 32;  // samples per axis in storage
constexpr int kGridSamples = 31;  // samples per axis in use
constexpr int kGridCells = 30;    // cells per axis

struct Metaball {
    float x, y, z;  // world position
    float strength;
    int32_t group;  // 0 adds to the field; anything else subtracts
};

struct MetaballGrid {
    float samples[kGridStorage][kGridStorage][kGridStorage];  // [i][j][k]
    float originX, originY, originZ;                          // sample [0][0][0]
    float size;                                               // edge of the cube
    float step;                                               // size * 0.033333335
};

// Centres a cube of edge size on (cx, cy, cz) and zeroes every used sample.
void InitGrid(MetaballGrid* grid, float cx, float cy, float cz, float size);
// strength / d^2 of the ball at p (d^2 of exactly 0 counts as 1), negated for a
// group other than 0.
float FieldValue(const Metaball& ball, float px, float py, float pz);
// Every used sample = 0 + the FieldValue of each ball, in array order.
void FillGrid(MetaballGrid* grid, const Metaball* balls, int count);
// Triangles of the surface where s >= IsoLevel, s being the sample (selector 0) or
// its negation (any other selector); normals point away from the balls whose
// group equals selector. outVertices needs room for kMaxPolygonizeVertices.
// Returns the number of vertices written (a multiple of 3, at most 15015).
int Polygonize(const MetaballGrid& grid, const Metaball* balls, int count, D3DVERTEX* outVertices,
               int selector);
