// The .o3d meshes of the objects folder, built in the renderer's space
// (left-handed, y up): front faces have (b - a) x (c - a) pointing at the viewer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3dtypes.h"

namespace content {

struct O3dMesh {
    std::vector<D3DVERTEX> vertices;
    std::vector<std::uint16_t> indices;
};

// Block letters of one word in the x-y plane, every rectangle a cell of one grid.
O3dMesh BuildLetters();
// Ring profile n (0 to 4) of 48 vertices in the x = 0 plane.
O3dMesh BuildProfile(int n);
// A faceted ball of radius 5: flat normals, separate vertices per facet.
O3dMesh BuildDiscoBall();
// One of two deformations (0 or 1) of the same sphere, equal vertex order.
O3dMesh BuildBlob(int variant);

}  // namespace content
