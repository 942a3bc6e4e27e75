// A recording rendered by several processes at once (--jobs N): the range cut
// into pieces (record_pieces.h), each rendered by a process of this program
// from its own later start (the way there runs as a run from 0 does, so its
// frames are a single recording's), then joined without encoding the video
// again, the sound encoded once for the whole range (join.h).
//
// The run checks and takes what a single recording would (FILE.part, the
// preset against the name, the music) before any piece starts. The pieces are
// written into a folder of its own beside FILE, made fresh with a name no one
// else has, and removed on every way out. A signal ends every piece and leaves
// nothing; a piece that fails ends the others, and its own lines are shown.
// One progress line counts the frames of all pieces, with the time left of
// the piece furthest from its end.
#pragma once

#include <cstdint>
#include <string>

#include "driver/run_options.h"

// Processes the recording options ask for is rendered by: 1 keeps it in this
// process. Without --jobs, as many as make sense for the processors this
// process may use and for the range (a piece of at least kDefaultPieceSeconds,
// since each must first reach its start).
uint32_t RecordJobs(const RunOptions& options);
inline constexpr uint32_t kDefaultPieceSeconds = 10;
inline constexpr uint32_t kMostDefaultJobs = 8;

// The whole run with RecordJobs(options) > 1; its exit status, as a single
// recording's. dataFolder is --data's, for the pieces.
int RunRecordJobs(const RunOptions& options, const std::string& dataFolder);
