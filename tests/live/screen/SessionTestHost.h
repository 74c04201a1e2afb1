/*
 * Lets a session run without the real form by implementing ISessionHost. Each call that would
 * change the form or the player appends a short phrase to Log, which tests search with Logged;
 * message boxes go to Messages and index rows to IndexRows. Time comes from the virtual Clock, so
 * timed steps happen only when a test advances it. WaitUntil and ResourceCount are for the
 * resource list, which real threads fill.
 */
#pragma once
// A viewer control for the session tests: virtual time, a recorded log of what the session asked
// of the form and the player, recorded message boxes, and a window that counts redraw requests.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/VirtualScheduler.h"
#include "live/screen/LiveTimeline.h"
#include "live/screen/OnDemandIndex.h"
#include "live/screen/Session.h"

namespace tovik::test {

// Reuses an application that already exists, or else creates one on the first call. argc and argv
// are static because Qt keeps references to them for the application's whole life.
inline QCoreApplication& CoreApp() {
  static int argc = 1;
  static char name[] = "test_live_screen";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app =
      QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
  return *app;
}

class TRedrawCounter : public QObject {
 public:
  int Count = 0;
  // Redraw requests are consumed here, so they are only counted and never handled further; every
  // other event goes to the base class.
  bool event(QEvent* e) override {
    if (e->type() == WM_SHOWRESOURCE) {
      ++Count;
      return true;
    }
    return QObject::event(e);
  }
};

struct RMessage {
  std::string Text, Caption;
  bool operator==(const RMessage&) const = default;
};

class TSessionTestHost : public ISessionHost {
 public:
  // Clock is declared before Timer, so it is already built when CreateTimer is called. CoreApp
  // makes sure an application exists before anything is posted to Window. The timer fires every
  // 100 ms of virtual time and runs TimerKelTimer on this host.
  TSessionTestHost() : Timer(Clock.CreateTimer()) {
    CoreApp();
    Timer->SetInterval(100);
    Timer->OnTimer([this] { TimerKelTimer(*this); });
  }

  lecture::IScheduler& Scheduler() override { return Clock; }
  lecture::ITimer& TimerKel() override { return *Timer; }
  QObject* ScreenWindowObject() override { return &Window; }
  std::string LivingBrAddress() const override { return LivingBr; }
  int32_t BroadCastType() const override { return BroadCast; }
  int32_t Mode() const override { return ModeValue; }
  int32_t PlayState() const override { return Play; }
  void SetPlayState(int32_t s) override { Play = s; }

  void SetIndexPanelVisible(bool v) override { Log.push_back(v ? "index shown" : "index hidden"); }
  void SetPositionBarsEnabled(bool e) override { Log.push_back(e ? "bars on" : "bars off"); }
  void SetPositionKnobsEnabled(bool e) override { Log.push_back(e ? "knobs on" : "knobs off"); }
  void SetPauseButtonsEnabled(bool e) override { Log.push_back(e ? "pause on" : "pause off"); }
  void SetScreenAutoFlip(bool on) override { Log.push_back(on ? "flip on" : "flip off"); }
  void NavigateWebBrowser(const std::string& url) override { Log.push_back("navigate " + url); }
  void FlashWebBrowserPanel() override { Log.push_back("flash browser"); }
  void ClearIndexList() override { Log.push_back("clear index"); }
  void ShowVideoOnly() override { Log.push_back("video only"); }
  void ShowScreenOnly() override { Log.push_back("screen only"); }
  void ResetVolumeKnobs(bool both) override { Log.push_back(both ? "volume both" : "volume"); }
  void AddIndexRows(const std::vector<RIndexRow>& rows) override {
    IndexRows.insert(IndexRows.end(), rows.begin(), rows.end());
  }
  void SelectIndexRow(std::int32_t row) override { Log.push_back("select row " + std::to_string(row)); }
  // Returns whatever the test put in PositionMs, and counts the calls so a test can check how
  // often the position was shown.
  std::uint32_t ShowPosition() override {
    ++PositionsShown;
    return PositionMs;
  }
  bool CreatePlayer() override {
    Log.push_back("create player");
    ++Players;
    return true;
  }
  void OpenMedia(const std::string& a) override { Log.push_back("open " + a); }
  void StopPlayer() override { Log.push_back("stop player"); }
  // Sets Players back to zero instead of decrementing it, so Players counts the players created
  // since the last release.
  void ReleasePlayer() override {
    Log.push_back("release player");
    Players = 0;
  }
  void SeekToStoredPosition() override { Log.push_back("seek"); }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    Messages.push_back({text, caption});
  }

  bool Logged(const std::string& what) const {
    for (const auto& l : Log)
      if (l == what) return true;
    return false;
  }
  // Delivers the redraw requests posted so far.
  int Redraws() {
    // Posted events wait in the queue until something delivers them. Filtering by type delivers
    // only the redraw requests queued for Window, so Count reflects exactly those.
    QCoreApplication::sendPostedEvents(&Window, WM_SHOWRESOURCE);
    return Window.Count;
  }

  lecture::TVirtualScheduler Clock{1000};
  std::unique_ptr<lecture::ITimer> Timer;
  TRedrawCounter Window;
  std::string LivingBr;
  int32_t BroadCast = 0;
  int32_t ModeValue = 2;
  int32_t Play = 0;
  int Players = 0;
  std::vector<RIndexRow> IndexRows;
  std::uint32_t PositionMs = 0;  // what the player reports
  int PositionsShown = 0;
  std::vector<std::string> Log;
  std::vector<RMessage> Messages;
};

// Real threads fill the list; waits for a condition with a generous bound instead of a fixed sleep.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::seconds bound = std::chrono::seconds(20)) {
  // Checks the condition before the deadline, so a condition that already holds returns true even
  // with a zero bound. It polls every 2 ms and returns false once the bound has passed.
  auto end = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline std::size_t ResourceCount() {
  // Other threads change the list, so the count is read under its lock.
  std::lock_guard lock(ResourceListLock);
  return ResourceList.Count();
}

}  // namespace tovik::test
