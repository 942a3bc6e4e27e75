// The eight timed show parts, each a module of global state with four operations:
//
//   LoadPart     once per display set-up (in the order of LoadShowParts)
//   UpdatePart   each frame whose timeline window holds the clock
//   RenderPart   right after the same part's UpdatePart; draws a complete frame
//                between its own BeginScene and EndScene
//   ReleasePart  once per display release; must be safe before LoadPart and when
//                run twice
//
// Every operation returns a status that no caller examines.
#pragma once

#include "parts/frame_info.h"
#include "platform/d3d7.h"

#define LOCKSTEP_SHOW_PART_OPERATIONS                           \
    int LoadPart(IDirect3DDevice7* device);                     \
    int UpdatePart(IDirect3DDevice7* device, FrameInfo* frame); \
    int RenderPart(IDirect3DDevice7* device);                   \
    int ReleasePart(IDirect3DDevice7* device);

// Timeline row 1, [0, 31) s: letters and light lattice.
namespace letters {
LOCKSTEP_SHOW_PART_OPERATIONS
}
// Row 2, [31, 46) s: title scene.
namespace title {
LOCKSTEP_SHOW_PART_OPERATIONS
}
// Row 3, [46, 100) s: psycho scene.
namespace psycho {
LOCKSTEP_SHOW_PART_OPERATIONS
}
// Row 4, [100, 134) s: metaballs and mirrors.
namespace metaballs {
LOCKSTEP_SHOW_PART_OPERATIONS
}
// Row 5, [134, 171) s: box lattice; its closing wipe writes stencil value 1.
namespace lattice {
LOCKSTEP_SHOW_PART_OPERATIONS
}
// Row 6, [168, 210) s: tunnel flight, drawn where the stencil holds 1 while row 5
// still runs.
namespace tunnel {
LOCKSTEP_SHOW_PART_OPERATIONS
}
// Row 7, [210, 245) s: tentacles; its growing disc writes stencil value 5.
namespace tentacles {
LOCKSTEP_SHOW_PART_OPERATIONS
}
// Row 8, [241, 290) s: cube frame finale, drawn inside the disc while row 7 runs.
namespace finale {
LOCKSTEP_SHOW_PART_OPERATIONS
}

#undef LOCKSTEP_SHOW_PART_OPERATIONS

// The parts as a table, so that the timeline and the load and release orders
// name them by index.
enum ShowPartId { kLetters, kTitle, kPsycho, kMetaballs, kLattice, kTunnel, kTentacles, kFinale };
// The last id plus one: the length every table of the parts has.
inline constexpr int kShowPartCount = kFinale + 1;

struct ShowPartOps {
    const char* name;
    int (*load)(IDirect3DDevice7* device);
    int (*update)(IDirect3DDevice7* device, FrameInfo* frame);
    int (*render)(IDirect3DDevice7* device);
    int (*release)(IDirect3DDevice7* device);
};

// Indexed by ShowPartId. Holds the operations above; a test may put recording
// operations in their place and must put the originals back.
// Unsized here, so that the definition takes its length from its rows and its
// static_assert sees a row left out.
extern ShowPartOps gShowParts[];

// Every part's LoadPart, and every part's ReleasePart, each in the show's own
// order; what the display set-up and release run through the hook the driver
// installs (SetShowParts in display/display.h).
void LoadShowParts(IDirect3DDevice7* device);
void ReleaseShowParts(IDirect3DDevice7* device);
