// The presentation options, set by the driver before the window is created.
#include "platform/options.h"

#include <SDL.h>

namespace platform {
namespace {
DisplayOptions& Options() {
    static DisplayOptions options;
    return options;
}
DrawingSize& Drawing() {
    static DrawingSize size;
    return size;
}
}  // namespace

DrawingSize CurrentDrawingSize() {
    return Drawing();
}

void NoteDrawingSize(const DrawingSize& size) {
    Drawing() = size;
}

void SetDisplayOptions(const DisplayOptions& options) {
    Options() = options;
}

const DisplayOptions& GetDisplayOptions() {
    return Options();
}

void LeaveSignalsAlone() {
    // SDL would otherwise turn SIGINT and SIGTERM into a request to close the
    // window, which a run cannot tell from the viewer's Escape.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

}  // namespace platform
