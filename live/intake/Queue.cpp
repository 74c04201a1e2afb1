#include "live/intake/Queue.h"

#include <algorithm>
#include <stdexcept>

namespace tovik {

void TQueue::Grow() {
  int32_t delta = FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4;
  SetCapacity(FCapacity + delta);
}

void TQueue::SetCapacityLimit(int32_t limit) {
  if (limit < FCount || limit > MaxCapacityLimit) return;
  FCapacityLimit = limit;
  if (limit < FCapacity) SetCapacity(limit);
}

TArrayQue::TArrayQue() {
  SetCapacityLimit(MaxCapacityLimit);
  SetCapacity(50);
}

void TArrayQue::SetCapacity(int32_t newCapacity) {
  if (newCapacity < FCount || newCapacity > FCapacityLimit) throw std::runtime_error("");
  if (newCapacity == FCapacity) return;
  // The held items go to the front of the new storage in first-in order. Building the new array
  // before touching the old one means an allocation failure leaves the queue as it was.
  std::vector<TQueueItem> items(static_cast<size_t>(newCapacity));
  if (FCount > 0) {
    int32_t firstRun = std::min(FCount, FCapacity - FHead);
    std::copy_n(FItems.begin() + FHead, firstRun, items.begin());
    std::copy_n(FItems.begin(), FCount - firstRun, items.begin() + firstRun);
  }
  FItems.swap(items);
  FHead = 0;
  FCapacity = newCapacity;
  FTail = FCount == 0 ? 0 : FCount % newCapacity;
}

int32_t TArrayQue::Enqueue(TQueueItem item) {
  int32_t result = FCount;
  if (FCount == FCapacity) {
    try {
      Grow();
    } catch (...) {
      return result;  // at the limit or out of memory: the item is not stored
    }
  }
  FItems[FTail] = item;
  FTail = (FTail + 1) % FCapacity;
  ++FCount;
  return result;
}

TQueueItem TArrayQue::Dequeue() {
  if (FCount == 0) return 0;
  TQueueItem item = FItems[FHead];
  FHead = (FHead + 1) % FCapacity;
  --FCount;
  return item;
}

TQueueItem TArrayQue::Peek() {
  return FCount == 0 ? 0 : FItems[FHead];
}

}  // namespace tovik
