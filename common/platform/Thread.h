#pragma once
// Worker-thread base for the engine: a thread that starts as soon as its object is built, can be
// asked to stop, waited for, or left to free itself when it ends.
//
// A concrete thread class is `final`, calls Start() as the last statement of its constructor (so
// Execute never runs against a half-built object) and calls StopAndWait() first thing in its
// destructor (so Execute never runs against a half-destroyed one).
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace lecture {

class TThread {
 public:
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;
  // Joins a thread that is still running. Concrete classes have already done so in their own
  // destructor; this is the last line of defence for a thread that never touched derived state.
  virtual ~TThread();

  // Asks Execute to end: sets Terminated and calls TerminatedSet so that a thread blocked in a
  // wait of its own can be woken. Safe from any thread, any number of times.
  void Terminate();
  bool Terminated() const { return FTerminated.load(std::memory_order_acquire); }
  // Blocks until Execute has returned. Not allowed on a self-freeing thread (there is nothing
  // left to wait on once it has freed itself); throws std::logic_error there and when called from
  // the thread itself.
  void WaitFor();
  bool Finished() const { return FFinished.load(std::memory_order_acquire); }
  bool FreeOnTerminate() const { return FFreeOnTerminate; }
  // An exception that escaped Execute, kept for the owner to inspect after WaitFor.
  std::exception_ptr FatalException() const;

 protected:
  // A self-freeing thread deletes itself after Execute returns; nobody may hold on to it, wait
  // for it or delete it.
  explicit TThread(bool freeOnTerminate = false) : FFreeOnTerminate(freeOnTerminate) {}
  void Start();
  void StopAndWait();
  virtual void Execute() = 0;
  // Called by Terminate after the flag is set; override to wake Execute out of its waits.
  virtual void TerminatedSet() {}

 private:
  static void Run(TThread* self);

  const bool FFreeOnTerminate;
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::mutex FJoinLock;  // guards FThread
  std::thread FThread;
  mutable std::mutex FLock;  // guards FFatal
  std::exception_ptr FFatal;
};

}  // namespace lecture
