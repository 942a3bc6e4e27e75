// The presentation options, set by the driver before the window is created.
#include "platform/options.h"

namespace platform {
namespace {
DisplayOptions& Options() {
    static DisplayOptions options;
    return options;
}
}  // namespace

void SetDisplayOptions(const DisplayOptions& options) {
    Options() = options;
}

const DisplayOptions& GetDisplayOptions() {
    return Options();
}

}  // namespace platform
