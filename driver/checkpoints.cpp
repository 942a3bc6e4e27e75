#include "driver/checkpoints.h"

#include <algorithm>
#include <cstring>

#include "driver/timeline.h"
#include "math/random.h"

namespace {

bool Begun(const TimelineRow& row, uint32_t ms) {
    return row.startMs <= ms;
}

void CopyBlocksOut(ShowCheckpoint* checkpoint) {
    size_t total = 0;
    for (const CarriedBlock& block : checkpoint->blocks)
        total += block.bytes;
    checkpoint->bytes.resize(total);
    size_t at = 0;
    for (const CarriedBlock& block : checkpoint->blocks) {
        std::memcpy(checkpoint->bytes.data() + at, block.data, block.bytes);
        at += block.bytes;
    }
}

// Puts back the blocks of one part.
void CopyPartBack(const ShowCheckpoint& checkpoint, ShowPartId part) {
    CarriedBlocks wanted;
    AddCarriedState(part, &wanted);
    size_t at = 0;
    for (const CarriedBlock& block : checkpoint.blocks) {
        for (const CarriedBlock& want : wanted)
            if (want.data == block.data && want.bytes == block.bytes)
                std::memcpy(block.data, checkpoint.bytes.data() + at, block.bytes);
        at += block.bytes;
    }
}

}  // namespace

bool ShowCheckpoints::Due(uint32_t timeMs, uint32_t drawnFromMs) const {
    if (timeMs % everyMs_ != 0)
        return false;
    for (const auto& kept : kept_)
        if (kept->timeMs == timeMs)
            return drawnFromMs < kept->drawnFromMs;
    return true;
}

size_t ShowCheckpoints::CheckpointBytes(const ShowCheckpoint& checkpoint) {
    return checkpoint.bytes.size() + checkpoint.device.Bytes();
}

bool ShowCheckpoints::Take(uint32_t timeMs, uint32_t drawnFromMs, const ShowPosition& show) {
    auto checkpoint = std::make_unique<ShowCheckpoint>();
    checkpoint->timeMs = timeMs;
    checkpoint->random = StandardRandomState();
    checkpoint->frame = *show.frame;
    for (SyncEvent* event = show.syncList; event != nullptr; event = event->next)
        checkpoint->syncPending.push_back(event->pending);
    // The first holds every part as it was loaded; later ones only the parts
    // still running or to come back to.
    const bool first = kept_.empty();
    for (const TimelineRow& row : kTimeline) {
        bool holds = first || (Begun(row, timeMs) && timeMs < row.endMs);
        checkpoint->holds[row.part] = holds;
        if (holds)
            AddCarriedState(row.part, &checkpoint->blocks);
    }
    CopyBlocksOut(checkpoint.get());
    // Pictures not drawn as a run from 0 draws them are never put back: a seek
    // from such a checkpoint draws from the display's own (the first's).
    if ((first || drawnFromMs != kNotDrawn) && checkpoint->device.Take(show.device))
        checkpoint->drawnFromMs = drawnFromMs;
    // One kept for the same time whose pictures were drawn over a shorter
    // span (or not at all) gives way.
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (!first && (*it)->timeMs == timeMs && checkpoint->drawnFromMs < (*it)->drawnFromMs) {
            bytes_ -= CheckpointBytes(**it);
            kept_.erase(it);
            break;
        }
    size_t bytes = CheckpointBytes(*checkpoint);
    while (bytes_ + bytes > kBudgetBytes && kept_.size() > 1)
        Thin();
    mostEveryMs_ = std::max(mostEveryMs_, everyMs_);
    if (bytes_ + bytes > kBudgetBytes || timeMs % everyMs_ != 0)
        return false;
    checkpoint->bytes.shrink_to_fit();
    bytes_ += bytes;
    peakBytes_ = std::max(peakBytes_, bytes_);
    auto at = std::upper_bound(kept_.begin(), kept_.end(), timeMs,
                               [](uint32_t ms, const auto& kept) { return ms < kept->timeMs; });
    kept_.insert(at, std::move(checkpoint));
    return true;
}

const ShowCheckpoint* ShowCheckpoints::Before(uint32_t targetMs, uint32_t drawFromMs) const {
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
        const ShowCheckpoint& kept = **it;
        if (kept.timeMs > targetMs)
            continue;
        // Pictures older than drawFromMs are never seen again; later ones
        // must be those of a run from 0.
        if (kept.timeMs <= drawFromMs || (kept.drawnFromMs <= drawFromMs && kept.device.Valid()))
            return &kept;
    }
    return nullptr;
}

void ShowCheckpoints::Restore(const ShowCheckpoint& checkpoint, bool withPictures,
                              const ShowPosition& show) {
    const ShowCheckpoint& first = *kept_.front();
    for (const TimelineRow& row : kTimeline) {
        if (checkpoint.holds[row.part])
            CopyPartBack(checkpoint, row.part);
        else if (!Begun(row, checkpoint.timeMs))
            CopyPartBack(first, row.part);  // not begun: as loaded
        // A part that has ended never runs again on the way.
    }
    ResetStandardRandom(checkpoint.random);
    *show.frame = checkpoint.frame;
    size_t i = 0;
    for (SyncEvent* event = show.syncList; event != nullptr; event = event->next, ++i)
        event->pending = i < checkpoint.syncPending.size() ? checkpoint.syncPending[i] : 1;
    // Without its own pictures the show is drawn again from a time whose
    // pictures a run from 0 has never drawn into: those the display had when
    // it was set up (stencil values and trails included), as the first
    // checkpoint keeps them.
    (withPictures ? checkpoint : first).device.Restore(show.device);
}

void ShowCheckpoints::Thin() {
    everyMs_ *= 2;
    std::vector<std::unique_ptr<ShowCheckpoint>> kept;
    bytes_ = 0;
    for (size_t i = 0; i < kept_.size(); ++i)
        if (i == 0 || kept_[i]->timeMs % everyMs_ == 0) {
            bytes_ += CheckpointBytes(*kept_[i]);
            kept.push_back(std::move(kept_[i]));
        }
    kept_ = std::move(kept);
}

void ShowCheckpoints::Clear() {
    kept_.clear();
    bytes_ = 0;
    everyMs_ = kEveryMs;
}
