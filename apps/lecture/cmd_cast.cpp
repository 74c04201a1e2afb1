// lecture cast: the teacher's screen as a broadcast's screen channel, to a multicast group or as the
// files of the HTTP channel, until the frames asked for are sent or SIGINT/SIGTERM ends it.
#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "apps/lecture/Command.h"
#include "apps/lecture/GroupAddress.h"
#include "apps/lecture/OptionReader.h"
#include "apps/lecture/ReadyProgram.h"
#include "apps/lecture/StopSignals.h"
#include "common/platform/MulticastSender.h"
#include "common/platform/QtScheduler.h"
#include "live/cast/JpegEncoder.h"
#include "live/cast/LiveChannelWriter.h"
#include "live/cast/PictureFolder.h"
#include "live/cast/ScreenCaster.h"
#include "live/intake/FrameSplitter.h"
#include "live/intake/IntakeTypes.h"
#include "live/screen/Picture.h"

namespace lecture {
namespace {

struct RCastArgs {
  std::optional<RGroupAddress> Group;
  std::string HttpDir;
  std::string Pictures;
  bool Screen = false;
  tovik::RCastOptions Cast;
  int Ttl = 1;
  int Packet = 1400;
  int Keep = 100;
};

RCastArgs Parse(const std::vector<std::string>& args) {
  RCastArgs a;
  TOptionReader reader;
  reader.Text("--http", a.HttpDir)
      .Text("--pictures", a.Pictures)
      .Flag("--screen", a.Screen)
      .Number("--fps", a.Cast.Fps, 0.01, 60, "frames per second")
      .Whole("--frames", a.Cast.Frames, 1, 2147483647)
      .Whole("--clock", a.Cast.Clock, 0, 4294967295u)
      .Whole("--ttl", a.Ttl, 0, 255)
      .Whole("--packet", a.Packet, 1, static_cast<int>(tovik::MaxUdpPayload))
      .Whole("--keep", a.Keep, 1, 1000000)
      .Words([&](const std::string& word) {
        if (a.Group) throw EUsage("unexpected argument " + word);
        a.Group = ParseGroupAddress(word);
      })
      .Read(args);
  if (a.Group.has_value() == !a.HttpDir.empty()) throw EUsage("give either GROUP:PORT or --http DIR");
  if (a.Screen == !a.Pictures.empty()) throw EUsage("give either --pictures DIR or --screen");
  if ((reader.Given("--ttl") || reader.Given("--packet")) && !a.Group)
    throw EUsage("--ttl and --packet are for a multicast group");
  if (reader.Given("--keep") && a.HttpDir.empty()) throw EUsage("--keep is for --http");
  return a;
}

std::string Amount(double bytes) {
  char text[32];
  if (bytes < 1000)
    std::snprintf(text, sizeof text, "%.0f B", bytes);
  else if (bytes < 1e6)
    std::snprintf(text, sizeof text, "%.1f kB", bytes / 1e3);
  else if (bytes < 1e9)
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
  else
    std::snprintf(text, sizeof text, "%.2f GB", bytes / 1e9);
  return text;
}

// Grabbing needs a real display. Where Qt cannot reach it, it ends the process, so an unreachable
// display falls back to the offscreen platform, which is then refused with a message.
std::unique_ptr<QCoreApplication> MakeApplication(bool screen) {
  static int argc = 1;
  static char name[] = "lecture";
  static char* argv[] = {name, nullptr};
  if (!screen) return std::make_unique<QCoreApplication>(argc, argv);
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!std::getenv("QT_QPA_PLATFORM")) {
    if (!display && !wayland)
      throw std::runtime_error("--screen needs a display to grab, and DISPLAY is not set");
    std::string platforms = std::string(wayland ? "wayland;" : "") + (display ? "xcb;" : "") + "offscreen";
    ::setenv("QT_QPA_PLATFORM", platforms.c_str(), 1);
  }
  auto app = std::make_unique<QGuiApplication>(argc, argv);
  const QString platform = QGuiApplication::platformName();
  if (platform == "offscreen" || platform == "minimal")
    throw std::runtime_error("--screen cannot reach the display" +
                             (display ? std::string(" ") + display : std::string()) + " to grab");
  return app;
}

std::vector<std::uint8_t> GrabScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) throw std::runtime_error("the display has no screen to grab");
  QPixmap pixmap = screen->grabWindow(0);
  if (pixmap.isNull())
    throw std::runtime_error("the desktop cannot be grabbed on the " +
                             QGuiApplication::platformName().toStdString() + " platform (run under X11)");
  return tovik::EncodeJpeg(pixmap.toImage(), 85);
}

// What the viewers refuse to show is still sent, but the caster hears of it, once per picture.
void WarnIfNoViewerShows(const std::string& what, QSize size) {
  if (!size.isValid()) return;
  const std::int64_t pixels = std::int64_t(size.width()) * size.height();
  if (size.width() <= tovik::MaxPictureSide && size.height() <= tovik::MaxPictureSide &&
      pixels <= tovik::MaxPicturePixels)
    return;
  std::fprintf(stderr,
               "lecture cast: %s is %dx%d, larger than a viewer shows (at most %d pixels a side and %lld "
               "pixels); viewers will leave it out\n",
               what.c_str(), size.width(), size.height(), tovik::MaxPictureSide,
               static_cast<long long>(tovik::MaxPicturePixels));
}

// The size a JPEG file's header claims, without decoding it.
QSize JpegSize(const std::vector<std::uint8_t>& bytes) {
  QByteArray data =
      QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "jpeg");
  return reader.size();
}

int Cast(const std::vector<std::string>& args) {
  RCastArgs a = Parse(args);
  // Before Qt starts any thread, so that the stop signals reach only the event loop's notifier.
  TStopSignals stop;
  std::unique_ptr<QCoreApplication> app = MakeApplication(a.Screen);
  TQtScheduler scheduler;

  std::unique_ptr<TMulticastSender> sender;
  std::unique_ptr<tovik::TLiveChannelWriter> writer;
  std::unique_ptr<tovik::IFrameSink> sink;
  std::size_t maxPicture = static_cast<std::size_t>(tovik::TIntakeLimits{}.MaxFrameBytes - 4);
  std::string target;
  if (a.Group) {
    sender = std::make_unique<TMulticastSender>(a.Group->Group, a.Group->Port, a.Ttl);
    auto datagrams = std::make_unique<tovik::TDatagramFrameSink>(
        [s = sender.get()](const std::uint8_t* d, std::size_t n) { s->Send(d, n); },
        static_cast<std::size_t>(a.Packet));
    maxPicture = datagrams->MaxPicture();
    sink = std::move(datagrams);
    target = a.Group->Group + ":" + std::to_string(a.Group->Port) + " (TTL " + std::to_string(a.Ttl) + ", " +
             std::to_string(a.Packet) + "-byte packets)";
  } else {
    writer = std::make_unique<tovik::TLiveChannelWriter>(a.HttpDir, static_cast<std::size_t>(a.Keep));
    sink = std::make_unique<tovik::TChannelFileSink>(*writer);
    target = writer->IndexPath().string() + " (from increment " + std::to_string(writer->NextNumber()) + ")";
  }

  tovik::TScreenCaster::TSource source;
  std::string what;
  if (a.Screen) {
    source = GrabScreen;
    QSize size = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize();
    what = "the screen (" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ")";
    WarnIfNoViewerShows("the screen", size);
  } else {
    tovik::RPictureFolder folder = tovik::ReadPictureFolder(a.Pictures, maxPicture);
    for (std::size_t i = 0; i < folder.Pictures.size(); ++i)
      WarnIfNoViewerShows(folder.Names[i], JpegSize(folder.Pictures[i]));
    what = std::to_string(folder.Pictures.size()) + " pictures of " + a.Pictures;
    if (folder.Skipped) what += " (" + std::to_string(folder.Skipped) + " other files left out)";
    auto cycle = std::make_shared<tovik::TPictureCycle>(std::move(folder));
    source = [cycle] { return cycle->Next(); };
  }

  tovik::TScreenCaster caster(scheduler, a.Cast, source, *sink);
  caster.OnStatus([](const tovik::RCastStatus& s) {
    std::fprintf(stderr, "lecture cast: %llu frames, %s sent, %.1f frames/s, %s/s\n",
                 static_cast<unsigned long long>(s.Frames), Amount(static_cast<double>(s.Bytes)).c_str(),
                 s.FramesPerSecond, Amount(s.BytesPerSecond).c_str());
  });
  std::string error;
  caster.OnFinished([&](const std::string& e) {
    error = e;
    app->quit();
  });
  QSocketNotifier notifier(stop.Fd(), QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
    stop.Take();
    caster.Stop();
    app->quit();
  });

  char pace[32];
  std::snprintf(pace, sizeof pace, "%g", a.Cast.Fps);
  std::fprintf(stderr, "lecture cast: %s to %s, %s frames/s\n", what.c_str(), target.c_str(), pace);
  // The first frame goes out once the loop runs, so that a cast that ends at once still ends it.
  QTimer::singleShot(0, [&] { caster.Start(); });
  app->exec();

  tovik::RCastStatus s = caster.Status();
  std::fprintf(stderr, "lecture cast: %llu frames, %s sent\n", static_cast<unsigned long long>(s.Frames),
               Amount(static_cast<double>(s.Bytes)).c_str());
  if (!error.empty()) throw std::runtime_error(error);
  return 0;
}

TRegisterCommand reg(
    {"cast",
     "(GROUP:PORT | --http DIR) (--pictures DIR | --screen) [--fps N] [--frames N] [--clock MS] [--ttl N] "
     "[--packet BYTES] [--keep N]",
     "send a screen channel: the JPEG files of a folder in name order, cycling, or the desktop, to a "
     "multicast "
     "group or as the live files of an HTTP channel in DIR",
     Cast});

}  // namespace
}  // namespace lecture
