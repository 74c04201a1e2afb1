/*
 * Gives a widget a screen-reader role by storing the role as an int in a dynamic property and
 * installing an accessibility factory that builds an interface for any widget carrying that
 * property. SetAccessibleRole writes the property and the accessible name. When Qt asks for a
 * widget's accessible interface, RoleFactory reads the property back and wraps the widget in
 * TRoleAccess. For the button role, TRoleAccess adds a press action that sends a left click to the
 * widget's centre.
 */
#include "common/ui/AccessibleRole.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace lecture {
namespace {

constexpr const char* RoleProperty = "AccessibleRole";

class TRoleAccess : public QAccessibleWidget {
 public:
  TRoleAccess(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    // Only the button role gets the press action, listed ahead of the actions the base interface
    // already offers.
    if (role() == QAccessible::Button) names.prepend(pressAction());
    return names;
  }

  void doAction(const QString& action) override {
    // Any other action, or press on a widget whose role is not button, goes to the base interface.
    if (action != pressAction() || role() != QAccessible::Button) return QAccessibleWidget::doAction(action);
    QWidget* w = widget();
    // A disabled or hidden widget does nothing, as a real click would not reach it.
    if (!w->isEnabled() || !w->isVisible()) return;
    const QPointF centre = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(centre);
    QMouseEvent down(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    // The release reports no buttons still held, as a real release does; both events are at the
    // same centre point.
    QMouseEvent up(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QApplication::sendEvent(w, &up);
  }
};

QAccessibleInterface* RoleFactory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  const QVariant role = widget->property(RoleProperty);
  // A widget without the property gets no interface from this factory.
  if (!role.isValid()) return nullptr;
  return new TRoleAccess(widget, static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void SetAccessibleRole(QWidget* widget, QAccessible::Role role, const QString& name) {
  // Each library that links this unit installs the factory once; the libraries stay loaded.
  static const bool installed = (QAccessible::installFactory(RoleFactory), true);
  (void)installed;
  widget->setProperty(RoleProperty, static_cast<int>(role));
  widget->setAccessibleName(name);
}

}  // namespace lecture
