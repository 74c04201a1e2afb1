#include "common/platform/Thread.h"

#include <stdexcept>

namespace lecture {

TThread::~TThread() {
  if (FFreeOnTerminate) return;  // only ever destroyed by its own thread, after Execute
  StopAndWait();
}

void TThread::Start() {
  if (FStarted.exchange(true)) throw std::logic_error("thread already started");
  if (FFreeOnTerminate) {
    // From the moment the thread runs it may free this object: touch nothing after launching it.
    std::thread(&TThread::Run, this).detach();
    return;
  }
  std::lock_guard lock(FJoinLock);
  FThread = std::thread(&TThread::Run, this);
}

void TThread::Run(TThread* self) {
  try {
    self->Execute();
  } catch (...) {
    std::lock_guard lock(self->FLock);
    self->FFatal = std::current_exception();
  }
  if (self->FFreeOnTerminate) {
    delete self;
    return;
  }
  self->FFinished.store(true, std::memory_order_release);
}

void TThread::Terminate() {
  FTerminated.store(true, std::memory_order_release);
  TerminatedSet();
}

void TThread::WaitFor() {
  if (FFreeOnTerminate) throw std::logic_error("cannot wait for a self-freeing thread");
  // A second caller waits here until the first has joined, so both return only once the
  // thread has ended for good.
  std::lock_guard lock(FJoinLock);
  if (FThread.get_id() == std::this_thread::get_id())
    throw std::logic_error("a thread cannot wait for itself");
  if (FThread.joinable()) FThread.join();
}

void TThread::StopAndWait() {
  Terminate();
  WaitFor();
}

std::exception_ptr TThread::FatalException() const {
  std::lock_guard lock(FLock);
  return FFatal;
}

}  // namespace lecture
