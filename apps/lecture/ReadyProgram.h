#pragma once
// What the ready programs (play, watch, host, demo) share: the Qt application set up for a control
// library, a control made straight from its library, the window that shows it, and a run that ends
// after a given time with a screenshot.
#include <QApplication>
#include <QImage>
#include <QTimer>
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
  // Puts one of the program's bars below the form; the window grows by the bar's height, so the
  // form keeps its size.
  void AddBar(QWidget* bar);
  QWidget* Form() const { return FForm; }
  QVBoxLayout* Layout() const { return FLayout; }

 private:
  QVBoxLayout* FLayout;
  QWidget* FForm = nullptr;
};

// The program's window that covers window (a full screen over it), or nullptr.
QWidget* CoveringWindow(const QWidget& window);

// The window as a person sees it (or the program's full-screen window that covers it): the
// widgets' own drawing, with the current frame of every video on it painted where the video shows
// (a video draws into a window of its own, which the widgets' drawing leaves out).
QImage GrabWindow(QWidget& window);
// Saves GrabWindow as a PNG; false when the file cannot be written.
bool SaveScreenshot(QWidget& window, const std::string& path);

// A run that ends after a given time. It is armed when made, before anything that may wait on the
// network (a control's start fetches its configuration while the window stays alive), so that the
// run ends on time whatever the network does: when the time comes, the window is saved as a PNG
// (when screenshot is not empty), every fetch is abandoned, the event loop is told to end, and a
// modal box that is open or opens later is closed with its cautious button.
class TTimedRun {
 public:
  // seconds < 0: no end; the run lasts until the application quits.
  TTimedRun(QApplication& app, QWidget& window, double seconds, std::string screenshot, std::string program);
  // Runs the event loop until the end, or returns at once when the end already came. False when
  // the screenshot could not be written (the message is on standard error, prefixed with program).
  bool Exec();
  bool Ended() const { return FEnded; }

 private:
  // The run is over: waits on the network inside the control end, and so does the loop.
  void End();

  QApplication& FApp;
  QTimer FTimer;  // goes with the run, so that it never fires into a run that is over
  // Ends the run when the window is closed, whatever the control still waits on.
  std::unique_ptr<QObject> FCloseWatch;
  // Once the run is over, closes any modal box (a control's message) that would hold the program.
  QTimer FBoxCloser;
  bool FEnded = false;
  bool FSaved = true;
};

// A timed run made and run at once (for programs that do not wait on anything before it).
bool RunWindow(QApplication& app, QWidget& window, double seconds, const std::string& screenshot,
               const std::string& program);

}  // namespace lecture
