// Show parts that record their calls, put in place of the real ones for the tests
// where the order of loads, releases, updates and renders is the behaviour. The
// loading screen records itself too.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "parts/show_parts.h"

struct PartCall {
    std::string what;  // "load", "update", "render", "release", "loading screen"
    std::string part;  // the part's name, empty for the loading screen
    float partTime = 0;
    int32_t syncFlags[kSyncFlagCount] = {};
    bool hadDevice = false;
};

inline std::vector<PartCall>& PartCalls() {
    static std::vector<PartCall> calls;
    return calls;
}

// Run by UpdatePart of the part with this index, if set.
inline void (*&PartUpdateHook())(int part, FrameInfo* frame) {
    static void (*hook)(int, FrameInfo*) = nullptr;
    return hook;
}

namespace recording_parts {

inline const char* const kNames[] = {"letters", "title",  "psycho",    "metaballs",
                                     "lattice", "tunnel", "tentacles", "finale"};
static_assert(std::size(kNames) == kShowPartCount, "one name per part");

template <int I>
int Load(IDirect3DDevice7* device) {
    PartCalls().push_back({"load", kNames[I], 0, {}, device != nullptr});
    return 0;
}
template <int I>
int Update(IDirect3DDevice7* device, FrameInfo* frame) {
    PartCall call{"update", kNames[I], frame->PartTime, {}, device != nullptr};
    for (int i = 0; i < kSyncFlagCount; ++i)
        call.syncFlags[i] = frame->SyncFlags[i];
    PartCalls().push_back(call);
    if (PartUpdateHook())
        PartUpdateHook()(I, frame);
    return 0;
}
template <int I>
int Render(IDirect3DDevice7* device) {
    PartCalls().push_back({"render", kNames[I], 0, {}, device != nullptr});
    return 0;
}
template <int I>
int Release(IDirect3DDevice7* device) {
    PartCalls().push_back({"release", kNames[I], 0, {}, device != nullptr});
    return 0;
}
inline void LoadingScreen(IDirect3DDevice7* device, IDirectDrawSurface7* primary) {
    (void)primary;
    PartCalls().push_back({"loading screen", "", 0, {}, device != nullptr});
}

template <int... I>
void Install(std::integer_sequence<int, I...>) {
    ((gShowParts[I] = ShowPartOps{kNames[I], Load<I>, Update<I>, Render<I>, Release<I>}), ...);
}

}  // namespace recording_parts

// Puts recording parts and loading screen in place for its lifetime.
class RecordingParts {
  public:
    RecordingParts() {
        for (int i = 0; i < kShowPartCount; ++i)
            saved_[i] = gShowParts[i];
        recording_parts::Install(std::make_integer_sequence<int, kShowPartCount>{});
        SetLoadingScreen(recording_parts::LoadingScreen);
        PartCalls().clear();
        PartUpdateHook() = nullptr;
    }
    ~RecordingParts() {
        for (int i = 0; i < kShowPartCount; ++i)
            gShowParts[i] = saved_[i];
        SetLoadingScreen(nullptr);
        PartUpdateHook() = nullptr;
    }
    RecordingParts(const RecordingParts&) = delete;
    RecordingParts& operator=(const RecordingParts&) = delete;

    // "what part" strings of the calls whose kind is in whats (all when empty).
    static std::vector<std::string> Sequence(const std::vector<std::string>& whats = {}) {
        std::vector<std::string> out;
        for (const PartCall& c : PartCalls()) {
            bool wanted = whats.empty();
            for (const std::string& w : whats)
                wanted = wanted || c.what == w;
            if (wanted)
                out.push_back(c.part.empty() ? c.what : c.what + " " + c.part);
        }
        return out;
    }

  private:
    ShowPartOps saved_[kShowPartCount];
};

// Runs a test in a folder of its own, so that log.txt of parallel tests do not
// meet; goes back on destruction.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        previous_ = std::filesystem::current_path().string();
        std::string pattern = (std::filesystem::temp_directory_path() / "lockstep_XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
        std::filesystem::current_path(path_);
    }
    ~TemporaryFolder() {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return path_; }
    // The folder the test started in (the build folder under CTest).
    const std::string& previous() const { return previous_; }

  private:
    std::string path_;
    std::string previous_;
};
