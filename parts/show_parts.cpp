#include "parts/show_parts.h"

#define LOCKSTEP_PART_ENTRY(ns)                                            \
    ShowPartOps {                                                          \
#ns, ns::LoadPart, ns::UpdatePart, ns::RenderPart, ns::ReleasePart \
    }

ShowPartOps gShowParts[kShowPartCount] = {
    LOCKSTEP_PART_ENTRY(letters),   LOCKSTEP_PART_ENTRY(title),   LOCKSTEP_PART_ENTRY(psycho),
    LOCKSTEP_PART_ENTRY(metaballs), LOCKSTEP_PART_ENTRY(lattice), LOCKSTEP_PART_ENTRY(tunnel),
    LOCKSTEP_PART_ENTRY(tentacles), LOCKSTEP_PART_ENTRY(finale),
};

namespace {

// Loading starts with the finale and the tentacles: the tentacles draw their
// random layout from the shared generator before the lattice does.
constexpr ShowPartId kLoadOrder[kShowPartCount] = {kFinale, kTentacles, kTunnel,  kLetters,
                                                   kPsycho, kTitle,     kLattice, kMetaballs};
constexpr ShowPartId kReleaseOrder[kShowPartCount] = {kTunnel,  kFinale, kLattice,   kMetaballs,
                                                      kLetters, kPsycho, kTentacles, kTitle};

}  // namespace

void LoadShowParts(IDirect3DDevice7* device) {
    for (ShowPartId part : kLoadOrder)
        gShowParts[part].load(device);
}

void ReleaseShowParts(IDirect3DDevice7* device) {
    for (ShowPartId part : kReleaseOrder)
        gShowParts[part].release(device);
}
