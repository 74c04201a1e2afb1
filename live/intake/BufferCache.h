#pragma once
// Recycles the byte blocks of payloads and frames. A fresh block costs a page fault per 4 KiB on
// first touch, and the allocator hands large freed blocks back to the system at once, so a
// stream of 60 KB datagrams and megabyte frames would fault on every byte it copies. Blocks come
// in power-of-two sizes and wait here for reuse, up to a bound.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tovik {

class TBufferCache;

// Deleter of a cached block: gives it back to its cache (or frees it when it is not cached).
struct TBufferReturn {
  TBufferCache* Cache = nullptr;
  uint8_t Class = 0;
  void operator()(uint8_t* block) const noexcept;
};

// A block of at least the requested size; the cache it came from must outlive it.
using TBytes = std::unique_ptr<uint8_t[], TBufferReturn>;

class TBufferCache {
 public:
  explicit TBufferCache(size_t maxCachedBytes) : FMaxCachedBytes(maxCachedBytes) {}
  ~TBufferCache();
  TBufferCache(const TBufferCache&) = delete;
  TBufferCache& operator=(const TBufferCache&) = delete;

  // Never null, even for size 0; throws std::bad_alloc.
  TBytes Get(size_t size);
  // A block for each of sizes[0 .. count), into out: blocks of one class come under one lock
  // however many there are, as the datagrams of a socket read mostly share a size. Throws
  // std::bad_alloc, leaving the blocks not yet given null.
  void Get(const size_t* sizes, size_t count, TBytes* out);
  // The bytes a block for size really takes, which is what the intake's bounds count.
  static size_t BlockSize(size_t size);

  size_t CachedBytes() const { return FCachedBytes.load(std::memory_order_relaxed); }

 private:
  friend struct TBufferReturn;
  static constexpr int MinShift = 10;  // 1 KiB
  static constexpr int MaxShift = 26;  // 64 MiB, the largest frame
  static constexpr uint8_t Uncached = 0xFF;

  void Put(uint8_t* block, uint8_t cls) noexcept;

  struct TClass {
    std::mutex Lock;
    std::vector<uint8_t*> Free;
  };
  const size_t FMaxCachedBytes;
  std::atomic<size_t> FCachedBytes{0};
  std::array<TClass, MaxShift - MinShift + 1> FClasses;
};

}  // namespace tovik
