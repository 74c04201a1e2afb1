/*
 * TArrayQue is a growable ring buffer of TQueueItem values with Head, Tail, Count, Capacity and a
 * CapacityLimit. The tests trace its growth steps, its relocation of wrapped contents to cell 0 on
 * resize, the way it refuses or ignores out-of-range capacities and limits, and first-in-first-out
 * order over long mixed runs. Dequeue and Peek on an empty queue return 0.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "live/intake/Queue.h"

namespace tovik {
namespace {

std::vector<TQueueItem> Drain(TArrayQue& q) {
  std::vector<TQueueItem> items;
  while (q.Count() > 0) items.push_back(q.Dequeue());
  return items;
}

void Fill(TArrayQue& q, TQueueItem from, TQueueItem to) {
  for (TQueueItem i = from; i <= to; ++i) q.Enqueue(i);
}

void Skip(TArrayQue& q, int n) {
  for (int i = 0; i < n; ++i) q.Dequeue();
}

std::vector<TQueueItem> Range(TQueueItem from, TQueueItem to) {
  std::vector<TQueueItem> v;
  for (TQueueItem i = from; i <= to; ++i) v.push_back(i);
  return v;
}

// A new queue has 50 cells and a limit of 134217727; reading it when empty yields 0 and leaves the
// count at 0.
TEST(ArrayQue, NewQueueIsEmptyWithFiftyCells) {
  TArrayQue q;
  EXPECT_EQ(q.Capacity(), 50);
  EXPECT_EQ(q.Count(), 0);
  EXPECT_EQ(q.CapacityLimit(), 134217727);
  EXPECT_EQ(q.Dequeue(), 0u);
  EXPECT_EQ(q.Peek(), 0u);
  EXPECT_EQ(q.Count(), 0);
}

// Growth happens only when an item arrives at a full queue: 50 + 16 = 66, 66 + 16 = 82, then a
// quarter of 82, 20, gives 102.
TEST(ArrayQue, GrowsFrom50To66To82To102AndKeepsOrder) {
  TArrayQue q;
  struct Step {
    int enqueued;
    int capacity;
  };
  const Step steps[] = {{50, 50}, {51, 66}, {66, 66}, {67, 82}, {82, 82}, {83, 102}};
  int n = 0;
  for (const Step& s : steps) {
    while (n < s.enqueued) {
      ++n;
      EXPECT_EQ(q.Enqueue(n), n - 1) << "Enqueue returns the count before the call";
    }
    EXPECT_EQ(q.Capacity(), s.capacity) << "after " << n << " items";
  }
  EXPECT_EQ(q.Peek(), 1u);
  EXPECT_EQ(Drain(q), Range(1, 83));
}

TEST(ArrayQue, GrowthRuleSteps) {
  struct Case {
    int32_t from, to;
  };
  // 4 up to 8 cells, 16 up to 64, a quarter above.
  const Case cases[] = {{0, 4}, {8, 12}, {9, 25}, {64, 80}, {65, 81}, {102, 127}, {127, 158}, {246, 307}};
  for (const Case& c : cases) {
    TArrayQue q;
    q.SetCapacity(c.from);
    q.Grow();
    EXPECT_EQ(q.Capacity(), c.to) << "from " << c.from;
  }
}

// After 50 in and 20 out, Head is 20 and Tail has wrapped to 0; 20 more bring Tail to 20 and fill
// the queue. The 71st item grows it to 66 with the 51 items copied to start at cell 0.
TEST(ArrayQue, GrowthAfterWrapAroundKeepsOrderAndMovesHeadToZero) {
  TArrayQue q;
  Fill(q, 1, 50);
  Skip(q, 20);
  Fill(q, 51, 70);  // wraps: full with Head = Tail = 20
  ASSERT_EQ(q.Capacity(), 50);
  ASSERT_EQ(q.Head(), 20);
  ASSERT_EQ(q.Tail(), 20);
  q.Enqueue(71);
  EXPECT_EQ(q.Capacity(), 66);
  EXPECT_EQ(q.Head(), 0);
  EXPECT_EQ(q.Tail(), 51);
  EXPECT_EQ(Drain(q), Range(21, 71));
}

TEST(ArrayQue, SetCapacityRefusesOutOfRangeAndIgnoresSameValue) {
  TArrayQue q;
  Fill(q, 1, 10);
  Skip(q, 2);
  const int32_t head = q.Head(), tail = q.Tail();
  // 7 is below the Count of 8 and 134217728 above the limit, so both throw.
  EXPECT_THROW(q.SetCapacity(7), std::runtime_error);
  EXPECT_THROW(q.SetCapacity(134217728), std::runtime_error);
  q.SetCapacity(50);
  EXPECT_EQ(q.Capacity(), 50);
  EXPECT_EQ(q.Head(), head) << "same capacity: nothing moves";
  EXPECT_EQ(q.Tail(), tail);
  EXPECT_EQ(Drain(q), Range(3, 10));
}

// Unlike SetCapacity, SetCapacityLimit silently ignores a value below Count or above the maximum;
// a valid limit below the capacity shrinks the storage to it.
TEST(ArrayQue, SetCapacityLimitIgnoresOutOfRangeAndShrinks) {
  TArrayQue q;
  Fill(q, 1, 30);
  q.SetCapacityLimit(29);
  EXPECT_EQ(q.CapacityLimit(), 134217727) << "below Count";
  q.SetCapacityLimit(134217728);
  EXPECT_EQ(q.CapacityLimit(), 134217727) << "above the maximum";
  q.SetCapacityLimit(40);
  EXPECT_EQ(q.CapacityLimit(), 40);
  EXPECT_EQ(q.Capacity(), 40);
  q.SetCapacityLimit(100);
  EXPECT_EQ(q.Capacity(), 40) << "a higher limit does not grow the storage";
  EXPECT_EQ(Drain(q), Range(1, 30));
}

// At the limit Enqueue returns the count, 50, and stores nothing.
TEST(ArrayQue, FullAtLimitStoresNothing) {
  TArrayQue q;
  q.SetCapacityLimit(50);
  Fill(q, 1, 50);
  EXPECT_EQ(q.Enqueue(99), 50);
  EXPECT_EQ(q.Count(), 50);
  EXPECT_EQ(q.Capacity(), 50);
  EXPECT_EQ(Drain(q), Range(1, 50));
}

// 20 items remain from cell 30 after the skip, and 10 more wrap Tail to 10. Shrinking to exactly
// the 30 items moves them to cell 0, so Head is 0 and Tail wraps to 0; the next item grows 30 by
// 16 to 46.
TEST(ArrayQue, ShrinkingAFullWrappedQueueToCountKeepsOrder) {
  TArrayQue q;
  Fill(q, 1, 50);
  Skip(q, 30);
  Fill(q, 51, 60);  // 30 items from cell 30, wrapping to cell 10
  ASSERT_EQ(q.Head(), 30);
  ASSERT_EQ(q.Tail(), 10);
  q.SetCapacity(30);
  EXPECT_EQ(q.Capacity(), 30);
  EXPECT_EQ(q.Head(), 0);
  EXPECT_EQ(q.Tail(), 0);
  q.Enqueue(61);  // full again: grows by 16
  EXPECT_EQ(q.Capacity(), 46);
  EXPECT_EQ(Drain(q), Range(31, 61));
}

TEST(ArrayQue, LongRunOfMixedOperationsStaysFirstInFirstOut) {
  TArrayQue q;
  TQueueItem next = 1, expected = 1;
  for (int round = 0; round < 200; ++round) {
    for (int i = 0; i < round % 37 + 1; ++i) q.Enqueue(next++);
    for (int i = 0; i < round % 23 && q.Count() > 0; ++i) ASSERT_EQ(q.Dequeue(), expected++);
    // The ring invariant must hold after every round.
    ASSERT_EQ(q.Tail(), (q.Head() + q.Count()) % q.Capacity());
  }
  while (q.Count() > 0) ASSERT_EQ(q.Dequeue(), expected++);
  EXPECT_EQ(expected, next);
}

}  // namespace
}  // namespace tovik
