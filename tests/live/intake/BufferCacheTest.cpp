#include <gtest/gtest.h>

#include <set>
#include <vector>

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

TEST(BufferCache, ABatchOfRequestsTakesCachedBlocksOfEachClassThenFreshOnes) {
  TBufferCache cache(1 << 20);
  std::vector<uint8_t*> cached;
  {
    TBytes a = cache.Get(1500), b = cache.Get(2000);  // 2 KiB class
    cached = {a.get(), b.get()};
  }
  ASSERT_EQ(cache.CachedBytes(), 4096u);
  const size_t sizes[] = {1400, 1400, 1400, 100, (size_t{64} << 20) + 1, 1368};
  TBytes blocks[std::size(sizes)];
  cache.Get(sizes, std::size(sizes), blocks);
  for (size_t i = 0; i < std::size(sizes); ++i) {
    ASSERT_NE(blocks[i].get(), nullptr);
    blocks[i][sizes[i] - 1] = 1;  // the whole size is there
  }
  EXPECT_EQ(std::set<uint8_t*>({blocks[0].get(), blocks[1].get()}),
            std::set<uint8_t*>(cached.begin(), cached.end()))
      << "the run of 2 KiB requests takes both cached blocks";
  EXPECT_EQ(cache.CachedBytes(), 0u);
  for (TBytes& b : blocks) b.reset();
  // Back to the cache: four 2 KiB blocks and one of 1 KiB; the huge one is freed.
  EXPECT_EQ(cache.CachedBytes(), 4u * 2048 + 1024);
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
