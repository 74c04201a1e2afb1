#pragma once
// The mouse of a person in front of a window, for programs that drive a window without a screen
// (offscreen) the way it is used: the pointer moves to the point first, the widget under it gets
// the events, and a pressed button keeps sending them to the widget it was pressed on until it is
// released. Points are in the window's coordinates.
#include <QPoint>

class QWidget;

namespace lecture {

// The pointer moves to at without a button held.
void MouseMove(QWidget* window, QPoint at);
// A left click at at.
void MouseClick(QWidget* window, QPoint at);
// The left button pressed at from, the pointer moved in small steps to to, and released there.
void MouseDrag(QWidget* window, QPoint from, QPoint to);

}  // namespace lecture
