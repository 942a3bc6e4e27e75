// What each part carries from one frame to the next in memory: its state record
// and the blocks it allocated at load and rewrites while it runs (ray and beam
// arrays, particles, morphed meshes). A checkpoint of the show copies these
// bytes aside and back; pointers in a record stay as they are, because the
// blocks and device objects they name live from one load to the next release
// (a checkpoint is dropped when the display is rebuilt). What a record points
// to that never changes after load (meshes read from files, textures) is not
// listed.
#pragma once

#include <cstddef>
#include <vector>

#include "parts/show_parts.h"

struct CarriedBlock {
    void* data;
    size_t bytes;
};
using CarriedBlocks = std::vector<CarriedBlock>;

// Appends the part's blocks, its record first.
void AddCarriedState(ShowPartId part, CarriedBlocks* blocks);

// Each part's own list (in its file, beside its record).
namespace letters {
void AddCarriedState(CarriedBlocks* blocks);
}
namespace title {
void AddCarriedState(CarriedBlocks* blocks);
}
namespace psycho {
void AddCarriedState(CarriedBlocks* blocks);
}
namespace metaballs {
void AddCarriedState(CarriedBlocks* blocks);
}
namespace lattice {
void AddCarriedState(CarriedBlocks* blocks);
}
namespace tunnel {
void AddCarriedState(CarriedBlocks* blocks);
}
namespace tentacles {
void AddCarriedState(CarriedBlocks* blocks);
}
namespace finale {
void AddCarriedState(CarriedBlocks* blocks);
}
