#pragma once
// First-in, first-out queue of opaque word-sized items in a circular array that grows on demand.
// It takes no lock: every user holds its own critical section around each call.
//
// Items are addresses of records that the enqueuing side allocated and the dequeuing side
// releases, so a cell is pointer-sized. 0 stands for "empty" and is never enqueued.
#include <cstdint>
#include <vector>

namespace tovik {

using TQueueItem = std::uintptr_t;

class TQueue {
 public:
  // Upper bound for any capacity limit (0x7FFFFFF cells).
  static constexpr int32_t MaxCapacityLimit = 134217727;

  TQueue() = default;
  virtual ~TQueue() = default;
  TQueue(const TQueue&) = delete;
  TQueue& operator=(const TQueue&) = delete;

  // Resizes the storage; raises std::runtime_error (empty message) when the new capacity is below
  // Count or above CapacityLimit, and then nothing changes.
  virtual void SetCapacity(int32_t newCapacity) = 0;
  // Enlarges by 4 cells up to 8, by 16 up to 64, by a quarter above.
  virtual void Grow();
  // Returns Count as it was before the call. When the queue is full and cannot grow the item is
  // not stored (and Count does not change).
  virtual int32_t Enqueue(TQueueItem item) = 0;
  // Oldest item, or 0 when the queue is empty.
  virtual TQueueItem Dequeue() = 0;
  virtual TQueueItem Peek() = 0;

  // Ignored when below Count or above MaxCapacityLimit; a limit below the capacity shrinks the
  // storage to it.
  void SetCapacityLimit(int32_t limit);

  int32_t Count() const { return FCount; }
  int32_t Capacity() const { return FCapacity; }
  int32_t CapacityLimit() const { return FCapacityLimit; }

 protected:
  int32_t FCount = 0;
  int32_t FCapacity = 0;
  int32_t FCapacityLimit = 0;
};

class TArrayQue : public TQueue {
 public:
  TArrayQue();

  void SetCapacity(int32_t newCapacity) override;
  int32_t Enqueue(TQueueItem item) override;
  TQueueItem Dequeue() override;
  TQueueItem Peek() override;

  int32_t Head() const { return FHead; }
  int32_t Tail() const { return FTail; }

 private:
  int32_t FTail = 0;
  int32_t FHead = 0;
  std::vector<TQueueItem> FItems;
};

}  // namespace tovik
