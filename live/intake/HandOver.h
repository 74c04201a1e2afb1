#pragma once
// The two sides of a hand-over queue between intake threads: a critical section, a TArrayQue of
// record addresses and a semaphore counting the records.
#include <memory>
#include <mutex>

#include "common/platform/Thread.h"
#include "live/intake/IntakeTypes.h"
#include "live/intake/Queue.h"

namespace tovik {

// Queues a record under the lock; false when the queue could not grow and nothing was stored.
// The caller releases the semaphore only for a stored record, so it keeps counting exactly.
template <class TRecord>
bool PutRecord(std::mutex& lock, TArrayQue& queue, TRecord* record) {
  std::lock_guard guard(lock);
  int32_t before = queue.Count();
  queue.Enqueue(reinterpret_cast<TQueueItem>(record));
  return queue.Count() != before;
}

// Waits, without time-out, for one record; null once the thread has been asked to stop (its
// Terminate releases the same semaphore to wake this wait).
template <class TRecord>
std::unique_ptr<TRecord> TakeRecord(const lecture::TThread& thread, TSemaphore& semaphore, std::mutex& lock,
                                    TArrayQue& queue) {
  while (!thread.Terminated()) {
    semaphore.acquire();
    if (thread.Terminated()) break;
    std::lock_guard guard(lock);
    if (auto* record = reinterpret_cast<TRecord*>(queue.Dequeue())) return std::unique_ptr<TRecord>(record);
  }
  return nullptr;
}

// Releases what is left in a queue whose threads have been joined.
template <class TRecord>
void ReleaseRecords(TArrayQue& queue) {
  while (auto* record = reinterpret_cast<TRecord*>(queue.Dequeue())) delete record;
}

}  // namespace tovik
