// The music and its sync file come from one score: the synthesiser plays it,
// and the sync events are picked from the hits it places, so every visual
// accent lands on an audible one.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/content/content.h"
#include "tools/content/music_encode.h"
#include "tools/content/music_score.h"
#include "tools/content/music_synth.h"
#include "tools/content/sync_events.h"
#include "tools/writers/file_io.h"

namespace content {
namespace {

std::vector<uint8_t> SynthesiseMp3(const music::Score& score) {
    music::Mix mix(static_cast<size_t>(music::kMusicSeconds * music::kSampleRate));
    for (const music::Note& note : score.notes) {
        if (note.voice == music::Voice::Kick)
            mix.kickTimes.push_back(note.start);
    }
    for (const music::Note& note : score.notes)
        music::RenderNote(note, mix);
    music::ApplyReverb(mix);
    music::ApplyMaster(mix);
    return music::EncodeMp3(mix.left, mix.right);
}

}  // namespace

void GenerateMusicAndSync(const std::filesystem::path& dataDir) {
    const music::Score score = music::ComposeScore();
    std::filesystem::create_directories(dataDir / "muzik");
    writers::WriteFileBytes(dataDir / "muzik" / "turb.mp3", SynthesiseMp3(score));

    const std::vector<music::SyncEvent> events = music::ChooseSyncEvents(score);
    const std::string text = music::FormatSyncFile(events);
    std::filesystem::create_directories(dataDir / "sync");
    writers::WriteFileBytes(dataDir / "sync" / "sync.dat",
                            std::vector<uint8_t>(text.begin(), text.end()));
    std::printf("content: music (%.0f s) and sync (%zu events)\n", music::kMusicSeconds,
                events.size());
}

}  // namespace content
