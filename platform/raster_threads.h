// How many threads llvmpipe rasterises with. Left to itself it takes the
// processors it finds; a user's LP_NUM_THREADS always wins.
#pragma once

namespace platform {

// The processors this process may run on (its affinity mask), at least 1.
int UsableProcessors();

// Before the GL driver first starts: when LP_NUM_THREADS is unset or empty,
// sets it to one rasteriser thread per usable processor. The main thread
// counts among them: it hands work over and then mostly waits, so a thread
// fewer leaves a processor idle for most of each frame. A value the user set
// is kept as it is. Nothing in a browser, which has no such driver.
void ChooseRasterThreads();

}  // namespace platform
