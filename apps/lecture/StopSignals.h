#pragma once
// SIGINT and SIGTERM as requests to stop: a program that serves or casts until it is told to stop
// ends its work cleanly (threads joined, files whole, a last status line) instead of dying.
#include <signal.h>

namespace lecture {

class TStopSignals {
 public:
  // Blocks SIGINT and SIGTERM in the calling thread, and so in every thread it starts afterwards:
  // make this before any thread. They then become readable from Fd().
  TStopSignals();
  // Restores the signal mask; a stop signal still pending is taken first.
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

  // Readable when a stop signal is pending (for an event loop's notifier).
  int Fd() const { return FFd; }
  // Takes a pending stop signal: its number, or 0 when none is pending.
  int Take();
  // Waits for a stop signal, at most seconds when seconds >= 0; returns it, or 0 at the time-out.
  int Wait(double seconds = -1);

 private:
  sigset_t FSignals, FPrevious;
  int FFd = -1;
};

}  // namespace lecture
