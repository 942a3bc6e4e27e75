// Checkpoints of the whole show, taken every few seconds of show time as it
// passes on the virtual clock at the usual step, so that a seek starts from the
// nearest one before its target instead of from 0. Each holds what carries from
// frame to frame: the records and blocks of the parts that have begun and not
// yet ended (parts/carried_state.h; the first checkpoint holds every part, as
// loaded), the shared random sequence, the sync flags and which sync events
// have fired, and the device's states and pictures (platform/device_checkpoint.h).
// A checkpoint at time C is the show just before its frame at C runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "driver/sync.h"
#include "parts/carried_state.h"
#include "parts/frame_info.h"
#include "parts/show_parts.h"
#include "platform/device_checkpoint.h"

// Show time since which every frame has been drawn, or this when the last one
// was not.
inline constexpr uint32_t kNotDrawn = 0xFFFFFFFFu;

struct ShowCheckpoint {
    uint32_t timeMs = 0;
    // Every frame from this time up to the checkpoint was drawn (kNotDrawn:
    // the pictures are not those of a run from 0).
    uint32_t drawnFromMs = kNotDrawn;
    uint32_t random = 0;
    FrameInfo frame{};
    std::vector<int32_t> syncPending;
    std::array<bool, kShowPartCount> holds{};
    std::vector<CarriedBlock> blocks;
    std::vector<uint8_t> bytes;  // the blocks' contents, one after the other
    platform::DeviceCheckpoint device;
};

// The show as it stands, for a checkpoint to be taken from or put back into.
struct ShowPosition {
    IDirect3DDevice7* device;
    SyncEvent* syncList;
    FrameInfo* frame;
};

class ShowCheckpoints {
  public:
    // Show milliseconds between two checkpoints at first, and the most their
    // copies may take in all: once they would take more, every other one goes
    // and the time between them doubles.
    static constexpr uint32_t kEveryMs = 2000;
    static constexpr size_t kBudgetBytes = 150u << 20;

    // Whether one is to be taken before the frame at timeMs, every frame
    // since drawnFromMs drawn: none is kept for that time, or the one kept has
    // pictures drawn over a shorter span (or none), and is then replaced.
    bool Due(uint32_t timeMs, uint32_t drawnFromMs) const;
    // Takes one; false when it is no longer due (the budget thinned them).
    bool Take(uint32_t timeMs, uint32_t drawnFromMs, const ShowPosition& show);
    // The latest checkpoint from which targetMs is reached exactly when every
    // frame from drawFromMs on is drawn (catch_up.h), or null.
    const ShowCheckpoint* Before(uint32_t targetMs, uint32_t drawFromMs) const;
    // Puts one back; its pictures too when withPictures.
    void Restore(const ShowCheckpoint& checkpoint, bool withPictures, const ShowPosition& show);
    size_t Bytes() const { return bytes_; }
    size_t Count() const { return kept_.size(); }
    uint32_t EveryMs() const { return everyMs_; }
    // The longest time between two they came to in this run.
    uint32_t MostEveryMs() const { return mostEveryMs_; }
    // The most they took at once in this run.
    size_t PeakBytes() const { return peakBytes_; }
    // Before the display they were taken on is released.
    void Clear();

  private:
    static size_t CheckpointBytes(const ShowCheckpoint& checkpoint);
    void Thin();

    std::vector<std::unique_ptr<ShowCheckpoint>> kept_;  // by time
    size_t bytes_ = 0;
    uint32_t everyMs_ = kEveryMs;
    size_t peakBytes_ = 0;
    uint32_t mostEveryMs_ = kEveryMs;
};
