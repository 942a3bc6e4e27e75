// The data folder checked before anything starts: a folder that is not there, is
// a file, or holds none of the show's files would otherwise give a line for each
// of the show's files and a black show.
#pragma once

#include <string>

// True when the data folder in use holds at least one of the show's files;
// otherwise false with the reason, which names the folder's resolved path.
bool CheckDataFolder(std::string* folder, std::string* reason);
