// Seed corpora for the reader fuzzers, made by the project's writers at start-up:
// when the corpus folder named on the command line is empty, each seed becomes one
// file in it. Also small helpers that read every decoded element, so that a
// decoder's array is checked by the sanitizers end to end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tools/writers/file_io.h"
#include "tools/writers/picture.h"

namespace fuzz {

using Seed = std::vector<uint8_t>;

// The fuzzers cap pictures at 1 Mi pixels, so that a header claiming a huge picture
// costs little time; the readers' own cap is the readers' tests' business.
constexpr int64_t kFuzzMaxPixels = int64_t{1} << 20;

// The first argument that is not a flag: libFuzzer's corpus folder.
inline std::filesystem::path CorpusFolder(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            return argv[i];
    return {};
}

inline void WriteSeeds(int argc, char** argv, const std::vector<Seed>& seeds) {
    const std::filesystem::path folder = CorpusFolder(argc, argv);
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error) ||
        !std::filesystem::is_empty(folder, error))
        return;
    for (size_t i = 0; i < seeds.size(); ++i)
        writers::WriteFileBytes(folder / ("seed-" + std::to_string(i)), seeds[i]);
}

// Every pixel differs and every channel is used.
inline writers::Picture SeedPicture(int width, int height) {
    writers::Picture p = writers::MakePicture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels[y * width + x] = writers::PackArgb(x * 40, 255 - x * 30, y * 60, x * y * 9);
    return p;
}

inline std::vector<uint32_t> SeedPalette(int entries) {
    std::vector<uint32_t> palette(entries);
    for (int i = 0; i < entries; ++i)
        palette[i] = writers::PackArgb(i, 255 - i, i * 3, i * 7);
    return palette;
}

inline std::vector<uint8_t> SeedIndices(int width, int height, int entries) {
    std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint8_t>((i * 7 + 1) % entries);
    return indices;
}

inline void TouchPixels(const uint32_t* pixels, int32_t width, int32_t height) {
    if (pixels == nullptr)
        return;
    volatile uint32_t sum = 0;
    for (int64_t i = 0; i < int64_t{width} * height; ++i)
        sum = sum + pixels[i];
}

inline void TouchValues(const uint8_t* values, int32_t width, int32_t height) {
    if (values == nullptr)
        return;
    volatile uint32_t sum = 0;
    for (int64_t i = 0; i < int64_t{width} * height; ++i)
        sum = sum + values[i];
}

}  // namespace fuzz
