/*
 * Blocks fall into power-of-two classes from 1 KiB to 64 MiB. Get hands them out with a
 * TBufferReturn deleter, which sends them back through Put. Put keeps a block on its class's free
 * list while the cached total stays within FMaxCachedBytes, and frees it otherwise. Requests above
 * 64 MiB get an exact-size block marked Uncached, which is freed on return.
 */
#include "live/intake/BufferCache.h"

#include <bit>

namespace tovik {

void TBufferReturn::operator()(uint8_t* block) const noexcept {
  if (Cache && Class != TBufferCache::Uncached) {
    Cache->Put(block, Class);
  } else {
    delete[] block;
  }
}

TBufferCache::~TBufferCache() {
  for (auto& c : FClasses)
    for (uint8_t* block : c.Free) delete[] block;
}

size_t TBufferCache::BlockSize(size_t size) {
  // For example, 1500 becomes 2048, 0 becomes 1024, and 100 MiB is above the cap, so it stays 100
  // MiB.
  size_t rounded = std::bit_ceil(std::max<size_t>(size, size_t{1} << MinShift));
  return rounded > (size_t{1} << MaxShift) ? size : rounded;
}

TBytes TBufferCache::Get(size_t size) {
  TBytes block;
  Get(&size, 1, &block);
  return block;
}

void TBufferCache::Get(const size_t* sizes, size_t count, TBytes* out) {
  size_t i = 0;
  while (i < count) {
    const size_t rounded = std::bit_ceil(std::max<size_t>(sizes[i], size_t{1} << MinShift));
    // 2048 gives shift 11, which is class 1.
    const int shift = std::countr_zero(rounded);
    if (shift > MaxShift) {
      out[i] = TBytes(new uint8_t[sizes[i]], TBufferReturn{this, Uncached});
      ++i;
      continue;
    }
    // The run of requests of this class.
    size_t end = i + 1;
    // Only consecutive requests of one rounded size share a lock; sizes 1500, 1500, 3000 make two
    // runs.
    while (end < count && std::bit_ceil(std::max<size_t>(sizes[end], size_t{1} << MinShift)) == rounded)
      ++end;
    const auto cls = static_cast<uint8_t>(shift - MinShift);
    TClass& c = FClasses[cls];
    size_t taken = 0;
    {
      std::lock_guard lock(c.Lock);
      for (; i < end && !c.Free.empty(); ++i, ++taken) {
        out[i] = TBytes(c.Free.back(), TBufferReturn{this, cls});
        c.Free.pop_back();
      }
    }
    FCachedBytes.fetch_sub(taken * rounded, std::memory_order_relaxed);
    for (; i < end; ++i) out[i] = TBytes(new uint8_t[rounded], TBufferReturn{this, cls});
  }
}

void TBufferCache::Put(uint8_t* block, uint8_t cls) noexcept {
  const size_t bytes = size_t{1} << (cls + MinShift);
  // The bytes are reserved first with fetch_add, so concurrent returns cannot both pass the bound;
  // if it is exceeded or push_back throws, the reservation is undone and the block freed.
  if (FCachedBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes <= FMaxCachedBytes) {
    TClass& c = FClasses[cls];
    try {
      std::lock_guard lock(c.Lock);
      c.Free.push_back(block);
      return;
    } catch (...) {
    }
  }
  FCachedBytes.fetch_sub(bytes, std::memory_order_relaxed);
  delete[] block;
}

}  // namespace tovik
