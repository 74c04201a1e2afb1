#pragma once
// Multicast tests run only inside a private network namespace, so no datagram leaves loopback.
//
//   TEST(Multicast, Something) {
//     LECTURE_REQUIRE_PRIVATE_NETWORK();
//     ... the body runs in a copy of this test program inside `unshare -n` ...
//   }
//
// Outside, the macro runs this one test again under `unshare -n` with lo up and the route
// 224.0.0.0/4 via lo, reports the copy's result, and returns. Where namespaces are not permitted
// the test is skipped with a message.
#include <gtest/gtest.h>

#include <string>

namespace lecture::test {

bool InsidePrivateNetwork();

struct RPrivateRun {
  bool Permitted = false;  // false: namespaces unavailable, Message says why
  int ExitStatus = -1;
  std::string Message;
};

// Runs the current test (by its full name) in a private network namespace.
RPrivateRun RunCurrentTestInPrivateNetwork();

}  // namespace lecture::test

#define LECTURE_REQUIRE_PRIVATE_NETWORK()                                                   \
  do {                                                                                      \
    if (!::lecture::test::InsidePrivateNetwork()) {                                         \
      auto run = ::lecture::test::RunCurrentTestInPrivateNetwork();                         \
      if (!run.Permitted) GTEST_SKIP() << run.Message;                                      \
      EXPECT_EQ(run.ExitStatus, 0) << "the test failed inside the private network (above)"; \
      return;                                                                               \
    }                                                                                       \
  } while (0)
