#include <gtest/gtest.h>

#include "live/intake/BufferCache.h"

namespace tovik {
namespace {

TEST(BufferCache, ReusesFreedBlocksOfTheSameClassUpToTheBound) {
  TBufferCache cache(8192);
  uint8_t* first;
  {
    TBytes a = cache.Get(3000);  // 4 KiB class
    first = a.get();
    a[2999] = 1;
  }
  EXPECT_EQ(cache.CachedBytes(), 4096u);
  TBytes again = cache.Get(4096);
  EXPECT_EQ(again.get(), first) << "same class: the freed block comes back";
  EXPECT_EQ(cache.CachedBytes(), 0u);

  TBytes other = cache.Get(4097);  // 8 KiB class: a new block
  EXPECT_NE(other.get(), first);
  again.reset();
  other.reset();  // 4 + 8 KiB would pass the 8 KiB bound: this one is freed instead
  EXPECT_EQ(cache.CachedBytes(), 4096u);
}

TEST(BufferCache, EmptyAndHugeRequests) {
  TBufferCache cache(1 << 20);
  EXPECT_NE(cache.Get(0).get(), nullptr);
  {
    TBytes huge = cache.Get((size_t{64} << 20) + 1);  // beyond the largest class: never cached
    huge[0] = 1;
  }
  EXPECT_EQ(cache.CachedBytes(), 1024u) << "only the 1 KiB block of the empty request";
}

}  // namespace
}  // namespace tovik
