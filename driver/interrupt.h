// Ctrl-C (SIGINT) or SIGTERM during a run that writes files: noted here and
// acted on between frames, so that the run closes what it has open and removes
// what it had not finished instead of dying half way through a write.
#pragma once

// Takes over SIGINT and SIGTERM (from SDL, which would only ask the window to
// close) and forgets any signal noted before.
void CatchInterrupts();
// Gives both signals back to the handlers they had before CatchInterrupts.
void ReleaseInterrupts();
// The signal that arrived since CatchInterrupts, or 0.
int InterruptSignal();
