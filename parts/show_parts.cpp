#include "parts/show_parts.h"

#include <iterator>

#define LOCKSTEP_PART_ENTRY(ns)                                            \
    ShowPartOps {                                                          \
#ns, ns::LoadPart, ns::UpdatePart, ns::RenderPart, ns::ReleasePart \
    }

ShowPartOps gShowParts[] = {
    LOCKSTEP_PART_ENTRY(letters),   LOCKSTEP_PART_ENTRY(title),   LOCKSTEP_PART_ENTRY(psycho),
    LOCKSTEP_PART_ENTRY(metaballs), LOCKSTEP_PART_ENTRY(lattice), LOCKSTEP_PART_ENTRY(tunnel),
    LOCKSTEP_PART_ENTRY(tentacles), LOCKSTEP_PART_ENTRY(finale),
};
static_assert(std::size(gShowParts) == kShowPartCount, "one entry per part");

namespace {

// Loading starts with the finale and the tentacles: the tentacles draw their
// random layout from the shared generator before the lattice does.
constexpr ShowPartId kLoadOrder[] = {kFinale, kTentacles, kTunnel,  kLetters,
                                     kPsycho, kTitle,     kLattice, kMetaballs};
constexpr ShowPartId kReleaseOrder[] = {kTunnel,  kFinale, kLattice,   kMetaballs,
                                        kLetters, kPsycho, kTentacles, kTitle};
static_assert(std::size(kLoadOrder) == kShowPartCount, "every part loads");
static_assert(std::size(kReleaseOrder) == kShowPartCount, "every part is released");

}  // namespace

void LoadShowParts(IDirect3DDevice7* device) {
    for (ShowPartId part : kLoadOrder)
        gShowParts[part].load(device);
}

void ReleaseShowParts(IDirect3DDevice7* device) {
    for (ShowPartId part : kReleaseOrder)
        gShowParts[part].release(device);
}
