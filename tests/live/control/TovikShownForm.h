#pragma once
// The viewer's form on its own, shown on the display and running in virtual time, for what a person does
// with the mouse: lecture::MouseMove, MouseClick and MouseDrag (the pointer comes over a widget
// first) and the hover check that follows the pointer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <memory>

#include "common/platform/VirtualScheduler.h"
#include "common/ui/UserInput.h"
#include "live/control/TovikImpl.h"

namespace tovik::test {

using lecture::MouseClick;
using lecture::MouseDrag;
using lecture::MouseMove;

class TovikShownFormTest : public ::testing::Test {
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

  // The cursor leaves for a point of the form over none of its buttons.
  void MouseAway() { QCursor::setPos(Form->mapToGlobal(QPoint(400, 300))); }
  // The left button let go at local in w, whoever got the press.
  void Release(QWidget* w, QPoint local) {
    QMouseEvent e(QEvent::MouseButtonRelease, local, w->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  // Lets the 20 ms hover check run.
  void Tick(uint32_t ms = 20) { Clock.Advance(ms); }

  lecture::TVirtualScheduler Clock;
  std::unique_ptr<TTovik> Form;
};

}  // namespace tovik::test
