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
