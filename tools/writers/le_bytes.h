// Little-endian appending for the chunked and mesh writers (file_io.h patches
// fields in place and writes whole files): every multi-byte value is
// stored lowest byte first whatever the host, so the files are the same on every
// machine. Floats are IEEE single precision, written by their bit pattern.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace writers::le {

using Bytes = std::vector<std::uint8_t>;

void PutU16(Bytes& out, std::uint16_t value);
void PutU32(Bytes& out, std::uint32_t value);
void PutFloat(Bytes& out, float value);
// The characters followed by one zero byte.
void PutString(Bytes& out, std::string_view text);

}  // namespace writers::le
