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
  size_t rounded = std::bit_ceil(std::max<size_t>(size, size_t{1} << MinShift));
  return rounded > (size_t{1} << MaxShift) ? size : rounded;
}

TBytes TBufferCache::Get(size_t size) {
  size_t rounded = std::bit_ceil(std::max<size_t>(size, size_t{1} << MinShift));
  int shift = std::countr_zero(rounded);
  if (shift > MaxShift) return TBytes(new uint8_t[size], TBufferReturn{this, Uncached});
  auto cls = static_cast<uint8_t>(shift - MinShift);
  TClass& c = FClasses[cls];
  {
    std::lock_guard lock(c.Lock);
    if (!c.Free.empty()) {
      uint8_t* block = c.Free.back();
      c.Free.pop_back();
      FCachedBytes.fetch_sub(rounded, std::memory_order_relaxed);
      return TBytes(block, TBufferReturn{this, cls});
    }
  }
  return TBytes(new uint8_t[rounded], TBufferReturn{this, cls});
}

void TBufferCache::Put(uint8_t* block, uint8_t cls) noexcept {
  const size_t bytes = size_t{1} << (cls + MinShift);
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
