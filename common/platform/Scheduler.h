#pragma once
// Time for everything that runs on the UI thread: the millisecond tick count, message timers, the
// message pump and posted messages. Players and controls take an IScheduler instead of asking the
// system, so that the programs run on the Qt event loop and tests run in virtual time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lecture {

// Milliseconds since some start, wrapping at 2^32 like the system tick count; compare ticks only
// through unsigned differences.
using TTick = std::uint32_t;

// A message timer. It fires Interval ms after it was armed and then every Interval ms while it stays
// enabled. It is armed when it becomes enabled and whenever its interval changes while enabled; an
// Interval of 0 keeps it silent. Setting a property to the value it already has changes nothing.
// Handlers run on the scheduler's thread, never inside other code (only inside ProcessMessages).
class ITimer {
 public:
  virtual ~ITimer() = default;
  virtual void SetInterval(std::uint32_t ms) = 0;
  virtual std::uint32_t Interval() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
  virtual void OnTimer(std::function<void()> handler) = 0;
};

// The message queue of the UI thread: what worker threads post to and what long operations pump.
class IMessagePump {
 public:
  virtual ~IMessagePump() = default;
  // Runs what is pending now (posted messages, due timers) and returns.
  virtual void ProcessMessages() = 0;
  // Runs fn later on the pump's thread, in posting order; may be called from any thread.
  virtual void Post(std::function<void()> fn) = 0;
};

class IScheduler : public IMessagePump {
 public:
  using TExceptionHandler = std::function<void(const std::string& message)>;

  virtual TTick Now() const = 0;
  // A new timer starts disabled with the platform timer's default interval of 1000 ms. The timer
  // must not outlive the scheduler.
  virtual std::unique_ptr<ITimer> CreateTimer() = 0;
  // Blocks the thread for ms; nothing runs meanwhile unless the clock is virtual, where the time
  // passes at once and the timers due in it fire (so "pump and sleep until" loops end).
  virtual void Sleep(std::uint32_t ms) = 0;

  // An error that leaves a timer handler or a posted message ends there, as the UI framework's
  // default error handling does (programs show it in an error box); the timer keeps running.
  // Without a handler the Qt scheduler prints it and the virtual one lets it propagate to the test.
  void SetExceptionHandler(TExceptionHandler handler) { FExceptionHandler = std::move(handler); }
  // Runs an event handler under the rule above.
  void Dispatch(const std::function<void()>& fn);

 protected:
  // What happens to an error when no handler is set.
  virtual bool PropagatesUnhandled() const { return false; }

 private:
  TExceptionHandler FExceptionHandler;
};

inline constexpr std::uint32_t kDefaultTimerInterval = 1000;

}  // namespace lecture
