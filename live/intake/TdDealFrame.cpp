/*
 * The thread loop takes frames through TakeRecord until stopped. For each frame it removes its
 * share from OutputBytes, calls the handler and frees the frame. Only then does it count the
 * delivery and end the Frames stage, so WaitIdle wakes after the frame's memory is released.
 */
#include "live/intake/TdDealFrame.h"

#include "live/intake/HandOver.h"

namespace tovik {

namespace {
// Because it is thread_local, only the delivery thread ever reads a nonzero value.
thread_local uint32_t Delivering = 0;
}  // namespace

uint32_t DeliveringFrameId() {
  return Delivering;
}

TTdDealFrame::TTdDealFrame(std::mutex& frameLock, TArrayQue& frameQueue, TSemaphore& frameSemaphore,
                           TIntakeGauge& gauge)
    : FFrameLock(frameLock), FFrameQueue(frameQueue), FFrameSemaphore(frameSemaphore), FGauge(gauge) {
  Start();
}

TTdDealFrame::~TTdDealFrame() {
  StopAndWait();
}

void TTdDealFrame::SetFrameHandler(TFrameHandler handler) {
  // The shared_ptr keeps a running handler alive if it is replaced mid-call; an empty handler is
  // stored as null.
  auto stored = handler ? std::make_shared<const TFrameHandler>(std::move(handler)) : nullptr;
  std::lock_guard lock(FHandlerLock);
  FOnFrame = std::move(stored);
}

void TTdDealFrame::Execute() {
  while (auto frame = TakeRecord<TFrameRecord>(*this, FFrameSemaphore, FFrameLock, FFrameQueue)) {
    FGauge.OutputBytes.fetch_sub(HeldBytes(*frame), std::memory_order_relaxed);
    Deliver(*frame);
    // The frame is freed before End, so its block is back in the cache when waiters wake.
    frame.reset();
    FGauge.Counters.FramesDelivered.fetch_add(1, std::memory_order_relaxed);
    FGauge.End(TIntakeGauge::Frames);
  }
}

void TTdDealFrame::Deliver(const TFrameRecord& frame) {
  std::shared_ptr<const TFrameHandler> handler;
  {
    std::lock_guard lock(FHandlerLock);
    handler = FOnFrame;
  }
  // With no handler the frame is dropped but still counted as delivered.
  if (!handler) return;
  Delivering = frame.FrameId;
  try {
    (*handler)(frame.Data.get(), frame.Size);
  } catch (...) {
    // A failing handler costs this frame only; the next one is delivered.
  }
  Delivering = 0;
}

}  // namespace tovik
