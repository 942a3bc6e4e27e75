// The libjpeg calls behind the JPEG encoder, and a decoder the tests use to read
// encoded files back. Both install an error manager that returns instead of
// ending the program (the library reports errors through longjmp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

// Compresses width x height samples of the given component count (1 or 3),
// interleaved, top row first. On success out holds the file; on failure message
// holds the library's text and false is returned.
bool CompressJpeg(const uint8_t* samples, int width, int height, int components, int quality,
                  std::vector<uint8_t>* out, std::string* message);

struct DecodedJpeg {
    int width = 0;
    int height = 0;
    int components = 0;            // as the library outputs them by default
    std::vector<uint8_t> samples;  // interleaved, top row first
};

// Decompresses a whole file from memory. On failure message holds the library's
// text and false is returned.
bool DecompressJpeg(const std::vector<uint8_t>& file, DecodedJpeg* out, std::string* message);

}  // namespace writers
