/*
 * Specifies the timer and message-loop contract shared by TVirtualScheduler and TQtScheduler. The
 * virtual scheduler keeps a 32-bit millisecond clock that moves only through Advance or Sleep. It
 * fires due timers in time order and runs posted messages first, so its tests assert exact event
 * times. The Qt scheduler is checked only for order on a real event loop. Timers come from
 * CreateTimer disabled with a 1000 ms interval. They fire one interval after being armed and
 * re-arm when enabled again or given a new interval.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <string>
#include <vector>

#include "common/platform/QtScheduler.h"
#include "common/platform/VirtualScheduler.h"

namespace lecture {
namespace {

// Records "name@elapsed" for every timer event.
struct TLog {
  TVirtualScheduler& S;
  std::vector<std::string> Events;
  // Elapsed is virtual time since the scheduler started, so entries read like t@1800.
  void Add(const std::string& name) { Events.push_back(name + "@" + std::to_string(S.Elapsed())); }
};

using Events = std::vector<std::string>;

TEST(VirtualScheduler, TimerFiresIntervalAfterArmingAndPeriodically) {
  TVirtualScheduler s;
  TLog log{s, {}};
  auto t = s.CreateTimer();
  EXPECT_EQ(t->Interval(), 1000u);
  EXPECT_FALSE(t->Enabled());
  t->OnTimer([&] { log.Add("t"); });
  s.Advance(1500);
  EXPECT_TRUE(log.Events.empty()) << "a new timer is disabled";
  t->SetInterval(300);
  t->SetEnabled(true);  // armed at 1500
  s.Advance(1000);
  // First firing 300 after arming at 1500, then every 300 until the advance stops at 2500.
  EXPECT_EQ(log.Events, (Events{"t@1800", "t@2100", "t@2400"}));
}

TEST(VirtualScheduler, IntervalChangesAndEnabling) {
  // Each case arms a 100 ms timer at 0, does something at 50 and reports the events until 400.
  struct RCase {
    const char* Name;
    std::function<void(ITimer&)> At50;
    Events Expected;
  };
  // In the re-arm cases the period restarts at 50, giving 150, 250 and 350, with 450 past the end.
  // A new interval of 200 first fires at 250, and interval 0 or disabling means no events at all.
  std::vector<RCase> cases = {
      {"nothing", [](ITimer&) {}, {"t@100", "t@200", "t@300", "t@400"}},
      {"interval 0 silences", [](ITimer& t) { t.SetInterval(0); }, {}},
      {"new interval re-arms", [](ITimer& t) { t.SetInterval(200); }, {"t@250"}},
      {"same interval keeps the arming",
       [](ITimer& t) { t.SetInterval(100); },
       {"t@100", "t@200", "t@300", "t@400"}},
      {"0 then back re-arms",
       [](ITimer& t) {
         t.SetInterval(0);
         t.SetInterval(100);
       },
       {"t@150", "t@250", "t@350"}},
      {"disable then enable re-arms",
       [](ITimer& t) {
         t.SetEnabled(false);
         t.SetEnabled(true);
       },
       {"t@150", "t@250", "t@350"}},
      {"enable again changes nothing",
       [](ITimer& t) { t.SetEnabled(true); },
       {"t@100", "t@200", "t@300", "t@400"}},
      {"disabled", [](ITimer& t) { t.SetEnabled(false); }, {}},
      {"interval while disabled waits for enable",
       [](ITimer& t) {
         t.SetEnabled(false);
         t.SetInterval(30);
       },
       {}},
  };
  for (auto& c : cases) {
    TVirtualScheduler s;
    TLog log{s, {}};
    auto t = s.CreateTimer();
    t->OnTimer([&] { log.Add("t"); });
    t->SetInterval(100);
    t->SetEnabled(true);
    s.Advance(50);
    c.At50(*t);
    s.Advance(350);
    EXPECT_EQ(log.Events, c.Expected) << c.Name;
  }
}

TEST(VirtualScheduler, DueTimersFireInTimeOrderAndTiesInArmingOrder) {
  TVirtualScheduler s;
  TLog log{s, {}};
  auto a = s.CreateTimer(), b = s.CreateTimer(), c = s.CreateTimer();
  for (auto [t, name] : {std::pair{a.get(), "a"}, {b.get(), "b"}, {c.get(), "c"}}) {
    t->OnTimer([&log, t, name = std::string(name)] {
      log.Add(name);
      t->SetEnabled(false);
    });
  }
  // c is armed before a, so at their shared due time of 100 c fires first, although a was created
  // first.
  c->SetInterval(100);
  c->SetEnabled(true);
  a->SetInterval(100);
  a->SetEnabled(true);
  b->SetInterval(40);
  b->SetEnabled(true);
  s.Advance(1000);  // one walk over all three
  EXPECT_EQ(log.Events, (Events{"b@40", "c@100", "a@100"}));
}

TEST(VirtualScheduler, HandlersMayArmTimersPostAndProcessMessages) {
  TVirtualScheduler s;
  TLog log{s, {}};
  auto first = s.CreateTimer(), second = s.CreateTimer();
  second->OnTimer([&] {
    log.Add("second");
    second->SetInterval(0);
  });
  first->OnTimer([&] {
    log.Add("first");
    first->SetInterval(0);  // one-shot, as the players use it
    // second is armed from inside the handler at time 10, so it fires at 35.
    second->SetInterval(25);
    second->SetEnabled(true);
    s.Post([&] { log.Add("posted"); });
    s.ProcessMessages();  // runs the posted message at once, still at the same time
    log.Add("after");
  });
  first->SetInterval(10);
  first->SetEnabled(true);
  s.Advance(100);
  EXPECT_EQ(log.Events, (Events{"first@10", "posted@10", "after@10", "second@35"}));
}

TEST(VirtualScheduler, SleepInsideAHandlerLetsTimeAndTimersPass) {
  // The "pump messages and sleep until 100 ms have passed" loops of long operations must end in
  // virtual time too, with the timers due meanwhile fired inside them.
  TVirtualScheduler s;
  TLog log{s, {}};
  auto tick = s.CreateTimer(), slow = s.CreateTimer();
  tick->OnTimer([&] { log.Add("tick"); });
  tick->SetInterval(30);
  tick->SetEnabled(true);
  slow->OnTimer([&] {
    slow->SetEnabled(false);
    log.Add("begin");
    TTick start = s.Now();
    // The tick difference is taken unsigned, so the wait also ends correctly across the 32-bit
    // wrap.
    while (static_cast<TTick>(s.Now() - start) < 100) {
      s.ProcessMessages();
      s.Sleep(10);
    }
    log.Add("end");
  });
  slow->SetInterval(50);
  slow->SetEnabled(true);
  s.Advance(200);
  // Each Sleep advances virtual time and fires due ticks inside the handler. Ten 10 ms sleeps from
  // 50 end the loop at 150. tick@150 comes before end because the last Sleep reaches 150 first.
  EXPECT_EQ(log.Events, (Events{"tick@30", "begin@50", "tick@60", "tick@90", "tick@120", "tick@150",
                                "end@150", "tick@180"}));
  EXPECT_EQ(s.Elapsed(), 200u);
}

TEST(VirtualScheduler, PostedMessagesRunInOrderBeforeLaterTimers) {
  TVirtualScheduler s;
  TLog log{s, {}};
  auto t = s.CreateTimer();
  t->OnTimer([&] {
    log.Add("t");
    t->SetEnabled(false);
  });
  t->SetInterval(5);
  t->SetEnabled(true);
  s.Post([&] { log.Add("p1"); });
  s.Post([&] { log.Add("p2"); });
  s.Advance(10);
  // Both posts run at time 0, in posting order, before the timer due at 5.
  EXPECT_EQ(log.Events, (Events{"p1@0", "p2@0", "t@5"}));
}

TEST(VirtualScheduler, TimerFreedInItsOwnHandlerOrAfterTheScheduler) {
  auto s = std::make_unique<TVirtualScheduler>();
  int fired = 0;
  auto t = s->CreateTimer();
  t->OnTimer([&] {
    ++fired;
    // Destroying the timer inside its own handler must not disturb the scheduler's walk; it fires
    // only once.
    t.reset();
  });
  t->SetInterval(10);
  t->SetEnabled(true);
  s->Advance(100);
  EXPECT_EQ(fired, 1);
  auto orphan = s->CreateTimer();
  // The scheduler goes first; the surviving timer must stay callable without it.
  s.reset();
  orphan->SetEnabled(true);  // must not touch the freed scheduler
}

TEST(VirtualScheduler, TickCountWrapsAtTwoToThe32) {
  // Starts 256 ms before the 32-bit wrap. Firings come at 200 ms, which is 0xFFFFFFC8, and at 400
  // ms, which wraps to 0x90. Advancing 500 ms ends at 0xF4.
  TVirtualScheduler s(0xFFFFFF00u);
  TTick before = s.Now();
  std::vector<TTick> ticks;
  auto t = s.CreateTimer();
  t->OnTimer([&] { ticks.push_back(s.Now()); });
  t->SetInterval(200);
  t->SetEnabled(true);
  s.Advance(500);
  EXPECT_EQ(ticks, (std::vector<TTick>{0xFFFFFFC8u, 0x90u}));
  EXPECT_EQ(s.Now(), 0xF4u);
  EXPECT_EQ(static_cast<TTick>(s.Now() - before), 500u) << "unsigned differences stay right";
}

TEST(VirtualScheduler, ErrorsInHandlersGoToTheExceptionHandlerAndTimersKeepRunning) {
  TVirtualScheduler s;
  TLog log{s, {}};
  auto t = s.CreateTimer();
  t->OnTimer([&] {
    log.Add("t");
    throw std::runtime_error("reload failed");
  });
  t->SetInterval(100);
  t->SetEnabled(true);
  // With no exception handler the error escapes Advance, and virtual time stays at 100, where the
  // handler threw.
  EXPECT_THROW(s.Advance(150), std::runtime_error) << "a test sees errors nobody handles";
  s.SetExceptionHandler([&](const std::string& m) { log.Add(m); });
  // Posted before the next Advance, so it runs first, still at 100, and its message reaches the
  // handler.
  s.Post([] { throw std::runtime_error("posted failed"); });
  EXPECT_EQ(s.Elapsed(), 100u) << "the clock stops where the error left";
  s.Advance(200);
  EXPECT_EQ(log.Events, (Events{"t@100", "posted failed@100", "t@200", "reload failed@200", "t@300",
                                "reload failed@300"}));
}

TEST(VirtualScheduler, NextDueTellsWhenTheNextTimerFires) {
  TVirtualScheduler s;
  // -1 when nothing is armed, otherwise the milliseconds to the next due timer: 70 - 20 = 50.
  EXPECT_EQ(s.NextDue(), -1);
  auto t = s.CreateTimer();
  t->SetInterval(70);
  t->SetEnabled(true);
  s.Advance(20);
  EXPECT_EQ(s.NextDue(), 50);
}

// The Qt scheduler runs on a real event loop: only order and silence are checked, never durations.
TEST(QtScheduler, TimersPostsAndSilence) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  // Qt timers need an application object, and QCoreApplication keeps references to argc and argv,
  // so both live in locals for the whole test.
  QCoreApplication app(argc, argv);
  TQtScheduler s;
  std::vector<std::string> events;
  QEventLoop loop;
  auto slow = s.CreateTimer(), fast = s.CreateTimer(), silent = s.CreateTimer();
  silent->OnTimer([&] { events.push_back("silent"); });
  // An interval of 0 keeps this enabled timer from ever firing, so "silent" must never appear.
  silent->SetInterval(0);
  silent->SetEnabled(true);
  fast->OnTimer([&] {
    events.push_back("fast");
    fast->SetInterval(0);
    s.Post([&] { events.push_back("posted"); });
  });
  fast->SetInterval(2);
  fast->SetEnabled(true);
  slow->OnTimer([&] {
    events.push_back("slow");
    loop.quit();
  });
  slow->SetInterval(40);
  slow->SetEnabled(true);
  TTick start = s.Now();
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // a guard, not a measurement
  loop.exec();
  // fast fires at about 2 ms and posts a message that runs before slow ends the loop at about 40
  // ms.
  EXPECT_EQ(events, (std::vector<std::string>{"fast", "posted", "slow"}));
  // Only a lower bound: the real time spent must cover slow's 40 ms interval.
  EXPECT_GE(static_cast<TTick>(s.Now() - start), 40u);

  bool ran = false;
  s.Post([&] { ran = true; });
  s.ProcessMessages();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace lecture
