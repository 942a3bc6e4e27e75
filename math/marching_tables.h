// Lookup tables of the marching-cubes polygonizer.
//
// Cell corners by index offsets (di, dj, dk), j running down the y axis:
//   0 (0,1,1)  1 (1,1,1)  2 (1,1,0)  3 (0,1,0)
//   4 (0,0,1)  5 (1,0,1)  6 (1,0,0)  7 (0,0,0)
// Edges: 0-1, 1-2, 2-3, 3-0 (edges 0-3), 4-5, 5-6, 6-7, 7-4 (edges 4-7),
//        0-4, 1-5, 2-6, 3-7 (edges 8-11).
// The case index has bit n set when corner n is inside the surface.
#pragma once

#include <cstdint>

// Bit e set when edge e joins an inside and an outside corner.
extern const int32_t kMarchingEdgeTable[256];
// Up to five triangles as edge numbers, three per triangle, ended by -1.
extern const int32_t kMarchingTriangleTable[256][16];
