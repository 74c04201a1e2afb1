/*
 * Attaches a handler to one event type of a widget through a filter object that is a Qt child of
 * the widget, so it lives and is deleted with it. OnClick builds on OnEvent, reacting to a left
 * release whose point lies inside the widget.
 */
#include "common/ui/EventHook.h"

#include <QMouseEvent>

namespace lecture {

namespace {

class TEventHook : public QObject {
 public:
  TEventHook(QWidget* widget, QEvent::Type type, std::function<void(QEvent*)> handler)
      : QObject(widget), FType(type), FHandler(std::move(handler)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == FType) FHandler(event);
    return false;
  }

 private:
  QEvent::Type FType;
  std::function<void(QEvent*)> FHandler;
};

}  // namespace

void OnEvent(QWidget* widget, QEvent::Type type, std::function<void(QEvent*)> handler) {
  // The widget, as Qt parent, owns the hook; nothing is returned.
  new TEventHook(widget, type, std::move(handler));
}

void OnClick(QWidget* widget, std::function<void()> handler) {
  OnEvent(widget, QEvent::MouseButtonRelease, [widget, handler = std::move(handler)](QEvent* event) {
    auto* e = static_cast<QMouseEvent*>(event);
    if (e->button() == Qt::LeftButton && widget->rect().contains(e->position().toPoint())) handler();
  });
}

}  // namespace lecture
