#pragma once
// Makes a failed write real, for root as for anyone: while a TFileSizeLimit lives, no file of
// this process may grow past the given size, and a write beyond it fails with EFBIG as a full
// disk would (the signal the kernel sends for it is ignored meanwhile).
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

namespace lecture::test {

class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(std::uint64_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = FOld;
    limit.rlim_cur = bytes;
    FSet = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FOld);
    ::signal(SIGXFSZ, FOldHandler);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

  // False when the limit could not be set (the test cannot make its failure then).
  bool Set() const { return FSet; }

 private:
  struct rlimit FOld {};
  sighandler_t FOldHandler = SIG_DFL;
  bool FSet = false;
};

}  // namespace lecture::test
