#pragma once
// What the ready programs (play, watch, host, demo) share: the Qt application set up for a control
// library, a control made straight from its library, the window that shows it, and a run that ends
// after a given time with a screenshot.
#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>

#include "common/com/Dispatch.h"
#include "common/com/Unknown.h"

namespace lecture {

// The application of a ready program. Without a display it runs offscreen; web views inside a
// control library need OpenGL contexts shared from the start, so the attribute is set before the
// application exists.
class TQtProgram {
 public:
  TQtProgram();
  QApplication& App() { return *FApp; }

 private:
  std::unique_ptr<QApplication> FApp;
};

// Makes an object of the class named className straight from the component library libraryName
// ("KalvoraPlayer", "TovikProj" or a path), so that a ready program needs no registration. Throws
// EComError with a message that says what to do.
TComPtr<IDispatch> CreateFromLibrary(const std::string& libraryName, const std::string& className);

// A top-level window holding a control's form, with room below it for the program's own bars.
class TControlWindow : public QWidget {
 public:
  explicit TControlWindow(const QString& title);
  ~TControlWindow() override;

  // Puts the control's form in the window (the window takes the form's size); false when the
  // object has no form.
  bool Embed(IDispatch* control);
  // Takes the form out again; the control must go before the window that holds its form.
  void Release();
  QWidget* Form() const { return FForm; }
  QVBoxLayout* Layout() const { return FLayout; }

 private:
  QVBoxLayout* FLayout;
  QWidget* FForm = nullptr;
};

// The window as a person sees it: the widgets' own drawing, with the current frame of every
// video on it painted where the video shows (a video draws into a window of its own, which the
// widgets' drawing leaves out).
QImage GrabWindow(QWidget& window);
// Saves GrabWindow as a PNG; false when the file cannot be written.
bool SaveScreenshot(QWidget& window, const std::string& path);

// Runs the event loop. With seconds >= 0 it ends after that long, first saving the window as a PNG
// when screenshot is not empty. Returns false when the screenshot could not be written (the
// message is on standard error, prefixed with program).
bool RunWindow(QApplication& app, QWidget& window, double seconds, const std::string& screenshot,
               const std::string& program);

// Command-line numbers, checked: finite, within [low, high]. Throw EUsage naming the option.
double ParseSeconds(const std::string& option, const std::string& text);
int ParseInt(const std::string& option, const std::string& text, int low, int high);

}  // namespace lecture
