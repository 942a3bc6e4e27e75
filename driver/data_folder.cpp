#include "driver/data_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "driver/show_files.h"
#include "platform/files.h"
#include "platform/open_for_reading.h"

namespace {

// Files the show reads at start, from every corner of the folder. Any one of them
// shows the folder is the show's; the files that are missing are then said one
// by one as they are loaded.
constexpr const char* kShowFiles[] = {
    kMusicPath,
    kSyncFilePath,
    "data\\gfx\\loading.jpg",
    "data\\scenes\\ov.3ds",
    "data\\scenes\\psycho.3ds",
    "data\\objects\\tor00.o3d",
    "data\\textures\\light2.jpg",
};

// Where a message about the folder says its path came from.
std::string Origin() {
    return platform::DataFolderFromEnvironment() ? " (named by $LOCKSTEP_DATA)" : "";
}

// Why the folder itself cannot be the data folder, or nothing.
std::string FolderProblem(const std::string& folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0)
        return errno == ENOENT ? "no such data folder" : std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return "not a folder; the show's data must be one";
    return {};
}

}  // namespace

bool CheckDataFolder(std::string* folder, std::string* reason) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string named = platform::DataFolder();
    fs::path absolute = fs::absolute(named, ec);
    *folder = (ec ? fs::path(named) : absolute).lexically_normal().string();
    if (std::string problem = FolderProblem(*folder); !problem.empty()) {
        *reason = problem + Origin();
        return false;
    }
    // The first cause other than a missing file tells why none could be read.
    std::string cause;
    for (const char* file : kShowFiles) {
        platform::ReadableFile opened = platform::OpenDataFileForReading(file);
        if (opened)
            return true;
        if (cause.empty() && opened.Error() != ENOENT)
            cause = opened.Reason();
    }
    *reason = cause.empty() ? "holds none of the show's files (such as muzik/turb.mp3 or "
                              "sync/sync.dat)"
                            : "cannot read the show's files in it: " + cause;
    *reason += Origin();
    return false;
}
