/*
 * Makes the demonstration video. Each frame is painted with QPainter on a 640 x 360 canvas (wall,
 * board, presenter, captions) and written raw to an ffmpeg process, which encodes the frames
 * together with a SubRip file of script commands into MP4. MakeDemoVideo first writes the SubRip
 * file beside the output, then starts ffmpeg with its errors going to a log file. It pushes the
 * frames one at a time, checking the stop callback before each, and finally closes ffmpeg's input
 * and waits for it to finish. On failure ffmpeg is killed and the log's text goes into the thrown
 * EDemoTool; the log is removed only after success.
 */
#include "apps/lecture/demo/DemoVideo.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <cstdio>

#include "apps/lecture/demo/DemoCache.h"
#include "apps/lecture/demo/DemoSlides.h"
#include "common/platform/AtomicFile.h"

namespace lecture {

namespace {

// Frames are drawn on a 640 x 360 canvas and scaled to the size asked for.
constexpr double W = 640, H = 360;
// Long enough for the slowest machine to encode two minutes of small frames; a hung ffmpeg ends
// the wait.
constexpr int FrameWaitMs = 60000, FinishWaitMs = 300000;

// Formats ms as a SubRip time (hours:minutes:seconds,milliseconds), so 61500 gives 00:01:01,500.
std::string SrtTime(std::uint32_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u,%03u", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                ms % 1000);
  return text;
}

void Board(QPainter& p) {
  p.setPen(QPen(QColor(139, 107, 74), 8));
  p.setBrush(QColor(47, 79, 62));
  p.drawRect(QRectF(36, 34, 330, 196));
  const QColor chalk(232, 239, 230);
  p.setPen(chalk);
  p.setFont(DemoFont(21));
  p.drawText(QRectF(52, 44, 300, 34), Qt::AlignLeft | Qt::AlignVCenter, "n₁ sin θ₁ = n₂ sin θ₂");
  // A chalk sketch of a ray bending at a surface.
  p.setPen(QPen(chalk, 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(60, 160), QPointF(330, 160));
  p.setPen(QPen(chalk, 1.5, Qt::DashLine));
  p.drawLine(QPointF(200, 92), QPointF(200, 222));
  p.setPen(QPen(QColor(255, 214, 120), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(130, 100), QPointF(200, 160));
  p.drawLine(QPointF(200, 160), QPointF(235, 220));
}

void Presenter(QPainter& p, std::uint32_t ms) {
  // t is in seconds. The head sways up to 5 units each way over a 5 s period, and the body follows
  // at 0.4 of that sway.
  const double t = ms / 1000.0;
  const double sway = 5 * std::sin(t * 2 * M_PI / 5);
  const double cx = 492 + sway * 0.4;
  // Shoulders and sweater.
  QPainterPath body;
  body.moveTo(cx - 120, H);
  body.cubicTo(cx - 118, 262, cx - 80, 246, cx - 36, 242);
  body.lineTo(cx + 36, 242);
  body.cubicTo(cx + 80, 246, cx + 118, 262, cx + 120, H);
  body.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 127, 134));
  p.drawPath(body);
  QPolygonF collar;
  collar << QPointF(cx - 30, 242) << QPointF(cx, 280) << QPointF(cx + 30, 242);
  p.setBrush(QColor(245, 245, 240));
  p.drawPolygon(collar);
  const QColor skin(224, 180, 140);
  p.setBrush(skin);
  p.drawRect(QRectF(cx - 16, 210, 32, 38));
  // Head, hair, face.
  const double hx = cx + sway, hy = 168;
  QPainterPath hairBack;
  hairBack.addRoundedRect(QRectF(hx - 50, hy - 52, 100, 112), 44, 44);
  p.setBrush(QColor(43, 38, 36));
  p.drawPath(hairBack);
  p.setBrush(skin);
  p.drawEllipse(QPointF(hx, hy + 4), 38, 47);
  QPainterPath fringe;
  fringe.moveTo(hx - 42, hy - 6);
  fringe.cubicTo(hx - 40, hy - 62, hx + 40, hy - 62, hx + 42, hy - 6);
  fringe.cubicTo(hx + 20, hy - 30, hx - 10, hy - 34, hx - 42, hy - 6);
  p.setBrush(QColor(43, 38, 36));
  p.drawPath(fringe);
  // Eyes blink briefly every four seconds.
  const bool blink = ms % 4000 < 140;
  p.setBrush(QColor(40, 32, 30));
  for (double ex : {-14.0, 14.0}) {
    if (blink)
      p.drawRect(QRectF(hx + ex - 5, hy + 2, 10, 2));
    else
      p.drawEllipse(QPointF(hx + ex, hy + 3), 4, 5);
  }
  // Talking: the mouth opens and closes.
  const double open = 2 + 4 * std::fabs(std::sin(t * 7.3)) * (std::fmod(t, 6.0) < 4.5 ? 1 : 0.2);
  // The mouth height ranges from 2 to 6. In the last 1.5 s of each 6 s cycle the movement is
  // scaled to 0.2 as a short pause, so at t = 5 the height is at most 2.8.
  p.setBrush(QColor(150, 60, 60));
  p.drawEllipse(QPointF(hx, hy + 27), 9, open);
  p.setBrush(Qt::NoBrush);
}

void Captions(QPainter& p, std::uint32_t ms) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(22, 48, 107, 225));
  // A name band across the lower left with an accent stripe on its left edge.
  p.drawRect(QRectF(0, 292, 330, 50));
  p.setBrush(QColor(240, 138, 36));
  p.drawRect(QRectF(0, 292, 6, 50));
  p.setPen(Qt::white);
  p.setFont(DemoFont(18, true));
  p.drawText(QRectF(18, 294, 300, 24), Qt::AlignLeft | Qt::AlignVCenter, "Ms. Li Wen");
  p.setPen(QColor(207, 224, 255));
  p.setFont(DemoFont(13));
  p.drawText(QRectF(18, 317, 300, 20), Qt::AlignLeft | Qt::AlignVCenter, "Physics 物理 · Light and lenses");
  // The media time, so that a viewer can see the video run in step with the pages.
  const std::uint32_t s = ms / 1000;
  // The clock shows media minutes and seconds, so 75300 ms gives 01:15; minutes do not wrap past
  // an hour.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 120));
  p.drawRoundedRect(QRectF(W - 92, 14, 76, 30), 8, 8);
  p.setPen(Qt::white);
  p.setFont(DemoFont(17, true));
  p.drawText(QRectF(W - 92, 14, 76, 30), Qt::AlignCenter,
             QString("%1:%2").arg(s / 60, 2, 10, QChar('0')).arg(s % 60, 2, 10, QChar('0')));
}

}  // namespace

std::string DemoScriptCommands(const RDemoVideo& video) {
  std::string srt;
  int n = 1;
  // The arithmetic is 64-bit, so at + 400 cannot wrap around near the uint32 limit.
  const std::uint64_t end = std::uint64_t(video.Seconds) * 1000;
  // Each cue lasts 400 ms and must end by the end of the video, and a CueEvery of 0 makes no cues
  // instead of looping forever. With the defaults (120 s, every 2000 ms from 1000) the cues start
  // at 1000, 3000, … 119000, which makes 60 cues.
  for (std::uint64_t at = video.CueFirst; video.CueEvery > 0 && at + 400 <= end; at += video.CueEvery) {
    const auto ms = static_cast<std::uint32_t>(at);
    // Cues are numbered from 1. Each block is the number, the time range, two command lines and a
    // blank line.
    srt += std::to_string(n++) + "\n" + SrtTime(ms) + " --> " + SrtTime(ms + 400) + "\n";
    srt += "TIME " + std::to_string(ms) + "\nkalvoralivetime " + std::to_string(ms) + "\n\n";
  }
  return srt;
}

QImage RenderPresenterFrame(std::uint32_t ms, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(size.width() / W, size.height() / H);
  QLinearGradient wall(0, 0, 0, H);
  wall.setColorAt(0, QColor(239, 231, 216));
  wall.setColorAt(1, QColor(222, 210, 190));
  p.fillRect(QRectF(0, 0, W, H), wall);
  Board(p);
  Presenter(p, ms);
  Captions(p, ms);
  return image;
}

std::string FindFfmpeg() {
  QString path = QStandardPaths::findExecutable("ffmpeg");
  if (path.isEmpty())
    throw EDemoTool(
        "ffmpeg is needed to make the demonstration's video and is not on PATH (install the Debian package "
        "ffmpeg, or run scripts/setup-deps)");
  return path.toStdString();
}

void MakeDemoVideo(const std::filesystem::path& out, const RDemoVideo& video, const TStopRequested& stop) {
  const QString ffmpeg = QString::fromStdString(FindFfmpeg());
  std::filesystem::path srt = out;
  // The SubRip file must exist before ffmpeg starts, because ffmpeg reads it as its second input.
  srt.replace_extension(".srt");
  WriteFileAtomically(srt.string(), DemoScriptCommands(video));
  std::filesystem::path log = out;
  log.replace_extension(".ffmpeg.log");

  const QString size = QString("%1x%2").arg(video.Size.width()).arg(video.Size.height());
  QProcess encoder;
  encoder.setStandardOutputFile(QProcess::nullDevice());
  // To a file, so that a talkative ffmpeg never blocks on a full pipe.
  encoder.setStandardErrorFile(QString::fromStdString(log.string()));
  encoder.start(
      ffmpeg,
      {"-hide_banner", "-loglevel", "error", "-nostdin", "-y",
       // The frames come raw on standard input, as Qt keeps them in memory.
       "-f", "rawvideo", "-pix_fmt", "bgr0", "-video_size", size, "-framerate", QString::number(video.Fps),
       "-i", "pipe:0", "-i", QString::fromStdString(srt.string()), "-map", "0:v", "-map", "1:s", "-c:v",
       "libx264", "-preset", "veryfast", "-crf", "24", "-pix_fmt", "yuv420p", "-g",
       QString::number(video.Fps * 2), "-c:s", "mov_text", "-metadata", "title=Light and Refraction",
       "-movflags", "+faststart", "-f", "mp4", QString::fromStdString(out.string())});
  // Kills ffmpeg and waits up to 5 s for it to go; this runs before every throw once ffmpeg has
  // been started.
  auto end = [&] {
    encoder.kill();
    encoder.waitForFinished(5000);
  };
  // Returns the exception instead of throwing it, so call sites read throw failure(...). ffmpeg is
  // killed before the log is read, so the log holds everything ffmpeg wrote; an empty or
  // unreadable log leaves only what in the message.
  auto failure = [&](const std::string& what) {
    end();
    QFile f(QString::fromStdString(log.string()));
    std::string said = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toStdString() : std::string();
    return EDemoTool("ffmpeg " + what + (said.empty() ? std::string() : ": " + said));
  };
  if (!encoder.waitForStarted(FrameWaitMs)) throw failure("did not start");
  // The total frame count: 120 s at 10 fps gives 1200.
  const std::uint64_t frames = std::uint64_t(video.Seconds) * std::uint64_t(video.Fps);
  for (std::uint64_t i = 0; i < frames; ++i) {
    if (stop && stop()) {
      end();
      throw EDemoStopped("stopped while the video was being made");
    }
    // Frame i is at i*1000/Fps ms, rounded down, so at 10 fps frame 25 is at 2500 ms. Each frame
    // is video.Size at 4 bytes a pixel, which is what the -video_size and bgr0 arguments tell
    // ffmpeg to read for one frame.
    QImage frame = RenderPresenterFrame(static_cast<std::uint32_t>(i * 1000 / video.Fps), video.Size);
    const auto bytes = static_cast<qint64>(frame.sizeInBytes());
    if (encoder.write(reinterpret_cast<const char*>(frame.constBits()), bytes) != bytes)
      throw failure("stopped reading the frames");
    // The whole frame must reach ffmpeg before the next one is drawn, so at most one frame waits
    // in the pipe. ffmpeg taking no data for FrameWaitMs counts as a failure.
    while (encoder.bytesToWrite() > 0)
      if (!encoder.waitForBytesWritten(FrameWaitMs)) throw failure("stopped reading the frames");
  }
  // Closing ffmpeg's input marks the end of the stream, and only then can ffmpeg finish the file,
  // so the wait comes after this.
  encoder.closeWriteChannel();
  if (!encoder.waitForFinished(FinishWaitMs)) throw failure("did not finish");
  // A crash and a nonzero exit code both count as failure.
  if (encoder.exitStatus() != QProcess::NormalExit || encoder.exitCode() != 0)
    throw failure("failed (exit status " + std::to_string(encoder.exitCode()) + ")");
  std::error_code ec;
  // Any error in removing the log is ignored, since a leftover log does not affect the video.
  std::filesystem::remove(log, ec);
  SyncFile(out);
}

}  // namespace lecture
