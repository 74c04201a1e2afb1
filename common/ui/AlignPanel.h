#pragma once
// Side alignment of child widgets, as the forms of both viewers were laid out: each parent takes
// its aligned children top ones first, then bottom, left, right, and the client one last in the
// space that remains. Among children of one side the one standing nearer that edge goes first
// (so a splitter placed beside a column stays between the column and the rest); children at the
// same place go in child order. Hidden children take no space. Children without alignment
// keep the geometry they are given. The layout arithmetic of the forms (splitters, maximising,
// floating windows) assumes exactly this, which is why Qt's box layouts are not used.
//
// A layout pass runs whenever the parent is resized, an aligned child is shown, hidden or resized
// from outside, or an alignment changes; a child whose size the pass changes is laid out at once
// (so the whole tree is placed even while it is not shown). After a widget's own pass its
// constrained-resize handler runs.
#include <QColor>
#include <QWidget>
#include <functional>

namespace lecture {

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// Gives child an alignment inside its parent (which must be set) and lays the parent out: the
// child joins its side after the children already aligned there. With now false nothing moves
// until the next pass: a form that gives every child its designed geometry and alignment first and
// then lays itself out once lets the designed positions decide the order.
void SetAlign(QWidget* child, TAlign align, bool now = true);
TAlign GetAlign(const QWidget* child);

// Lays out parent's aligned children now; does nothing for a parent without any.
void Realign(QWidget* parent);

// Runs handler after every layout pass of widget (and once now when it has aligned children).
void SetConstrainedResize(QWidget* widget, std::function<void()> handler);

// The plain panel of the forms: a widget that fills itself with its colour.
class TPanel : public QWidget {
 public:
  explicit TPanel(QWidget* parent, const QString& name = {});
  void SetColor(const QColor& color);
  QColor Color() const;
  // Clears the own colour: the panel shows its parent's.
  void SetParentColor();
};

}  // namespace lecture
