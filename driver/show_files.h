// The show's own files the driver opens itself, by the names the show uses (the
// platform's files.h resolves them in the data folder).
#pragma once

inline constexpr const char* kSyncFilePath = "data\\sync\\sync.dat";
inline constexpr const char* kMusicPath = "data\\muzik\\turb.mp3";
