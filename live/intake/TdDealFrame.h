#pragma once
// The delivery thread: takes completed frames from the reassembly thread's queue, one at a time,
// and calls the frame handler with each.
#include <cstdint>
#include <memory>
#include <mutex>

#include "common/platform/Thread.h"
#include "live/intake/IntakeTypes.h"
#include "live/intake/Queue.h"

namespace tovik {

// On the delivery thread during a handler call: the identifier of the frame being delivered (0
// elsewhere). A handler that follows the stream's continuity reads it without a wider signature.
uint32_t DeliveringFrameId();

class TTdDealFrame final : public lecture::TThread {
 public:
  // Shares the reassembly thread's critical section, output queue and output semaphore; starts
  // at once with no handler.
  TTdDealFrame(std::mutex& frameLock, TArrayQue& frameQueue, TSemaphore& frameSemaphore, TIntakeGauge& gauge);
  // Stops and joins the thread (after the handler call in progress, if any, has returned). Frames
  // still queued belong to the queue's owner.
  ~TTdDealFrame() override;

  // May be called at any time; a frame already being delivered keeps the handler it started with.
  void SetFrameHandler(TFrameHandler handler);

 protected:
  void Execute() override;
  void TerminatedSet() override { FFrameSemaphore.release(); }

 private:
  void Deliver(const TFrameRecord& frame);

  std::mutex& FFrameLock;
  TArrayQue& FFrameQueue;
  TSemaphore& FFrameSemaphore;
  TIntakeGauge& FGauge;

  std::mutex FHandlerLock;
  std::shared_ptr<const TFrameHandler> FOnFrame;
};

}  // namespace tovik
