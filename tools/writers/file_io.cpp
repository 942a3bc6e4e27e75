#include "tools/writers/file_io.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace writers {
namespace {

void GrowTo(std::vector<uint8_t>& bytes, size_t size) {
    if (bytes.size() < size)
        bytes.resize(size, 0);
}

void CheckRange(const std::vector<uint8_t>& bytes, size_t offset, size_t length) {
    if (offset > bytes.size() || bytes.size() - offset < length)
        throw std::out_of_range("field at offset " + std::to_string(offset) + " is past the end");
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::runtime_error FileError(const char* what, const std::filesystem::path& path) {
    return std::runtime_error(std::string(what) + " " + path.string());
}

}  // namespace

void PutLe16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
    GrowTo(bytes, offset + 2);
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    GrowTo(bytes, offset + 4);
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t GetLe16(const std::vector<uint8_t>& bytes, size_t offset) {
    CheckRange(bytes, offset, 2);
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint32_t GetLe32(const std::vector<uint8_t>& bytes, size_t offset) {
    CheckRange(bytes, offset, 4);
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    File file(std::fopen(path.string().c_str(), "wb"));
    if (!file)
        throw FileError("cannot create", path);
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        throw FileError("cannot write", path);
    if (std::fclose(file.release()) != 0)
        throw FileError("cannot finish writing", path);
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    File file(std::fopen(path.string().c_str(), "rb"));
    if (!file)
        throw FileError("cannot open", path);
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    if (std::ferror(file.get()))
        throw FileError("cannot read", path);
    return bytes;
}

}  // namespace writers
