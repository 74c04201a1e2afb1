#pragma once
// The mouse of a person, for programs that drive a window without a screen (offscreen) the way it
// is used: the pointer comes over a widget before it clicks it, and a pressed button keeps sending
// the pointer's moves to the widget it was pressed on until it is released. Points are in the
// target's coordinates, its middle when none is given.
#include <QPoint>
#include <optional>

class QWidget;

namespace lecture {

// The pointer moves over target, no button held.
void MouseMove(QWidget* target, std::optional<QPoint> at = {});
// A left click on target.
void MouseClick(QWidget* target, std::optional<QPoint> at = {});
// The left button pressed on target's middle, the pointer moved by delta in small steps and the
// button released there.
void MouseDrag(QWidget* target, QPoint delta);

}  // namespace lecture
