#pragma once
// The line that `lecture receive` and `lecture reassemble` print for each delivered frame:
// its number from 1, its size and its CRC-32 as eight hexadecimal digits.
#include <zlib.h>

#include <cstdint>
#include <cstdio>

namespace lecture {

inline void PrintFrameLine(FILE* out, uint64_t n, const uint8_t* data, int32_t size) {
  uLong crc = crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size));
  std::fprintf(out, "%llu\t%d\t%08lx\n", static_cast<unsigned long long>(n), size, crc);
  std::fflush(out);
}

}  // namespace lecture
