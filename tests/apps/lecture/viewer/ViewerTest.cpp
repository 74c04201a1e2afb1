// The transport bar, the keys and the actions behind both, over a viewer that records what it is
// asked and refuses what a real one would.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "apps/lecture/viewer/TransportBar.h"
#include "apps/lecture/viewer/ViewerActions.h"
#include "apps/lecture/viewer/ViewerKeys.h"
#include "common/com/Variant.h"
#include "tests/support/QtTestApp.h"

LECTURE_QT_TEST_APPLICATION();

namespace lecture {
namespace {

// Stands in for the real viewer. Each change request is logged in Calls as a short text, even a
// refused one. It is then applied to S, unless Refusal is set, in which case it fails with E_FAIL.
// Status reads are never logged, so a test can tell that showing the state asked nothing of the
// viewer.
class TFakeViewer final : public TRefCounted, public IViewerControl {
 public:
  // Only IUnknown and IViewerControl are answered, and both get the same IViewerControl pointer.
  // AddRef hands the caller its own reference; any other IID clears *out.
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IViewerControl) {
      *out = static_cast<IViewerControl*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  LECTURE_REFCOUNT_IMPL

  HRESULT GetStatus(RViewerStatus* status) override {
    *status = S;
    status->CurrentEntry = EntryAt(Entries, S.Position);
    return S_OK;
  }
  HRESULT GetEntries(std::vector<RViewerEntry>* entries) override {
    *entries = Entries;
    return S_OK;
  }
  HRESULT Play(RExcepInfo* e) override {
    return Do(e, "play", [&] { S.State = RViewerStatus::vsPlaying; });
  }
  HRESULT Pause(RExcepInfo* e) override {
    return Do(e, "pause", [&] { S.State = RViewerStatus::vsPaused; });
  }
  HRESULT Seek(std::int32_t ms, RExcepInfo* e) override {
    // The log keeps the position that was asked for, and S keeps it capped at Length. With Length
    // 45000, a "seek 600000" would leave Position at 45000.
    return Do(e, "seek " + std::to_string(ms), [&] { S.Position = std::min(ms, S.Length); });
  }
  HRESULT SetRate(double rate, RExcepInfo* e) override {
    // %g drops trailing zeros, so 1.0 is logged as "rate 1", 2.0 as "rate 2" and 1.25 as "rate
    // 1.25". The expected texts below depend on this.
    char text[32];
    std::snprintf(text, sizeof text, "rate %g", rate);
    return Do(e, text, [&] { S.Rate = rate; });
  }
  HRESULT SetVolume(int volume, RExcepInfo* e) override {
    return Do(e, "volume " + std::to_string(volume), [&] { S.Volume = volume; });
  }
  HRESULT SetMuted(bool muted, RExcepInfo* e) override {
    return Do(e, muted ? "mute" : "unmute", [&] { S.Muted = muted; });
  }
  HRESULT SetFullScreen(bool on, RExcepInfo* e) override {
    return Do(e, on ? "full screen" : "leave full screen", [&] { S.FullScreen = on; });
  }
  // Resume positions are not kept: both calls report S_FALSE and are not logged, so they never
  // show up in Calls.
  HRESULT GetResumePosition(std::int32_t*) override { return S_FALSE; }
  HRESULT StoreResumePosition(RExcepInfo*) override { return S_FALSE; }

  // Tests set this state directly before each step. Accepted changes write into it, so a sequence
  // of actions builds on the previous one.
  RViewerStatus S;
  std::vector<RViewerEntry> Entries;
  std::vector<std::string> Calls;
  std::string Refusal;  // when set, every change fails with it

 private:
  // The call is logged before the refusal check, so a refused action still shows what was
  // attempted. The error text is written only when the caller passed an RExcepInfo.
  template <typename F>
  HRESULT Do(RExcepInfo* e, const std::string& call, F change) {
    Calls.push_back(call);
    if (Refusal.empty()) {
      change();
      return S_OK;
    }
    if (e) e->Description = ToUtf16(Refusal);
    return E_FAIL;
  }
};

// Each test starts with an open, seekable, rate-adjustable lecture 45 s long that is playing, with
// three index entries. Actions drives the same fake through a second reference.
class ViewerTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, and Viewer comes before Actions, so Viewer.Get() is
  // valid here. Swapping the two fields would hand Actions a null pointer.
  ViewerTest() : Viewer(MakeComObject<TFakeViewer>()), Actions(TComPtr<IViewerControl>(Viewer.Get())) {
    Viewer->S.Open = Viewer->S.Seekable = Viewer->S.RateAdjustable = true;
    Viewer->S.Length = 45000;
    Viewer->S.State = RViewerStatus::vsPlaying;
    Viewer->Entries = {{0, "Opening"}, {3000, "Refraction"}, {40000, "Summary"}};
    // Refusals are collected in order, so a test can compare the whole list at the end.
    Actions.OnRefused = [this](const std::string& reason) { Refusals.push_back(reason); };
  }
  // The calls the viewer got since the last look.
  std::vector<std::string> Calls() { return std::exchange(Viewer->Calls, {}); }

  TComPtr<TFakeViewer> Viewer;
  TViewerActions Actions;
  std::vector<std::string> Refusals;
};

// StepEntry and StepRate return false and send nothing when they refuse. Each refusal reaches
// OnRefused as "what: why".
TEST_F(ViewerTest, StepsThroughTheIndexAndTheSpeedsAndSaysWhereTheyEnd) {
  const struct {
    std::int32_t Position;
    int Direction;
    const char* Call;  // nullptr: refused
  } entries[] = {
      {10000, +1, "seek 40000"}, {10000, -1, "seek 3000"},  // well into an entry: its own start
      {4000, -1, "seek 0"},                                 // near its start: the entry before
      {1000, -1, "seek 0"},                                 // the first entry has none before it
      {40000, +1, nullptr},
  };
  // From 10000, +1 goes to 40000 and -1 goes back to the entry's own start, 3000. From 4000, which
  // is only 1000 past a start, -1 skips to the entry before it. From 40000, +1 has nowhere to go.
  for (const auto& c : entries) {
    Viewer->S.Position = c.Position;
    EXPECT_EQ(Actions.StepEntry(c.Direction), c.Call != nullptr) << c.Position << " " << c.Direction;
    EXPECT_EQ(Calls(), c.Call ? std::vector<std::string>{c.Call} : std::vector<std::string>{}) << c.Position;
  }
  // Rates 1.0 and 1.1 step to the neighbouring speeds 0.75, 1, 1.25. The off-ladder 1.1 rounds up
  // to 1.25 or down to 1. At the ends, 2.0 going up and 0.5 going down are refused.
  const struct {
    double Rate;
    int Direction;
    const char* Call;
  } rates[] = {
      {1.0, +1, "rate 1.25"}, {1.0, -1, "rate 0.75"}, {1.1, +1, "rate 1.25"},
      {1.1, -1, "rate 1"},    {2.0, +1, nullptr},     {0.5, -1, nullptr},
  };
  for (const auto& c : rates) {
    Viewer->S.Rate = c.Rate;
    EXPECT_EQ(Actions.StepRate(c.Direction), c.Call != nullptr) << c.Rate << " " << c.Direction;
    EXPECT_EQ(Calls(), c.Call ? std::vector<std::string>{c.Call} : std::vector<std::string>{}) << c.Rate;
  }
  // Exactly three refusals are expected, in the order the cases ran: the last entry, then the top
  // speed, then the bottom speed.
  EXPECT_EQ(Refusals, (std::vector<std::string>{"next entry: this is the last one",
                                                "speed: 2x is the fastest", "speed: 0.5x is the slowest"}));
}

// A jump back from 2000 must ask for 0, not a negative position.
TEST_F(ViewerTest, JumpsStayInsideTheLectureAndTurningTheSoundUpBringsItBack) {
  Viewer->S.Position = 2000;
  Actions.SeekBy(-TViewerActions::JumpMs);
  // Turning up a muted 95 is expected to unmute first, then cap the volume at 100. Turning down
  // from 5 stops at 0 and does not touch mute.
  Viewer->S.Volume = 95;
  Viewer->S.Muted = true;
  Actions.ChangeVolume(TViewerActions::VolumeStep);
  Viewer->S.Volume = 5;
  Actions.ChangeVolume(-TViewerActions::VolumeStep);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"seek 0", "unmute", "volume 100", "volume 0"}));
  // A refusal carries the viewer's own reason.
  Viewer->Refusal = "a live broadcast cannot pause";
  // TogglePlay while playing asks for "pause". The fake's reason comes back prefixed with the
  // action's name.
  EXPECT_FALSE(Actions.TogglePlay());
  EXPECT_EQ(Refusals, (std::vector<std::string>{"pause: a live broadcast cannot pause"}));
}

// The bar only reads the viewer to show its state. Every change goes through Actions.
TEST_F(ViewerTest, TheBarShowsTheViewerWhatItIsBusyWithAndWhatWasRefused) {
  TTransportBar bar(Actions);
  // After each accepted action the bar re-reads the status, which is why the Play button's text
  // flips right after the click below.
  Actions.OnDone = [&] { bar.Refresh(); };
  auto text = [&](const char* name) {
    if (auto* label = bar.findChild<QLabel*>(name)) return label->text().toStdString();
    if (auto* button = bar.findChild<QToolButton*>(name)) return button->text().toStdString();
    return bar.findChild<QComboBox*>(name)->currentText().toStdString();
  };
  auto* busy = bar.findChild<QProgressBar*>("TransportBusy");
  auto* position = bar.findChild<QSlider*>("TransportPosition");

  // 3723000 ms is 3723 s, shown as 1:02:03. 65000 ms is shown as 1:05. The buttons name what a
  // click would do: "Pause" while playing, "Sound off" while not muted. The position slider counts
  // in milliseconds.
  Viewer->S.Length = 3723000;
  Viewer->S.Position = 65000;
  Viewer->S.Rate = 1.5;
  Viewer->S.Volume = 40;
  bar.Refresh();
  EXPECT_EQ(text("TransportElapsed"), "1:05");
  EXPECT_EQ(text("TransportLength"), "1:02:03");
  EXPECT_EQ(text("TransportEntry"), "Summary");
  EXPECT_EQ(text("TransportPlay"), "Pause");
  EXPECT_EQ(text("TransportMute"), "Sound off");
  EXPECT_EQ(text("TransportSpeed"), "1.5×");
  EXPECT_EQ(bar.findChild<QSlider*>("TransportVolume")->value(), 40);
  EXPECT_EQ(position->maximum(), 3723000);
  EXPECT_EQ(position->value(), 65000);
  EXPECT_TRUE(busy->isHidden());
  EXPECT_TRUE(Calls().empty()) << "showing the viewer asks nothing of it";

  // The video filling its buffer, then the program opening something: the latter is said.
  Viewer->S.Buffering = 40;
  // A buffering value of 40 is shown both as text and as a progress bar at 40.
  bar.Refresh();
  EXPECT_EQ(text("TransportStatus"), "Buffering 40 %");
  EXPECT_FALSE(busy->isHidden());
  EXPECT_EQ(busy->value(), 40);
  // SetBusy takes over the status text from buffering.
  bar.SetBusy("Opening lesson.kcw ...");
  EXPECT_EQ(text("TransportStatus"), "Opening lesson.kcw ...");
  EXPECT_EQ(busy->maximum(), 0) << "a running indicator: how long it takes is not known";
  // An empty SetBusy text together with Buffering -1 means nothing is pending, so the indicator
  // hides and the status text empties.
  bar.SetBusy("");
  Viewer->S.Buffering = -1;
  bar.Refresh();
  EXPECT_TRUE(busy->isHidden());
  EXPECT_EQ(text("TransportStatus"), "");

  // The person's clicks reach the viewer; a refusal stays in the bar for a while.
  bar.findChild<QToolButton*>("TransportPlay")->click();
  EXPECT_EQ(text("TransportPlay"), "Play");
  auto* speed = bar.findChild<QComboBox*>("TransportSpeed");
  const int twice = speed->findText("2×");
  // Qt emits activated only for a person's choice, not for setCurrentIndex, so the signal is
  // emitted by hand to reach the bar's handler.
  speed->setCurrentIndex(twice);
  emit speed->activated(twice);
  // setValue emits valueChanged, which the bar turns into a seek. 600000 lies within the length,
  // so the fake keeps it.
  position->setValue(600000);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"pause", "rate 2", "seek 600000"}));
  Viewer->Refusal = "no media is open to mute";
  // Refusals are routed into the bar's status line. The mute action's prefix is "sound".
  Actions.OnRefused = [&](const std::string& reason) { bar.ShowMessage(QString::fromStdString(reason)); };
  bar.findChild<QToolButton*>("TransportMute")->click();
  EXPECT_EQ(text("TransportStatus"), "sound: no media is open to mute");
}

// TViewerKeys is installed on the whole window. Keys typed in the list or the read-only text reach
// the viewer. Keys that an editable field uses for itself stay with that field.
TEST_F(ViewerTest, KeysReachTheViewerWhateverHasTheFocusButATextFieldTakesItsOwn) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* list = new QListWidget;
  list->addItems({"one", "two"});
  auto* edit = new QLineEdit;
  auto* note = new QPlainTextEdit;
  auto* readOnly = new QPlainTextEdit;
  readOnly->setReadOnly(true);
  for (QWidget* w : {static_cast<QWidget*>(list), static_cast<QWidget*>(edit), static_cast<QWidget*>(note),
                     static_cast<QWidget*>(readOnly)})
    layout->addWidget(w);
  window.show();
  // Qt gives focus, and so QApplication::focusWidget, only inside the active window. Without this,
  // press would have no widget to send to.
  QApplication::setActiveWindow(&window);
  TViewerKeys keys(Actions, window);
  Viewer->S.Position = 10000;
  // As a person's key: to the widget with the focus, typing its text there.
  auto press = [](QWidget* focus, int key, const QString& text = {},
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
    focus->setFocus();
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text, repeat);
    QApplication::sendEvent(QApplication::focusWidget(), &event);
  };
  // Space pauses the playing viewer. Right in the read-only text seeks 10000 to 15000, which the
  // fake applies. ] steps the speed to 1.25.
  press(list, Qt::Key_Space, " ");
  press(readOnly, Qt::Key_Right);
  press(list, Qt::Key_BracketRight, "]");
  press(list, Qt::Key_Right, {}, Qt::ControlModifier);  // the list's own
  // Space and m typed into editable fields become their text and send nothing, as the checks of
  // edit and note below confirm.
  press(edit, Qt::Key_Space, " ");
  press(edit, Qt::Key_Up);  // a line edit leaves Up to its parents, which are no viewer either
  press(note, Qt::Key_M, "m");
  press(note, Qt::Key_Home);
  press(list, Qt::Key_M, "m", Qt::NoModifier, true);  // a held key switches nothing on and off
  // A held Left still seeks, from 15000 back to 10000; only toggles ignore auto-repeat.
  press(list, Qt::Key_Left, {}, Qt::NoModifier, true);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"pause", "seek 15000", "rate 1.25", "seek 10000"}));
  EXPECT_EQ(edit->text(), " ");
  EXPECT_EQ(note->toPlainText(), "m");
  // The viewer's own full screen goes first; then the window's.
  Viewer->S.FullScreen = true;
  // F while the viewer is in full screen only leaves the viewer's full screen. The window is left
  // as it was.
  press(list, Qt::Key_F, "f");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"leave full screen"}));
  EXPECT_FALSE(window.isFullScreen());
}

}  // namespace
}  // namespace lecture
