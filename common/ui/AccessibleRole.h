#pragma once
// What a screen reader is told about the forms' picture controls: a plain widget that draws a
// picture and acts on a click reads as nothing useful, so the forms say which role it plays (a
// button, a slider's knob) and give it a name. A button's press action clicks its centre, as a
// person would.
#include <QAccessible>
#include <QString>

class QWidget;

namespace lecture {

// Makes widget read as role under the accessible name name.
void SetAccessibleRole(QWidget* widget, QAccessible::Role role, const QString& name);

}  // namespace lecture
