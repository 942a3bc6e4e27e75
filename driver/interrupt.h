// Ctrl-C (SIGINT), SIGTERM and SIGHUP (the terminal closed): noted here and
// acted on between frames, so that a run closes what it has open and removes
// what it had not finished instead of dying half way through a write. A second
// Ctrl-C before the run has ended ends the program at once: the temporary
// files still open (output_file.h) are removed first.
//
// SIGXFSZ is ignored, so that a file-size limit fails the write that meets it
// (EFBIG, reported like a full disk) instead of killing the program.
#pragma once

#include <string>

// Takes the three signals for the whole process, before anything is made; the
// program's first call. The display layer is told to leave them alone.
void TakeSignalsAtStart();
// Takes the signals (when TakeSignalsAtStart did not) for a run in this
// process; a signal noted before the run is forgotten unless the signals were
// taken at the start, where it was meant for this very run.
void CatchInterrupts();
// Gives the signals back to the handlers they had before CatchInterrupts
// (nothing when they were taken at the start).
void ReleaseInterrupts();
// The signal that arrived since CatchInterrupts, or 0.
int InterruptSignal();
// "SIGINT" and the like.
const char* SignalName(int signal);

// A temporary file's name, removed by the second Ctrl-C's immediate end;
// -1 when every slot is taken (it is then only removed by the run itself).
int RemoveOnSignal(const std::string& path);
void KeepOnSignal(int slot);
// Run by the immediate end before the names are removed (async-signal-safe
// calls only): a run of several processes ends them and removes their files.
void SetEndAtOnceHook(void (*hook)());
