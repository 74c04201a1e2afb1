#pragma once
// A window a panel of the form floats into: the panel leaves its home (its alignment switched off
// while it is away, so its home never lays it out) and fills this window's host area; restoring
// puts it back with its alignment and hides the window. A tool window, without a taskbar entry.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "common/ui/AlignPanel.h"

namespace kalvora {

class TFormFloating : public QWidget {
 public:
  explicit TFormFloating(Qt::WindowFlags flags = {});

  // The panel this window takes, remembered with its home parent and alignment.
  void AttachPanel(QWidget* panel);
  // Takes the panel out of its home into the host area, filling it.
  virtual void FloatPanel();
  // Only while this window is shown: the panel goes home with its alignment, the window hides.
  virtual void RestorePanel();

  QWidget* Panel() const { return FPanel; }
  QWidget* HomeParent() const { return FHomeParent; }
  lecture::TAlign HomeAlign() const { return FHomeAlign; }
  // True while the panel is in this window.
  bool Floating() const;

  // What closing the window by the window system does first: the owner brings the panel home
  // (without it the panel would be gone from the form while the window is hidden).
  std::function<void()> OnClose;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

  QPointer<QWidget> FPanel;
  lecture::TAlign FHomeAlign = lecture::TAlign::alNone;
  QPointer<QWidget> FHomeParent;
  // Where the panel goes while it floats: the window itself unless a subclass says otherwise.
  QPointer<QWidget> FHost;
};

}  // namespace kalvora
