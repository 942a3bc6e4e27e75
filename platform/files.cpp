/*
 * Turns the show's file names into paths by walking them one component at a time. LookUpDataPath
 * chooses the starting folder from the name's prefix and passes each component to Append, which
 * asks the disk for its real letter case; ResolveDataPath also demands that the result exists. The
 * data folder is remembered after its first search, so setting it affects later lookups only.
 */
#include "platform/files.h"

#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace platform {
namespace {

std::string gDataFolder;
bool gFromEnvironment = false;

std::string ExecutableFolder() {
    char buffer[PATH_MAX];
    // readlink writes no terminator, so one byte is kept back for it.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    buffer[n] = '\0';
    return fs::path(buffer).parent_path().string();
}

std::string FindDataFolder() {
    const char* env = std::getenv("LOCKSTEP_DATA");
    // A variable set to nothing counts as unset, as it does in SearchDataFolder.
    gFromEnvironment = env != nullptr && *env != '\0';
    return SearchDataFolder(env ? env : "", ExecutableFolder());
}

bool StartsWithDataPrefix(const std::string& name) {
    // Something has to follow the separator: "data/a" passes, "data/" does not.
    return name.size() > 5 && strncasecmp(name.c_str(), "data", 4) == 0 &&
           (name[4] == '\\' || name[4] == '/');
}

// Appends one component, taking a case-insensitive match when the exact name is
// missing.
fs::path Append(const fs::path& folder, const std::string& component) {
    std::error_code ec;
    fs::path exact = folder / component;
    if (fs::exists(exact, ec))
        return exact;
    // A relative name starts from an empty path, which has to be listed as ".". A folder that
    // cannot be opened lists nothing, and the name stays as written.
    for (const auto& entry : fs::directory_iterator(folder.empty() ? "." : folder, ec)) {
        std::string name = entry.path().filename().string();
        if (strcasecmp(name.c_str(), component.c_str()) == 0)
            return folder / name;
    }
    return exact;
}

}  // namespace

// An empty folder makes the next DataFolder call search again.
void SetDataFolder(const std::string& folder) {
    gDataFolder = folder;
    gFromEnvironment = false;
}

bool DataFolderFromEnvironment() {
    // Called for its side effect: the search is what sets the flag.
    DataFolder();
    return gFromEnvironment;
}

bool IsDataName(const char* showPath) {
    return showPath != nullptr && StartsWithDataPrefix(showPath);
}

std::string SearchDataFolder(const std::string& environment, const std::string& executableFolder) {
    if (!environment.empty())
        return environment;
    std::error_code ec;
    const fs::path besideExe = fs::path(executableFolder) / "data";
    if (!executableFolder.empty() && fs::is_directory(besideExe, ec))
        return besideExe.string();
    if (fs::is_directory("data", ec))
        return "data";
    // From /usr/bin this gives /usr/share/lockstep/data.
    const fs::path installed =
        (fs::path(executableFolder) / ".." / "share" / "lockstep" / "data").lexically_normal();
    if (!executableFolder.empty() && fs::is_directory(installed, ec))
        return installed.string();
    return "data";
}

std::string DataFolder() {
    if (gDataFolder.empty())
        gDataFolder = FindDataFolder();
    return gDataFolder;
}

std::string LookUpDataPath(const char* showPath) {
    if (!showPath || !*showPath)
        return {};
    std::string name(showPath);
    for (char& c : name)
        if (c == '\\')
            c = '/';
    fs::path path;
    size_t start = 0;
    if (StartsWithDataPrefix(showPath)) {
        path = DataFolder();
        // Skips "data" and its separator, whose place DataFolder takes.
        start = 5;
    } else if (name[0] == '/') {
        path = "/";
        start = 1;
    }
    while (start < name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        // Doubled or trailing slashes give empty components, which are passed over.
        if (end > start)
            path = Append(path, name.substr(start, end - start));
        start = end + 1;
    }
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal().string();
}

std::string ResolveDataPath(const char* showPath) {
    std::string path = LookUpDataPath(showPath);
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec))
        return {};
    return path;
}

}  // namespace platform
