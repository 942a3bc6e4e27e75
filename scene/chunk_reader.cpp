#include "scene/chunk_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr long kHeaderSize = 6;  // u16 id and u32 length

const char* failureReason = nullptr;

}  // namespace

int ReadFailure(const char* reason) {
    if (failureReason == nullptr)
        failureReason = reason;
    return 1;
}

const char* ReadFailureReason() {
    return failureReason != nullptr ? failureReason : "no reason recorded";
}

void ClearReadFailure() {
    failureReason = nullptr;
}

std::uint16_t ReadU16(std::FILE* file) {
    unsigned char bytes[2] = {};
    if (std::fread(bytes, 1, 2, file) != 2)
        return 0;
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t ReadU32(std::FILE* file) {
    unsigned char bytes[4] = {};
    if (std::fread(bytes, 1, 4, file) != 4)
        return 0;
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

float ReadFloat(std::FILE* file) {
    const std::uint32_t bits = ReadU32(file);
    float value;
    static_assert(sizeof(value) == sizeof(bits));
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

int ReadString(std::FILE* file, char* buffer, std::size_t size) {
    std::size_t kept = 0;
    for (;;) {
        const int c = std::fgetc(file);
        if (c == EOF || c == 0)
            break;
        // Names longer than the buffer are cut, but the whole string is consumed so
        // that the stream stays on the chunk's layout.
        if (kept + 1 < size)
            buffer[kept++] = static_cast<char>(c);
    }
    if (size > 0)
        buffer[kept] = '\0';
    return static_cast<int>(kept);
}

int SkipChunk(std::FILE* file) {
    const std::uint32_t length = ReadU32(file);
    if (std::feof(file) || length < kHeaderSize)
        return 1;
    return std::fseek(file, static_cast<long>(length - kHeaderSize), SEEK_CUR) != 0 ? 1 : 0;
}

int BeginChunk(std::FILE* file, ChunkSpan* span) {
    const std::uint32_t length = ReadU32(file);
    if (std::feof(file) || std::ferror(file))
        return ReadFailure("the file ends inside a chunk header");
    if (length < kHeaderSize)
        return ReadFailure("a chunk length is shorter than its header");
    span->start = std::ftell(file);
    if (span->start < 0)
        return 1;
    span->end = span->start + static_cast<std::int64_t>(length - kHeaderSize);
    return 0;
}

bool MoreInChunk(std::FILE* file, const ChunkSpan& span) {
    if (std::feof(file) || std::ferror(file))
        return false;
    return std::ftell(file) < span.end;
}

int CheckSubChunk(std::FILE* file, const ChunkSpan& parent) {
    const long afterId = std::ftell(file);
    if (afterId < 0)
        return 1;
    const std::uint32_t length = ReadU32(file);
    const bool shortRead = std::feof(file) != 0;
    std::clearerr(file);
    if (std::fseek(file, afterId, SEEK_SET) != 0)
        return 1;
    if (shortRead)
        return ReadFailure("the file ends inside a chunk header");
    if (length < kHeaderSize)
        return ReadFailure("a chunk length is shorter than its header");
    const long start = afterId - 2;
    if (start > parent.end || static_cast<unsigned long>(parent.end - start) < length)
        return ReadFailure("a chunk reaches past the chunk that holds it");
    return 0;
}

long BytesLeft(std::FILE* file, const ChunkSpan& span) {
    const long position = std::ftell(file);
    if (position < 0 || position >= span.end)
        return 0;
    return static_cast<long>(
        std::min<std::int64_t>(span.end - position, std::numeric_limits<long>::max()));
}

int EndChunk(std::FILE* file, const ChunkSpan& span) {
    if (std::feof(file) || std::ferror(file))
        return ReadFailure("the file ends inside a chunk");
    const long position = std::ftell(file);
    if (position < 0 || position > span.end)
        return ReadFailure("a chunk's contents run past its length");
    if (span.end > std::numeric_limits<long>::max())
        return ReadFailure("the file ends inside a chunk");
    return std::fseek(file, static_cast<long>(span.end), SEEK_SET) != 0 ? 1 : 0;
}

int StreamSpan(std::FILE* file, ChunkSpan* span) {
    span->start = std::ftell(file);
    if (span->start < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return 1;
    span->end = std::ftell(file);
    if (span->end < span->start || std::fseek(file, span->start, SEEK_SET) != 0)
        return 1;
    return 0;
}
