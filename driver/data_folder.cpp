#include "driver/data_folder.h"

#include <filesystem>

#include "driver/show_files.h"
#include "platform/files.h"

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

}  // namespace

bool CheckDataFolder(std::string* folder, std::string* reason) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string named = platform::DataFolder();
    fs::path absolute = fs::absolute(named, ec);
    *folder = (ec ? fs::path(named) : absolute).lexically_normal().string();
    if (!fs::exists(*folder, ec)) {
        *reason = "no such data folder";
        return false;
    }
    if (!fs::is_directory(*folder, ec)) {
        *reason = "not a folder; the show's data must be one";
        return false;
    }
    for (const char* file : kShowFiles)
        if (!platform::ResolveDataPath(file).empty())
            return true;
    *reason = "holds none of the show's files (such as muzik/turb.mp3 or sync/sync.dat)";
    return false;
}
