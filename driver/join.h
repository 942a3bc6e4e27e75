// The pieces of a recording (record_pieces.h), rendered by other processes or
// on other machines, joined into the one file a single recording would have
// written: the video packets copied as they are, each frame at its own index,
// and the sound encoded once for the whole range, so that it has no seams.
//
// A set of pieces is taken only whole: every piece of one recording, each
// once, each with the frames its place asks for and the same encoding as the
// first. Anything else is refused with the piece that does not fit named.
#pragma once

#include <string>
#include <vector>

#include "driver/record_pieces.h"
#include "driver/recording.h"

// Every piece's tag, sorted by index; false with the piece at fault (subject;
// empty when the set as a whole is: a piece missing) and why. With expected,
// the pieces must be of that recording.
bool ReadPieceSet(const std::vector<std::string>& paths, const PieceTag* expected,
                  std::vector<std::string>* sorted, PieceTag* first, std::string* subject,
                  std::string* error);
// The settings of the recording the pieces make, written to path.
RecordSettings JoinedSettings(const PieceTag& tag, const std::string& path);
// Copies the pieces (sorted by ReadPieceSet) into a recording already started
// with the pieces' settings; false with the piece at fault and why, or when a
// signal came (error "interrupted").
bool CopyPieces(const std::vector<std::string>& sorted, Recording* recording, std::string* subject,
                std::string* error);

// lockstep --join FILE PIECE...: the exit status, with one line on stderr.
int RunJoin(const std::string& path, const std::vector<std::string>& pieces);
