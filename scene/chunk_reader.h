// Reading 3D Studio chunks from a binary stream: little-endian values, strings,
// and the framing every chunk shares (u16 id, u32 length counting the 6-byte
// header, the chunk's data and its sub-chunks).
//
// Every reader reports failure through the stream's end-of-file indicator (a short
// read sets it) or through a malformed frame; chunk readers return 0 or 1. A chunk
// never extends past its parent: a length shorter than its header or reaching past
// the parent's end fails the read instead of being followed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

std::uint16_t ReadU16(std::FILE* file);
std::uint32_t ReadU32(std::FILE* file);
float ReadFloat(std::FILE* file);
// Reads bytes up to and including a zero byte (or the end of the file) and keeps
// the first size - 1 of them, terminated, in buffer. Returns the number kept.
int ReadString(std::FILE* file, char* buffer, std::size_t size);
// With the stream right after a chunk id: reads the u32 length and seeks to the
// chunk's end. 0, or 1 when the length is shorter than the header or the seek fails.
int SkipChunk(std::FILE* file);

// Where a chunk's data lies in the stream: from start (right after the u32
// length) to end (the chunk's last byte + 1).
// 64-bit offsets: a length read from the file added to a position must not
// overflow where long is 32 bits (WebAssembly).
struct ChunkSpan {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// Reads the u32 length right after a chunk id and fills span. 1 when the read is
// short or the length is shorter than the 6-byte header.
int BeginChunk(std::FILE* file, ChunkSpan* span);
// True while the stream is inside the chunk with room for another sub-chunk id.
bool MoreInChunk(std::FILE* file, const ChunkSpan& span);
// Before reading a sub-chunk whose id was just read: 0 when the length that follows
// is at least the header and the sub-chunk ends inside parent; the stream is left
// right after the id either way.
int CheckSubChunk(std::FILE* file, const ChunkSpan& parent);
// Bytes left in the chunk from the current position (0 when past its end).
long BytesLeft(std::FILE* file, const ChunkSpan& span);
// Seeks to the chunk's end. 1 when the stream already lies past it, the seek fails
// or the end-of-file indicator is set.
int EndChunk(std::FILE* file, const ChunkSpan& span);
// The span of a whole stream: from its current position to its end.
int StreamSpan(std::FILE* file, ChunkSpan* span);

// Why a read failed, for the one log line of a failed load. ReadFailure keeps the
// first reason given since ClearReadFailure and returns 1, so that a reader can
// `return ReadFailure("...")`. The loader runs on one thread, so one record serves.
int ReadFailure(const char* reason);
const char* ReadFailureReason();  // "no reason recorded" when none was
void ClearReadFailure();
