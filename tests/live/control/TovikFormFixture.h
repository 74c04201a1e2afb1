#pragma once
// The viewer's form on its own, in virtual time, with fake players and pages: for the transport,
// the players' events and the index list. Every test starts from a stopped module.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>

#include "common/platform/VirtualScheduler.h"
#include "live/control/TovikImpl.h"
#include "tests/support/FakeComponentFactory.h"

namespace tovik::test {

class TovikFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Factory = std::make_shared<lecture::TFakeComponentFactory>();
    lecture::SetComponentFactory(Factory);
    SessionState = ssStopped;
    ActivePlayer.clear();
    PlayerKind = 0;
    StopRequestedByHost = 0;
    MediaAddress.clear();
    ScreenAddress.clear();
    Form = std::make_unique<TTovik>(Clock);
  }
  void TearDown() override {
    Form.reset();
    lecture::SetComponentFactory(nullptr);
    SessionState = ssStopped;
    ActivePlayer.clear();
    PlayerKind = 0;
    StopRequestedByHost = 0;
  }

  // A player of the kind, opened as a session opens it.
  void OpenPlayer(int kind, double duration = 100) {
    PlayerKind = kind;
    ASSERT_TRUE(Form->CreatePlayer());
    ActivePlayer = "Media";
    Form->OpenMedia("lesson.mkv");
    if (kind == 0)
      Player64()->Duration = duration;
    else
      Wmp()->Duration = duration;
  }
  lecture::TFakeMediaPlayer64* Player64() { return Factory->MediaPlayers64().back(); }
  lecture::TFakeMediaPlayer* Wmp() { return Factory->MediaPlayers().back(); }

  // A mouse event on widget w at x in the coordinates of strip.
  static void Mouse(QWidget* w, QWidget* strip, QEvent::Type type, int x, Qt::MouseButton button,
                    Qt::MouseButtons held) {
    QPointF at = w->mapFrom(strip, QPoint(x, 0));
    QMouseEvent e(type, at, at, button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }
  static void Drag(QWidget* knob, QWidget* strip, int x) {
    Mouse(knob, strip, QEvent::MouseMove, x, Qt::NoButton, Qt::LeftButton);
  }
  static void Release(QWidget* w, QWidget* strip, int x, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(w, strip, QEvent::MouseButtonRelease, x, button, Qt::NoButton);
  }
  static void Click(TTwoStatusImage* button) {
    QPointF at(1, 1);
    QMouseEvent e(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &e);
  }
  QString Status() const { return Form->LabelStatus->text(); }

  lecture::TVirtualScheduler Clock;
  std::shared_ptr<lecture::TFakeComponentFactory> Factory;
  std::unique_ptr<TTovik> Form;
};

}  // namespace tovik::test
