// The melodies of the piece. Each phrase fits the four chords of its
// progression (A minor, F, C, G; D minor, A minor, F, E; F, G, E minor,
// A minor), stepping through chord tones with passing notes between them.
#include "tools/content/music_melody.h"

#include <cctype>
#include <sstream>
#include <string>

namespace content::music {
namespace {

constexpr const char* kA1 =
    "E5 . E5 D5 C5 - B4 C5 | A4 - - - . . C5 D5 | E5 - G5 - E5 D5 C5 - | D5 - - - B4 - G4 -";
constexpr const char* kA2 =
    "E5 . E5 D5 C5 - D5 E5 | F5 - E5 - C5 - A4 - | G4 - C5 - E5 - G5 - | D5 - - - E5 - - -";
constexpr const char* kB1 =
    "F5 - E5 - D5 - A4 - | C5 - - B4 C5 - E5 - | A5 - G5 - F5 - C5 - | B4 - - G#4 - - E4 -";
constexpr const char* kB2 =
    "D5 - F5 - A5 - G5 F5 | E5 - - - C5 - A4 - | F5 - A5 - C6 - A5 - | G#5 - - - B5 - - -";
constexpr const char* kC1 =
    "A4 - C5 - F5 - E5 - | D5 - B4 - G4 - D5 - | E5 - - G5 - - B5 - | A5 - - - - - . .";
constexpr const char* kC2 =
    "C6 - A5 - F5 - A5 - | B5 - G5 - D5 - G5 - | G5 - E5 - B4 - E5 - | A5 - - - E5 - C5 -";
constexpr const char* kSlow =
    "A4 - - - - - - - | C5 - - - E5 - - - | F5 - - - - - - - | E5 - - - C5 - - - | "
    "E5 - - - - - - - | G5 - - - E5 - - - | D5 - - - - - - - | B4 - - - G4 - - -";

// MIDI number of a note name such as "C5" or "G#4", or -1.
int NoteNumber(const std::string& token) {
    static constexpr int kPitchClass[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (token.size() < 2 || token[0] < 'A' || token[0] > 'G')
        return -1;
    int pc = kPitchClass[token[0] - 'A'];
    size_t i = 1;
    if (token[i] == '#') {
        ++pc;
        ++i;
    }
    if (i + 1 != token.size() || !std::isdigit(static_cast<unsigned char>(token[i])))
        return -1;
    return 12 * (token[i] - '0' + 1) + pc;
}

}  // namespace

std::vector<MelodyNote> ParsePhrase(const char* text) {
    std::vector<MelodyNote> notes;
    std::istringstream in(text);
    std::string token;
    int slot = 0;
    bool holding = false;
    while (in >> token) {
        if (token == "|")
            continue;
        const int pitch = NoteNumber(token);
        if (token == "-" && holding) {
            notes.back().steps += 2;
        } else if (pitch >= 0) {
            notes.push_back({slot / 8, (slot % 8) * 2, 2, pitch});
            holding = true;
        } else {
            holding = false;
        }
        ++slot;
    }
    return notes;
}

const std::vector<MelodyNote>& PhraseNotes(Phrase phrase) {
    static const std::vector<MelodyNote> kParsed[7] = {
        ParsePhrase(kA1), ParsePhrase(kA2), ParsePhrase(kB1),  ParsePhrase(kB2),
        ParsePhrase(kC1), ParsePhrase(kC2), ParsePhrase(kSlow)};
    return kParsed[static_cast<int>(phrase)];
}

int PhraseBars(Phrase phrase) {
    return phrase == Phrase::Slow ? 8 : 4;
}

}  // namespace content::music
