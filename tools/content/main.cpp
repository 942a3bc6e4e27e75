// The content generator: writes the show's whole data folder.
// Usage: lockstep-content [--out DIR] [--icons DIR]: the data folder (into
// "data" when neither is given) and the desktop icons.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "tools/content/content.h"

int main(int argc, char** argv) {
    std::filesystem::path out, icons;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--icons") == 0 && i + 1 < argc) {
            icons = argv[++i];
        } else {
            std::fprintf(stderr, "usage: lockstep-content [--out DIR] [--icons DIR]\n");
            return 2;
        }
    }
    if (out.empty() && icons.empty())
        out = "data";
    try {
        if (!out.empty()) {
            std::filesystem::create_directories(out);
            content::GeneratePictures(out);
            content::GenerateMeshes(out);
            content::GenerateScenes(out);
            content::GenerateMusicAndSync(out);
        }
        if (!icons.empty())
            content::GenerateIcons(icons);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lockstep-content: %s\n", e.what());
        return 1;
    }
    return 0;
}
