#pragma once
// What a screen reader finds on a form: every control a person operates (buttons, lists, sliders,
// tabs and the like), walked through Qt's accessibility interface, with the name it would announce.
// Hidden controls count too: a layout or a tab can show them at any time.
#include <QAccessible>
#include <QCoreApplication>
#include <QString>
#include <QTranslator>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

namespace lecture::test {

struct RAccessibleControl {
  std::string Where;  // the widget's object name, and the role's number
  QString Name;
};

inline bool OperatedByPeople(QAccessible::Role role) {
  switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::PageTab:
      return true;
    default:
      return false;
  }
}

inline std::vector<RAccessibleControl> AccessibleControls(QWidget* root) {
  std::vector<RAccessibleControl> found;
  auto take = [&](QAccessibleInterface* a, const QWidget* owner) {
    if (!a || !OperatedByPeople(a->role())) return;
    found.push_back({owner->objectName().toStdString() + " (role " + std::to_string(int(a->role())) + ")",
                     a->text(QAccessible::Name)});
  };
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (!a) continue;
    take(a, w);
    // Parts drawn by the widget itself, as the tabs of a tab bar.
    for (int i = 0; i < a->childCount(); ++i)
      if (QAccessibleInterface* part = a->child(i);
          part && (!part->object() || !part->object()->isWidgetType()))
        take(part, w);
  }
  return found;
}

// What a screen reader names the widget.
inline QString NameOf(QWidget* w) {
  return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
}

inline bool HasChinese(const QString& text) {
  for (QChar c : text)
    if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
  return false;
}

// The build's translation for language ("en"), installed while the object lives.
class TBuildTranslation {
 public:
  explicit TBuildTranslation(const QString& language) {
    const char* build = std::getenv("LECTURE_BINARY_DIR");
    Loaded = build &&
             FTranslator.load(QString(build) + "/apps/lecture/translations/lecture_" + language + ".qm") &&
             QCoreApplication::installTranslator(&FTranslator);
  }
  ~TBuildTranslation() { QCoreApplication::removeTranslator(&FTranslator); }
  bool Loaded = false;

 private:
  QTranslator FTranslator;
};

}  // namespace lecture::test
