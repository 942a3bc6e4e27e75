// Writes every picture and alpha map of the show into the data folder.
#include <cstdio>
#include <filesystem>

#include "tools/content/content.h"
#include "tools/content/picture_catalog.h"
#include "tools/writers/file_io.h"

namespace content {

PictureList AllPictures() {
    PictureList all;
    for (PictureList (*family)() : {LetteringPictures, GlowPictures, MaskPictures, FramePictures,
                                    SurfacePictures, SphereMapPictures, PlatePictures}) {
        PictureList list = family();
        for (PictureFile& file : list)
            all.push_back(std::move(file));
    }
    return all;
}

void GeneratePictures(const std::filesystem::path& dataDir) {
    const PictureList all = AllPictures();
    for (const PictureFile& file : all) {
        const std::filesystem::path path = dataDir / file.path;
        std::filesystem::create_directories(path.parent_path());
        writers::WriteFileBytes(path, file.encode());
    }
    std::printf("content: pictures (%zu files)\n", all.size());
}

}  // namespace content
