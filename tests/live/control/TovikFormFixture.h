#pragma once
// The viewer's form on its own, shown offscreen and running in virtual time, with the mouse moved
// and clicked the way a person does it: the cursor goes to the point and the widget under it gets
// the events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <memory>

#include "common/platform/VirtualScheduler.h"
#include "live/control/TovikImpl.h"

namespace tovik::test {

class TovikFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = std::make_unique<TTovik>(Clock);
    Form->move(0, 0);
    Form->show();
  }
  void TearDown() override {
    Form.reset();
    QCursor::setPos(-1000, -1000);
  }

  template <typename T = QWidget>
  T* Child(const char* name) {
    T* w = Form->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // Moves the cursor to at in w (its middle by default) and tells w.
  void MouseMove(QWidget* w, std::optional<QPoint> at = {}, Qt::MouseButtons held = Qt::NoButton) {
    QPoint local = at.value_or(w->rect().center());
    QPoint global = w->mapToGlobal(local);
    QCursor::setPos(global);
    QMouseEvent e(QEvent::MouseMove, local, global, Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  // The cursor leaves for a point of the form over none of its buttons.
  void MouseAway() { QCursor::setPos(Form->mapToGlobal(QPoint(400, 300))); }
  void Press(QWidget* w, QPoint local) {
    QMouseEvent e(QEvent::MouseButtonPress, local, w->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  void Release(QWidget* w, QPoint local) {
    QMouseEvent e(QEvent::MouseButtonRelease, local, w->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  // A click as a person makes it: the mouse comes over the control first.
  void Click(QWidget* w) {
    MouseMove(w);
    Press(w, w->rect().center());
    Release(w, w->rect().center());
  }
  // Lets the 20 ms hover check run.
  void Tick(uint32_t ms = 20) { Clock.Advance(ms); }

  lecture::TVirtualScheduler Clock;
  std::unique_ptr<TTovik> Form;
};

}  // namespace tovik::test
