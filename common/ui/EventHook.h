#pragma once
// Reacting to one kind of event of a widget from outside it, as the forms hook a control's
// notifications (a label's click, a picture's resize) without a class of their own. The handler sees
// the event before the widget does and never consumes it.
#include <QEvent>
#include <QWidget>
#include <functional>

namespace lecture {

// Calls handler with every event of type that reaches widget, for as long as widget lives.
void OnEvent(QWidget* widget, QEvent::Type type, std::function<void(QEvent*)> handler);

// Calls handler when widget is clicked: the left button released inside it.
void OnClick(QWidget* widget, std::function<void()> handler);

}  // namespace lecture
