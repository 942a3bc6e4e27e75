// Byte buffers: little-endian fields and whole-file writes. The encoders build
// their headers with PutLe16/PutLe32; tests use the same calls to patch a field of
// an encoded file (the field offsets are listed in bmp_writer.h and tga_writer.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace writers {

// Store value little-endian at offset; the buffer grows when it is too short.
void PutLe16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);
void PutLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
// Read a little-endian field; throws std::out_of_range past the end.
uint16_t GetLe16(const std::vector<uint8_t>& bytes, size_t offset);
uint32_t GetLe32(const std::vector<uint8_t>& bytes, size_t offset);

// Write bytes as the whole file at path (created or replaced). Throws
// std::runtime_error naming the path when the file cannot be written.
void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
// The whole file at path; throws std::runtime_error naming the path on failure.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);

}  // namespace writers
