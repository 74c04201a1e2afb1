/*
 * Creates the Qt media players and the web page inside a host widget, and installs this factory
 * together with the GStreamer duration probe as the program's component providers.
 */
#include "common/components/qt/QtComponentFactory.h"

#include <QApplication>

#include "common/components/MediaDuration.h"
#include "common/components/gst/GstMediaDuration.h"
#include "common/components/qt/QtMediaPlayer.h"
#include "common/components/qt/QtMediaPlayer64.h"
#include "common/components/qt/QtWebPage.h"

namespace lecture {
namespace {
// Throws EComponentError when no application object exists or it is not a QApplication; otherwise
// Parent is taken as a QWidget* as it is, null included.
QWidget* HostWidget(THostWindow Parent) {
  // Widgets can only be made by the thread that runs the application's widgets.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    throw EComponentError("components need a running QApplication");
  return static_cast<QWidget*>(Parent);
}
}  // namespace

std::unique_ptr<IMediaPlayer> TQtComponentFactory::CreateMediaPlayer(THostWindow Parent) {
  return std::make_unique<TQtMediaPlayer>(HostWidget(Parent));
}

std::unique_ptr<IMediaPlayer64> TQtComponentFactory::CreateMediaPlayer64(THostWindow Parent) {
  return std::make_unique<TQtMediaPlayer64>(HostWidget(Parent));
}

std::unique_ptr<IWebPage> TQtComponentFactory::CreateWebPage(THostWindow Parent) {
  return std::make_unique<TQtWebPage>(HostWidget(Parent));
}

void InstallQtComponents() {
  SetComponentFactory(std::make_shared<TQtComponentFactory>());
  // The duration probe installed here is the GStreamer one.
  SetMediaDurationProbe(&GstProbeMediaDuration);
}

}  // namespace lecture
