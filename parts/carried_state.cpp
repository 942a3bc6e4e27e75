#include "parts/carried_state.h"

#include <iterator>

namespace {

using AddBlocks = void (*)(CarriedBlocks*);
constexpr AddBlocks kCarried[] = {letters::AddCarriedState,   title::AddCarriedState,
                                  psycho::AddCarriedState,    metaballs::AddCarriedState,
                                  lattice::AddCarriedState,   tunnel::AddCarriedState,
                                  tentacles::AddCarriedState, finale::AddCarriedState};
static_assert(std::size(kCarried) == kShowPartCount, "one list per part");

}  // namespace

void AddCarriedState(ShowPartId part, CarriedBlocks* blocks) {
    kCarried[part](blocks);
}
