// The show names its files as the original file system did: "data\textures\a.jpg",
// with backslashes and without regard to letter case. LookUpDataPath is the one
// place where such a name becomes a path on this file system.
//
// A name that starts with "data\" (in any case) is looked up in the data folder:
// the folder given to SetDataFolder, else $LOCKSTEP_DATA, else "data" beside the
// executable, else "data" in the working directory, else the installed
// "../share/lockstep/data" next to the executable's folder (so an install into any
// prefix finds its own data), else "data" in the working directory again, so that
// a missing file is reported where a user would look first. Any other name is used
// as it is, with backslashes turned into slashes. When a component does not exist
// with exactly its letter case, the first entry of its folder that matches it
// without regard to case is taken.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

void SetDataFolder(const std::string& folder);
// The data folder in use (resolved once, on first use, unless set).
std::string DataFolder();
// Whether the data folder in use is the one $LOCKSTEP_DATA named, so that a
// message about it can say where the path came from.
bool DataFolderFromEnvironment();
// Whether a show file name is looked up in the data folder ("data\...").
bool IsDataName(const char* showPath);
// The absolute file-system path a show file name stands for, whether or not the
// file exists (the missing components kept as written).
std::string LookUpDataPath(const char* showPath);
// The search above after SetDataFolder: environment is $LOCKSTEP_DATA's value
// (empty when unset), executableFolder the folder of the running program.
std::string SearchDataFolder(const std::string& environment, const std::string& executableFolder);
// The file-system path of a show file name; empty when no such file exists.
std::string ResolveDataPath(const char* showPath);
}  // namespace platform
