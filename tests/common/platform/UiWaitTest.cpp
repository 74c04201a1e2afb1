#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

#include "common/platform/UiWait.h"
#include "common/platform/VirtualScheduler.h"
#include "tests/support/TestHttpServer.h"

namespace lecture {
namespace {

// The answer to a request waits until the UI thread has run a message posted before the fetch:
// the fetch can only finish if the waiting thread keeps processing its messages.
TEST(UiWaitTest, TheWaitingThreadKeepsProcessingItsMessages) {
  test::TTestHttpServer server;
  std::mutex lock;
  std::condition_variable changed;
  bool messageRan = false;
  server.SetHandler([&](const test::RHttpRequest&) -> std::optional<test::RHttpAnswer> {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return messageRan; });
    return test::RHttpAnswer{200, "config"};
  });
  TVirtualScheduler ui;
  auto timer = ui.CreateTimer();
  int ticks = 0;
  timer->SetInterval(100);
  timer->OnTimer([&] { ++ticks; });
  timer->SetEnabled(true);
  ui.Post([&] {
    std::lock_guard guard(lock);
    messageRan = true;
    changed.notify_all();
  });
  EXPECT_EQ(HttpGetWhileProcessingMessages(ui, server.Url("/LivingBr.xml")), "config");
  EXPECT_TRUE(messageRan);
  EXPECT_EQ(ticks, 0) << "no virtual time passes while waiting";
}

TEST(UiWaitTest, ErrorsOfTheWorkAndOfTheMessagesReachTheCaller) {
  test::TTestHttpServer server;
  server.SetAnswer("/gone", test::RHttpAnswer{404, "no"});
  TVirtualScheduler ui;
  try {
    HttpGetWhileProcessingMessages(ui, server.Url("/gone"));
    ADD_FAILURE() << "a 404 was taken for a body";
  } catch (const EHttpError& e) {
    EXPECT_EQ(e.Status(), 404);
  }
  // A handler's error waits for the work, which still uses the caller's frame, and then goes on.
  bool workDone = false;
  ui.Post([] { throw std::runtime_error("handler failed"); });
  EXPECT_THROW(RunWhileProcessingMessages(ui, [&] { workDone = true; }), std::runtime_error);
  EXPECT_TRUE(workDone);
}

// A fetch from a server that accepts and never answers ends as soon as the program abandons
// fetches (a timed run that is over), not after its time-outs.
TEST(UiWaitTest, AbandoningFetchesEndsAWaitOnASilentServer) {
  test::TTestHttpServer server;
  server.SetAnswer("/silent", test::RHttpAnswer{200, "late"}.WithDelay(600000));
  TVirtualScheduler ui;
  // Abandoned once the request is with the server, so that a transfer in progress has to end.
  std::function<void()> abandonWhenAsked = [&] {
    if (server.RequestCount("/silent") > 0)
      AbandonFetches();
    else
      ui.Post(abandonWhenAsked);
  };
  ui.Post(abandonWhenAsked);
  std::string error;
  try {
    HttpGetWhileProcessingMessages(ui, server.Url("/silent"));
  } catch (const EHttpError& e) {
    error = e.what();
  }
  EXPECT_NE(error.find("abandoned"), std::string::npos) << error;
  // Later fetches fail at once, until fetching resumes.
  EXPECT_THROW(HttpGet(server.Url("/silent")), EHttpError);
  ResumeFetches();
  server.SetBody("/silent", "now");
  EXPECT_EQ(HttpGet(server.Url("/silent")), "now");
}

}  // namespace
}  // namespace lecture
