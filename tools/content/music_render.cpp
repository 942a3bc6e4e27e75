// Sends each note to the renderer of its voice.
#include "tools/content/music_synth.h"

namespace content::music {

void RenderNote(const Note& note, Mix& mix) {
    switch (note.voice) {
        case Voice::Kick:
        case Voice::Snare:
        case Voice::Clap:
        case Voice::ClosedHat:
        case Voice::OpenHat:
        case Voice::Crash:
        case Voice::Tom:
        case Voice::Riser:
            RenderDrum(note, mix);
            break;
        default:
            RenderTonal(note, mix);
            break;
    }
}

}  // namespace content::music
