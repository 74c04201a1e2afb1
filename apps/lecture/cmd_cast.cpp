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
#include "common/platform/AtomicFile.h"
#include "common/platform/MulticastSender.h"
#include "common/platform/QtScheduler.h"
#include "live/cast/JpegEncoder.h"
#include "live/cast/LiveChannelWriter.h"
#include "live/cast/LivingConfig.h"
#include "live/cast/PictureFolder.h"
#include "live/cast/ScreenCaster.h"
#include "live/cast/SessionRecorder.h"
#include "live/cast/media/MediaCaster.h"
#include "live/intake/FrameSplitter.h"
#include "live/intake/IntakeTypes.h"
#include "live/screen/Picture.h"

namespace lecture {
namespace {

// The parsed command line. Parse lets exactly one of Group and HttpDir be set, and exactly one of
// Screen and Pictures; Ttl, Packet and Keep keep these defaults unless given.
struct RCastArgs {
  std::optional<RGroupAddress> Group;
  std::string HttpDir;
  std::string Pictures;
  bool Screen = false;
  tovik::RCastOptions Cast;
  int Ttl = 1;
  int Packet = 1400;
  int Keep = 100;
  // The teacher's video and voice beside the screen.
  bool Camera = false;
  bool Mic = false;
  tovik::RMediaOptions Media;
  // Where the video goes as multicast; its TTL is the screen channel's Ttl.
  std::optional<RGroupAddress> VideoGroup;
  std::string ConfigOut;
  std::string BaseUrl;
  std::string Record;
  // 0 or less sets no time limit: only a positive value arms the stop timer in Cast.
  double Seconds = 0;
};

// "WIDTHxHEIGHT", each side even (the encoder's colour planes are halved) and at most 4096.
void ParseSize(const std::string& text, tovik::RMediaOptions& media) {
  // Splits at the first 'x': "1280x720" gives 1280 and 720, both even, and is stored. "641x480",
  // or text with no 'x', falls through to the usage error.
  const auto x = text.find('x');
  if (x != std::string::npos) {
    const int w = ParseInt("--video-size", text.substr(0, x), 16, 4096);
    const int h = ParseInt("--video-size", text.substr(x + 1), 16, 4096);
    if (w % 2 == 0 && h % 2 == 0) {
      media.Width = w;
      media.Height = h;
      return;
    }
  }
  throw EUsage("--video-size needs WIDTHxHEIGHT with even sides from 16 to 4096, not \"" + text + "\"");
}

// Reads every option first, then refuses the combinations that make no sense, so that the error
// names the option that was given rather than the place where it was read.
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
      .Flag("--camera", a.Camera)
      .Flag("--mic", a.Mic)
      .Text("--video-source", a.Media.VideoSource)
      .Text("--audio-source", a.Media.AudioSource)
      .Custom("--video-size", [&](const std::string& v) { ParseSize(v, a.Media); })
      .Whole("--video-fps", a.Media.Fps, 1, 60)
      .Whole("--video-kbps", a.Media.VideoKbps, 50, 50000)
      .Custom("--audio-codec",
              [&](const std::string& v) {
                if (v != "aac" && v != "opus")
                  throw EUsage("--audio-codec is aac or opus, not \"" + v + "\"");
                a.Media.AudioCodec = v;
              })
      .Whole("--audio-kbps", a.Media.AudioKbps, 8, 512)
      .Custom("--video-group", [&](const std::string& v) { a.VideoGroup = ParseGroupAddress(v); })
      .Text("--config-out", a.ConfigOut)
      .Text("--base-url", a.BaseUrl)
      .Text("--record", a.Record)
      .Seconds("--seconds", a.Seconds)
      .Words([&](const std::string& word) {
        if (a.Group) throw EUsage("unexpected argument " + word);
        a.Group = ParseGroupAddress(word);
      })
      .Read(args);
  // The two sides are equal, and the line is refused, both when a group and --http are given and
  // when neither is.
  if (a.Group.has_value() == !a.HttpDir.empty()) throw EUsage("give either GROUP:PORT or --http DIR");
  if (a.Screen == !a.Pictures.empty()) throw EUsage("give either --pictures DIR or --screen");
  // TTL and packet size only shape datagrams; an HTTP channel writes files.
  if ((reader.Given("--ttl") || reader.Given("--packet")) && !a.Group)
    throw EUsage("--ttl and --packet are for a multicast group");
  if (reader.Given("--keep") && a.HttpDir.empty()) throw EUsage("--keep is for --http");
  if (a.Camera && !a.Media.VideoSource.empty()) throw EUsage("give either --camera or --video-source");
  if (a.Mic && !a.Media.AudioSource.empty()) throw EUsage("give either --mic or --audio-source");
  // The system's own camera and microphone.
  if (a.Camera) a.Media.VideoSource = "v4l2src";
  if (a.Mic) a.Media.AudioSource = "pulsesrc";
  const bool media = !a.Media.VideoSource.empty() || !a.Media.AudioSource.empty();
  // Media-only options without any source would be silently ignored, so they are refused.
  for (const char* option :
       {"--video-size", "--video-fps", "--video-kbps", "--audio-codec", "--audio-kbps", "--video-group"})
    if (reader.Given(option) && !media)
      throw EUsage(std::string(option) +
                   " is for a cast with --camera, --mic, --video-source or --audio-source");
  // A media source needs a place to go. HLS files need --http, and a recording also counts.
  if (media && !a.VideoGroup && a.HttpDir.empty() && a.Record.empty())
    throw EUsage("the video goes as HLS into --http DIR, to --video-group GROUP:PORT or into --record DIR");
  if (!a.BaseUrl.empty() && a.BaseUrl.back() != '/') a.BaseUrl += '/';
  if (reader.Given("--base-url") && a.HttpDir.empty()) throw EUsage("--base-url is for --http");
  return a;
}

// Decimal units: 999 gives "999 B", 1536 gives "1.5 kB" and 2.5e9 gives "2.50 GB".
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
  // Static, because Qt's application object keeps references to argc and argv for as long as it
  // lives.
  static int argc = 1;
  static char name[] = "lecture";
  static char* argv[] = {name, nullptr};
  // Pictures from a folder need no display, so a plain core application serves.
  if (!screen) return std::make_unique<QCoreApplication>(argc, argv);
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A platform the user set is left as it is.
  if (!std::getenv("QT_QPA_PLATFORM")) {
    if (!display && !wayland)
      throw std::runtime_error("--screen needs a display to grab, and DISPLAY is not set");
    // Qt tries the platforms in order. With only DISPLAY set the list is "xcb;offscreen", so an X
    // server that cannot be reached ends on offscreen instead of ending the process.
    std::string platforms = std::string(wayland ? "wayland;" : "") + (display ? "xcb;" : "") + "offscreen";
    ::setenv("QT_QPA_PLATFORM", platforms.c_str(), 1);
  }
  auto app = std::make_unique<QGuiApplication>(argc, argv);
  const QString platform = QGuiApplication::platformName();
  // Neither of these platforms has a desktop to grab, so the run stops here with the display
  // named.
  if (platform == "offscreen" || platform == "minimal")
    throw std::runtime_error("--screen cannot reach the display" +
                             (display ? std::string(" ") + display : std::string()) + " to grab");
  return app;
}

// The source for --screen, called once per frame: the whole primary screen (window 0), encoded as
// JPEG at quality 85.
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
  // An invalid size, such as a header JpegSize could not read, gets no warning.
  if (!size.isValid()) return;
  // Multiplied in 64 bits, so large sides cannot overflow an int.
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
  // fromRawData does not copy, so bytes must outlive the buffer and reader, which end with this
  // function.
  QByteArray data =
      QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "jpeg");
  return reader.size();
}

// The configuration document that viewers read: the video's address and the screen channel's.
// A cast of the screen alone that is told neither where the document goes nor where the folder is
// served leaves the folder's document alone: it may be the teacher's own, naming a video that
// another program sends, and an address guessed for it would send the viewers nowhere.
void WriteConfiguration(const RCastArgs& a) {
  const bool video = !a.Media.VideoSource.empty() || !a.Media.AudioSource.empty();
  // A video cast always writes the document. A screen-only cast writes it only when --config-out
  // or --base-url asks for it.
  if (!video && a.ConfigOut.empty() && a.BaseUrl.empty()) return;
  // The path is --config-out, else the document's name inside the --http folder. A multicast cast
  // with neither writes nothing.
  std::string path = a.ConfigOut;
  if (path.empty() && !a.HttpDir.empty())
    path = (std::filesystem::path(a.HttpDir) / tovik::kLivingConfigName).string();
  if (path.empty()) return;
  const std::string base = a.BaseUrl.empty() ? "http://127.0.0.1:8080/" : a.BaseUrl;
  std::string mediaAddress;
  // The HLS playlist takes precedence over the video group when both are given. A video kept only
  // by --record leaves the media address empty.
  if (video && !a.HttpDir.empty())
    mediaAddress = base + tovik::kHlsPlaylist;
  else if (video && a.VideoGroup)
    mediaAddress = "udp://" + a.VideoGroup->Group + ":" + std::to_string(a.VideoGroup->Port);
  // A multicast screen channel is named "GROUP:PORT". An HTTP one is named by its index file's
  // address under the base.
  const std::string screen = a.Group ? a.Group->Group + ":" + std::to_string(a.Group->Port)
                                     : base + tovik::TLiveChannelWriter::IndexName;
  WriteFileAtomically(path, tovik::LivingConfigDocument(mediaAddress, screen));
  std::fprintf(stderr, "lecture cast: viewers read %s\n", path.c_str());
}

// The cast is built in order: sink, picture source, media, recording and configuration. The event
// loop then runs until a stop signal, the time limit or the caster's end, and a failure is thrown
// only after the last status line.
int Cast(const std::vector<std::string>& args) {
  RCastArgs a = Parse(args);
  // Before Qt starts any thread, so that the stop signals reach only the event loop's notifier.
  TStopSignals stop;
  std::unique_ptr<QCoreApplication> app = MakeApplication(a.Screen);
  TQtScheduler scheduler;

  std::unique_ptr<TMulticastSender> sender;
  std::unique_ptr<tovik::TLiveChannelWriter> writer;
  std::unique_ptr<tovik::IFrameSink> sink;
  // This is the limit for an HTTP channel. A multicast sink replaces it with the datagram sink's
  // MaxPicture(), and pictures in the folder are read against it.
  std::size_t maxPicture = static_cast<std::size_t>(tovik::TIntakeLimits{}.MaxFrameBytes - 4);
  std::string target;
  if (a.Group) {
    // Declared before the sink, so it is destroyed after the sink whose callback uses its raw
    // pointer.
    sender = std::make_unique<TMulticastSender>(a.Group->Group, a.Group->Port, a.Ttl);
    auto datagrams = std::make_unique<tovik::TDatagramFrameSink>(
        [s = sender.get()](const std::uint8_t* d, std::size_t n) { s->Send(d, n); },
        static_cast<std::size_t>(a.Packet));
    maxPicture = datagrams->MaxPicture();
    sink = std::move(datagrams);
    target = a.Group->Group + ":" + std::to_string(a.Group->Port) + " (TTL " + std::to_string(a.Ttl) + ", " +
             std::to_string(a.Packet) + "-byte packets)";
  } else {
    // The file sink holds a reference to writer, which is declared first and so outlives it.
    writer = std::make_unique<tovik::TLiveChannelWriter>(a.HttpDir, static_cast<std::size_t>(a.Keep));
    sink = std::make_unique<tovik::TChannelFileSink>(*writer);
    target = writer->IndexPath().string() + " (from increment " + std::to_string(writer->NextNumber()) + ")";
  }

  tovik::TScreenCaster::TSource source;
  std::string what;
  std::string caption;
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
    // A recording's titles are the slide files' names.
    auto names = std::make_shared<std::vector<std::string>>(folder.Names);
    auto cycle = std::make_shared<tovik::TPictureCycle>(std::move(folder));
    // Each call sets the caption from the next name, wrapping by count: after three calls over
    // "a.jpg" and "b.jpg", the caption is "a" again. caption is captured by reference and read by
    // the recording sink.
    source = [cycle, names, next = std::size_t(0), &caption]() mutable {
      caption = std::filesystem::path((*names)[next++ % names->size()]).stem().string();
      return cycle->Next();
    };
  }

  // The lecture's time, on which the screen's pictures are stamped and which the video carries.
  // While the video runs it is the video pipeline's running time, the time its sources stamp what
  // they capture: the screen's clock then starts at the pipeline's start, whatever starting the
  // pipeline took, so that a picture and the camera's frame of the same moment carry the same time.
  TTick castStart = 0;
  std::unique_ptr<tovik::TMediaCaster> media;
  // The lecture time is Clock plus elapsed milliseconds, wrapping in 32 bits. With Clock 1000 and
  // the pipeline at 2500 ms it is 3500; without a running pipeline it is the scheduler's time
  // since castStart.
  auto lectureTime = [&] {
    const std::int64_t running = media ? media->RunningMs() : -1;
    return a.Cast.Clock + static_cast<std::uint32_t>(running >= 0 ? running : scheduler.Now() - castStart);
  };
  if (!a.Media.VideoSource.empty() || !a.Media.AudioSource.empty()) {
    // Empty for a multicast-only cast, in which case no HLS is written.
    a.Media.HlsDir = a.HttpDir;
    if (a.VideoGroup) {
      a.Media.Group = a.VideoGroup->Group;
      a.Media.Port = a.VideoGroup->Port;
      a.Media.Ttl = a.Ttl;
    }
    if (!a.Record.empty()) a.Media.RecordFile = (std::filesystem::path(a.Record) / "video.ts").string();
    // The media caster stamps with the same clock as the screen channel.
    media = std::make_unique<tovik::TMediaCaster>(a.Media, lectureTime);
    // Failures here are only reported: the screen channel keeps running.
    media->OnFailed([](const std::string& why) {
      std::fprintf(stderr, "lecture cast: the video and sound stopped (%s); the screen channel goes on\n",
                   why.c_str());
    });
    media->OnRecordFailed([](const std::string& why) {
      std::fprintf(stderr, "lecture cast: %s; the live channels go on\n", why.c_str());
    });
  }
  std::unique_ptr<tovik::TSessionRecorder> recorder;
  std::unique_ptr<tovik::TRecordingFrameSink> recording;
  tovik::IFrameSink* out = sink.get();
  if (!a.Record.empty()) {
    recorder = std::make_unique<tovik::TSessionRecorder>(a.Record);
    // Wraps the live sink, so every frame both goes out and is recorded. The origin is the
    // pipeline's recording origin while it runs, else Clock, and the title is whatever caption the
    // source last set.
    recording = std::make_unique<tovik::TRecordingFrameSink>(
        *sink, *recorder, [&] { return media && media->Running() ? media->RecordOrigin() : a.Cast.Clock; },
        [&] { return caption; },
        [](const std::string& why) {
          std::fprintf(stderr, "lecture cast: %s; the live channels go on\n", why.c_str());
        });
    out = recording.get();
  }
  // Written before the first frame, so viewers can find the channels as soon as they exist.
  WriteConfiguration(a);

  tovik::TScreenCaster caster(scheduler, a.Cast, source, *out);
  caster.OnStatus([](const tovik::RCastStatus& s) {
    std::fprintf(stderr, "lecture cast: %llu frames, %s sent, %.1f frames/s, %s/s\n",
                 static_cast<unsigned long long>(s.Frames), Amount(static_cast<double>(s.Bytes)).c_str(),
                 s.FramesPerSecond, Amount(s.BytesPerSecond).c_str());
  });
  std::string error;
  // The error is kept for the end and the loop is quit, so the final status is still printed.
  caster.OnFinished([&](const std::string& e) {
    error = e;
    app->quit();
  });
  // The stop signal arrives as a read on the signalfd. Take consumes it before the caster is
  // stopped and the loop quits.
  QSocketNotifier notifier(stop.Fd(), QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
    stop.Take();
    caster.Stop();
    app->quit();
  });
  if (a.Seconds > 0)
    QTimer::singleShot(static_cast<int>(a.Seconds * 1000), [&] {
      caster.Stop();
      app->quit();
    });

  char pace[32];
  // %g drops needless digits: 25 prints "25" and 0.5 prints "0.5".
  std::snprintf(pace, sizeof pace, "%g", a.Cast.Fps);
  std::fprintf(stderr, "lecture cast: %s to %s, %s frames/s\n", what.c_str(), target.c_str(), pace);
  // The first frame goes out once the loop runs, so that a cast that ends at once still ends it.
  QTimer::singleShot(0, [&] {
    castStart = scheduler.Now();
    if (media) {
      try {
        media->Start();
        // Moves castStart back by the pipeline's running time: at 10000 with 300 ms running, it
        // becomes 9700. The scheduler fallback then reads the same time should the pipeline stop
        // reporting one.
        if (const std::int64_t running = media->RunningMs(); running >= 0)
          castStart = scheduler.Now() - static_cast<TTick>(running);
        std::fprintf(stderr, "lecture cast: %s%s%s\n", a.Media.VideoSource.empty() ? "" : "video",
                     a.Media.VideoSource.empty() || a.Media.AudioSource.empty() ? "" : " and ",
                     a.Media.AudioSource.empty() ? "" : "sound");
      } catch (const std::exception& e) {
        std::fprintf(stderr, "lecture cast: no video and sound: %s; the screen channel goes on\n", e.what());
        // Once media is gone, lectureTime and the recording origin fall back to the scheduler and
        // Clock.
        media.reset();
      }
    }
    // Pictures are stamped from the start time chosen above.
    caster.Start(castStart);
  });
  app->exec();
  // The recording and the last segment are closed whole.
  if (media) media->Stop();

  // Printed whether the cast ended by finishing, by a signal, by the time limit or by an error.
  tovik::RCastStatus s = caster.Status();
  std::fprintf(stderr, "lecture cast: %llu frames, %s sent\n", static_cast<unsigned long long>(s.Frames),
               Amount(static_cast<double>(s.Bytes)).c_str());
  // A failure becomes the command's error only after the summary has been printed.
  if (!error.empty()) throw std::runtime_error(error);
  return 0;
}

// Registers the command at static initialisation under the name "cast", with its usage line and
// description.
TRegisterCommand reg(
    {"cast",
     "(GROUP:PORT | --http DIR) (--pictures DIR | --screen) [--fps N] [--frames N] [--clock MS] [--ttl N] "
     "[--packet BYTES] [--keep N] [--camera | --video-source DESC] [--mic | --audio-source DESC] "
     "[--video-size WxH] [--video-fps N] [--video-kbps N] [--audio-codec aac|opus] [--audio-kbps N] "
     "[--video-group GROUP:PORT] [--config-out FILE] [--base-url URL] [--record DIR] [--seconds S]",
     "send a screen channel: the JPEG files of a folder in name order, cycling, or the desktop, to a "
     "multicast group or as the live files of an HTTP channel in DIR; with the teacher's video and "
     "sound as live HLS in DIR and on their own multicast group, the configuration viewers read, and "
     "the whole lesson kept for on demand in --record DIR",
     Cast});

}  // namespace
}  // namespace lecture
