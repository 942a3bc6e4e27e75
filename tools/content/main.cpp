// The content generator: writes the show's whole data folder.
// Usage: lockstep-content --out DIR
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "tools/content/content.h"

int main(int argc, char** argv) {
    std::filesystem::path out = "data";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else {
            std::fprintf(stderr, "usage: lockstep-content --out DIR\n");
            return 2;
        }
    }
    try {
        std::filesystem::create_directories(out);
        content::GeneratePictures(out);
        content::GenerateMeshes(out);
        content::GenerateScenes(out);
        content::GenerateMusicAndSync(out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lockstep-content: %s\n", e.what());
        return 1;
    }
    return 0;
}
