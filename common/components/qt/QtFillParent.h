#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace lecture {

// Keeps a component's widget filling its host's client area (inside any caption bar or frame the
// host keeps as contents margins), whatever else the host lays out: the hosts are
// panels whose other children are placed by the forms' own alignment rules, so a Qt layout on the
// host is not ours to install.
class TQtFillParent : public QObject {
 public:
  // Puts Child into Parent (when there is one), shown, and keeps it covering the parent's client area.
  TQtFillParent(QWidget* Child, QWidget* Parent);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QPointer<QWidget> FChild;
};

}  // namespace lecture
