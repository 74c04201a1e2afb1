/*
 * Turns SIGINT and SIGTERM into reads on a non-blocking signalfd: construction blocks both and
 * opens it, Take reads one pending signal, Wait polls first, and destruction restores the earlier
 * mask.
 */
#include "apps/lecture/StopSignals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace lecture {

TStopSignals::TStopSignals() {
  sigemptyset(&FSignals);
  sigaddset(&FSignals, SIGINT);
  sigaddset(&FSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &FSignals, &FPrevious);
  FFd = signalfd(-1, &FSignals, SFD_CLOEXEC | SFD_NONBLOCK);
  if (FFd < 0) {
    pthread_sigmask(SIG_SETMASK, &FPrevious, nullptr);
    throw std::runtime_error(std::string("cannot watch for stop signals: ") + std::strerror(errno));
  }
}

TStopSignals::~TStopSignals() {
  // Reads one pending signal, so that restoring the mask does not deliver it with its default
  // action.
  Take();
  ::close(FFd);
  pthread_sigmask(SIG_SETMASK, &FPrevious, nullptr);
}

int TStopSignals::Take() {
  signalfd_siginfo info;
  ssize_t n;
  while ((n = ::read(FFd, &info, sizeof info)) < 0 && errno == EINTR) {
  }
  return n == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
}

int TStopSignals::Wait(double seconds) {
  pollfd p{FFd, POLLIN, 0};
  // Negative waits forever; otherwise milliseconds rounded up (0.0001 s gives 1), capped to fit an
  // int.
  const int timeout = seconds < 0 ? -1 : static_cast<int>(std::min(std::ceil(seconds * 1000), 2.0e9));
  int rc;
  while ((rc = ::poll(&p, 1, timeout)) < 0 && errno == EINTR) {
  }
  return rc > 0 ? Take() : 0;
}

}  // namespace lecture
