#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <stdexcept>
#include <thread>

#include "common/platform/Thread.h"

namespace lecture {
namespace {

// Blocks in a wait of its own until asked to stop; Terminate wakes it.
class TWaitingThread final : public TThread {
 public:
  std::binary_semaphore Running{0};
  std::binary_semaphore Wake{0};
  std::thread::id Id;

  TWaitingThread() { Start(); }
  ~TWaitingThread() override { StopAndWait(); }

 protected:
  void Execute() override {
    Id = std::this_thread::get_id();
    Running.release();
    while (!Terminated()) Wake.acquire();
  }
  void TerminatedSet() override { Wake.release(); }
};

TEST(Thread, StartsAtOnceAndEndsWhenAskedToStop) {
  TWaitingThread t;
  t.Running.acquire();
  EXPECT_FALSE(t.Terminated());
  EXPECT_FALSE(t.Finished());
  t.Terminate();
  EXPECT_TRUE(t.Terminated());
  t.WaitFor();
  EXPECT_TRUE(t.Finished());
  EXPECT_NE(t.Id, std::this_thread::get_id());
  EXPECT_EQ(t.FatalException(), nullptr);
  t.WaitFor();  // a second wait returns at once
}

TEST(Thread, DestroyingARunningThreadStopsAndJoinsIt) {
  auto t = std::make_unique<TWaitingThread>();
  t->Running.acquire();
  t.reset();  // would hang or touch freed memory if the wait were not woken and joined
  SUCCEED();
}

TEST(Thread, SeveralWaitersAllReturnAfterTheEnd) {
  TWaitingThread t;
  t.Running.acquire();
  std::thread a([&] { t.WaitFor(); }), b([&] { t.WaitFor(); });
  t.Terminate();
  a.join();
  b.join();
  EXPECT_TRUE(t.Finished());
}

class TFailingThread final : public TThread {
 public:
  TFailingThread() { Start(); }
  ~TFailingThread() override { StopAndWait(); }

 protected:
  void Execute() override { throw std::runtime_error("execute failed"); }
};

TEST(Thread, ExceptionFromExecuteIsKept) {
  TFailingThread t;
  t.WaitFor();
  ASSERT_NE(t.FatalException(), nullptr);
  EXPECT_THROW(std::rethrow_exception(t.FatalException()), std::runtime_error);
}

// Reports its own destruction, which must happen once, on its own thread, after Execute.
class TSelfFreeingThread final : public TThread {
 public:
  TSelfFreeingThread(std::binary_semaphore& go, std::binary_semaphore& freed, std::thread::id& freedOn,
                     bool& executed)
      : TThread(true), FGo(go), FFreed(freed), FFreedOn(freedOn), FExecuted(executed) {
    Start();
  }
  ~TSelfFreeingThread() override {
    FFreedOn = std::this_thread::get_id();
    FFreed.release();
  }

 protected:
  void Execute() override {
    FGo.acquire();
    FExecuted = true;
  }

 private:
  std::binary_semaphore& FGo;
  std::binary_semaphore& FFreed;
  std::thread::id& FFreedOn;
  bool& FExecuted;
};

TEST(Thread, SelfFreeingThreadDeletesItselfAfterExecute) {
  std::binary_semaphore go{0}, freed{0};
  std::thread::id freedOn;
  bool executed = false;
  auto* t = new TSelfFreeingThread(go, freed, freedOn, executed);
  EXPECT_TRUE(t->FreeOnTerminate());
  EXPECT_THROW(t->WaitFor(), std::logic_error) << "nothing to wait on once it has freed itself";
  go.release();
  freed.acquire();
  EXPECT_TRUE(executed);
  EXPECT_NE(freedOn, std::this_thread::get_id());
}

// Ends as soon as it sees the stop request and frees itself, while the call that asked it to stop
// lingers in TerminatedSet (as a preempted stop flow would) and then still uses the object.
class TQuickToEndThread final : public TThread {
 public:
  TQuickToEndThread(std::binary_semaphore& freed, bool& freedInsideTerminate)
      : TThread(true), FFreed(freed), FFreedInsideTerminate(freedInsideTerminate) {
    Start();
  }
  ~TQuickToEndThread() override {
    FFreedInsideTerminate = FInsideTerminate.load();
    FFreed.release();
  }

 protected:
  void Execute() override {
    while (!Terminated()) FWake.acquire();
  }
  void TerminatedSet() override {
    FInsideTerminate = true;
    FWake.release();
    // Room for the thread to end and free itself; it must wait for this call instead.
    if (FFreed.try_acquire_for(std::chrono::milliseconds(100))) FFreed.release();
    FInsideTerminate = false;
  }

 private:
  std::binary_semaphore& FFreed;
  bool& FFreedInsideTerminate;
  std::binary_semaphore FWake{0};
  std::atomic<bool> FInsideTerminate{false};
};

TEST(Thread, SelfFreeingThreadOutlivesTheTerminateCallThatEndsIt) {
  std::binary_semaphore freed{0};
  bool freedInsideTerminate = false;
  auto* t = new TQuickToEndThread(freed, freedInsideTerminate);
  t->Terminate();
  freed.acquire();
  EXPECT_FALSE(freedInsideTerminate);
}

}  // namespace
}  // namespace lecture
