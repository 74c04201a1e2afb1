// The media engine on every stream form a lecture uses, with media made here by ffmpeg and
// GStreamer: files and served files that seek, HLS on demand and live, MPEG-TS on a multicast group,
// sound only, speed with the voice's pitch kept, and media that cannot be played.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "common/components/gst/GstMediaEngine.h"
#include "common/platform/StaticHttpServer.h"
#include "tests/support/PrivateNetwork.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TempDir.h"

namespace lecture {
namespace {

namespace fs = std::filesystem;
using EState = TGstMediaEngine::EState;

// Length in seconds of timecode.mp4 and of every form made from it. The duration and seek checks
// below compare against it.
constexpr double Length = 90;

// Runs a program to its end and passes its error output through to the test's own. It gives true
// only when the program finished within 300000 ms with a normal exit and code 0, so a timeout, a
// crash and a nonzero code all give false.
bool Run(const QString& Program, const QStringList& Arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(Program, Arguments);
  return process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0;
}

// Puts the options every ffmpeg call shares in front of the rest. These are errors only, no
// banner, no reading of standard input, and -y so an output left behind by a failed run is
// overwritten.
QStringList FfmpegArgs(QStringList Rest) {
  return QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + Rest;
}

// Every frame shows its own time: sixteen blocks across the top half, block i white when bit i of
// the time in tenths of a second is set.
const char* const TimeCode =
    "geq=lum='16+219*mod(floor(floor(T*10+0.5)/pow(2\\,floor(X*16/W)))\\,2)':cb=128:cr=128";

// Reads back the sixteen blocks of TimeCode. It samples the centre of block i at x =
// width*(2i+1)/32, a quarter of the way down, and sets bit i when the gray is above 128, between
// the 16 and 235 that TimeCode paints. In a 320-wide frame, block 0 is read at x 10 and block 15
// at x 310. A frame at 60 s sets the bits of 600 tenths, returned as 60.0.
double ReadTimeCode(const QImage& Frame) {
  int tenths = 0;
  for (int i = 0; i < 16; ++i)
    if (qGray(Frame.pixel(Frame.width() * (2 * i + 1) / 32, Frame.height() / 4)) > 128) tenths |= 1 << i;
  return tenths / 10.0;
}

// The media of these tests, made once into the build folder (a later run finds them there). Each
// file is made under a temporary name and renamed, so tests run side by side never read half of one.
fs::path Media(const std::string& Name) {
  const fs::path folder = fs::path(TestMediaPath("forms"));
  const fs::path path = folder / Name;
  // A file already present is taken as made, and its content is not checked. A file only gets its
  // final name by the rename below, once it is whole.
  if (fs::exists(path)) return path;
  fs::create_directories(folder);
  // The temporary name carries the process id, so two processes making the same file at once never
  // write into the same output.
  const QString tmp =
      QString::fromStdString((folder / (".making-" + std::to_string(::getpid()) + "-" + Name)).string());
  // The mkv, webm and hls forms are all made from timecode.mp4, and each of those branches first
  // calls Media on it so that it exists.
  const QString source = QString::fromStdString((folder / "timecode.mp4").string());
  bool made = false;
  if (Name == "timecode.mp4") {
    // 90 s of 320x240 frames at 10 per second carrying TimeCode, with a 440 Hz sine in AAC. -g 20
    // gives a keyframe every 20 frames, which is every 2 s at this rate. +faststart moves the
    // index to the front of the file.
    made =
        Run("ffmpeg",
            FfmpegArgs(
                {"-f",        "lavfi",
                 "-i",        QString("color=size=320x240:rate=10:duration=%1,%2").arg(Length).arg(TimeCode),
                 "-f",        "lavfi",
                 "-i",        QString("sine=frequency=440:duration=%1").arg(Length),
                 "-c:v",      "libx264",
                 "-preset",   "ultrafast",
                 "-pix_fmt",  "yuv420p",
                 "-g",        "20",
                 "-c:a",      "aac",
                 "-b:a",      "48k",
                 "-movflags", "+faststart",
                 "-f",        "mp4",
                 tmp}));
  } else if (Name == "timecode.mkv") {
    // Only called so that the source exists. Its result is not needed, because source already
    // names that path.
    Media("timecode.mp4");
    // Copies the streams into Matroska without encoding again, so frames, timecodes and length
    // match the mp4.
    made = Run("ffmpeg", FfmpegArgs({"-i", source, "-c", "copy", "-f", "matroska", tmp}));
  } else if (Name == "timecode.webm") {
    Media("timecode.mp4");
    // WebM takes VP8 and Opus, so this form is encoded again. The realtime deadline and cpu-used 8
    // keep that fast, and -g 20 keeps the same keyframe spacing as the mp4.
    made = Run("ffmpeg", FfmpegArgs({"-i", source, "-c:v", "libvpx", "-deadline", "realtime", "-cpu-used",
                                     "8", "-b:v", "300k", "-g", "20", "-c:a", "libopus", "-f", "webm", tmp}));
  } else if (Name == "hls") {
    Media("timecode.mp4");
    // For hls the temporary name is a folder. ffmpeg writes the playlist and its parts into it,
    // and the whole folder is renamed to hls below.
    QDir().mkpath(tmp);
    // A vod playlist of 4 s parts copied from the mp4. It is a finished playlist with a known
    // length, which the seek test expects to behave like a file.
    made = Run("ffmpeg",
               FfmpegArgs({"-i", source, "-c", "copy", "-f", "hls", "-hls_time", "4", "-hls_playlist_type",
                           "vod", "-hls_segment_filename", tmp + "/part%03d.ts", tmp + "/index.m3u8"}));
  } else if (Name == "tone.m4a" || Name == "tone.mp3" || Name == "tone.opus") {
    // The three tone files differ only in codec and container: AAC in mp4, MP3, and Opus in Ogg.
    // Each holds 6 s of 440 Hz at 48000 samples per second, the length and pitch the sound and
    // speed tests check.
    const QString codec = Name == "tone.m4a" ? "aac" : Name == "tone.mp3" ? "libmp3lame" : "libopus";
    const QString format = Name == "tone.m4a" ? "mp4" : Name == "tone.mp3" ? "mp3" : "ogg";
    made = Run("ffmpeg", FfmpegArgs({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=6",
                                     "-c:a", codec, "-b:a", "96k", "-f", format, tmp}));
  }
  // Failures of rename and remove go into ec instead of being thrown, so any failure shows up only
  // in the existence check. After a good rename, remove_all finds nothing; after a failed run, it
  // clears the partial output.
  std::error_code ec;
  if (made) fs::rename(tmp.toStdString(), path, ec);
  fs::remove_all(tmp.toStdString(), ec);
  // A failure is recorded but the path is still returned, so the calling test goes on with a file
  // that is not there.
  EXPECT_TRUE(fs::exists(path)) << "cannot make " << Name;
  return path;
}

// Wraps an engine whose callbacks record each new state and each error message, in order. Tests
// can then count errors after the fact.
struct TEngineProbe {
  TGstMediaEngine Engine;
  std::vector<EState> States;
  std::vector<std::string> Errors;
  TEngineProbe() {
    // The callbacks are set in the constructor, before any Open, so no change is missed. They
    // capture this, so a probe must stay where it was made.
    Engine.Callbacks().StateChange = [this](EState, EState New) { States.push_back(New); };
    Engine.Callbacks().Error = [this](const std::string& Why) { Errors.push_back(Why); };
  }
  // Polls the engine's current state rather than the recorded list. The default wait is 60 s.
  bool WaitForState(EState State, int Ms = 60000) {
    return WaitFor([&] { return Engine.State() == State; }, Ms);
  }
};

// The seekable forms, as files and served.
struct RForm {
  // Name becomes the test's suffix, and File is a name given to Media.
  const char* Name;
  const char* File;
  // When true, the media is reached through a local HTTP server instead of its path.
  bool Served;
};

class SeekableForm : public ::testing::TestWithParam<RForm> {};

TEST_P(SeekableForm, SeeksToTheMiddleAndShowsThePictureOfThatTime) {
  const RForm& form = GetParam();
  const fs::path media = Media(form.File);
  std::unique_ptr<TStaticHttpServer> server;
  std::string address = media.string();
  if (form.Served) {
    // The server serves the media folder, so an address is its URL plus the file name. For hls it
    // is the folder name plus /index.m3u8.
    server = std::make_unique<TStaticHttpServer>(media.parent_path());
    address = server->Url() + form.File + (std::string(form.File) == "hls" ? "/index.m3u8" : "");
  }
  TEngineProbe probe;
  probe.Engine.SetVolume(0);
  probe.Engine.Open(address);
  ASSERT_TRUE(probe.WaitForState(EState::Playing)) << probe.Engine.LastError();
  EXPECT_NEAR(probe.Engine.Duration(), Length, 1.0);
  // The seek is only asked once playback has moved at least half a second.
  ASSERT_TRUE(WaitFor([&] { return probe.Engine.Position() >= 0.5; }));

  // Started just before Seek, so the printed time covers the seek up to the first frame of the new
  // time.
  QElapsedTimer asked;
  asked.start();
  probe.Engine.Seek(60);
  // Position already gives the asked time within 0.01 s right after Seek, before any frame of that
  // time is drawn.
  EXPECT_NEAR(probe.Engine.Position(), 60, 0.01);
  double shown = -1;
  // Accepts a frame reading from 59.9 up to under 62 s. That allows the frame one tenth before 60,
  // and playback moving on before a frame is read.
  ASSERT_TRUE(WaitFor([&] {
    const QImage frame = probe.Engine.CurrentFrame();
    // A null frame is read as -1. It never passes, and the failure message then shows -1.
    shown = frame.isNull() ? -1 : ReadTimeCode(frame);
    return shown >= 59.9 && shown < 62;
  })) << "the picture shows "
      << shown;
  // Printed for information only; no bound is checked on it.
  std::printf("%s: the picture of 60 s drawn %lld ms after the seek was asked\n", form.Name,
              static_cast<long long>(asked.elapsed()));
  // Once the right picture is drawn, Position must agree with it within a second.
  EXPECT_NEAR(probe.Engine.Position(), shown, 1.0);
  // A served file may fill its buffer again after the jump, then plays on.
  EXPECT_TRUE(probe.WaitForState(EState::Playing));
}

// Each file form appears both as a file and served. hls appears only served, because it is a
// folder of parts with a playlist.
const RForm Forms[] = {
    {"Mp4File", "timecode.mp4", false},
    {"MatroskaFile", "timecode.mkv", false},
    {"WebmFile", "timecode.webm", false},
    {"ServedMp4", "timecode.mp4", true},
    {"ServedMatroska", "timecode.mkv", true},
    {"ServedWebm", "timecode.webm", true},
    {"ServedHls", "hls", true},
};
// The suffix is the Name field, giving for example
// StreamForms/SeekableForm.SeeksToTheMiddleAndShowsThePictureOfThatTime/ServedHls.
INSTANTIATE_TEST_SUITE_P(StreamForms, SeekableForm, ::testing::ValuesIn(Forms),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Sound only: it plays, has a length, and no picture.
TEST(SoundOnly, PlaysEachFormWithItsLengthAndNoPicture) {
  // Each form gets its own probe and engine. A failing ASSERT leaves the test, so the forms after
  // it are not tried.
  for (const char* name : {"tone.m4a", "tone.mp3", "tone.opus"}) {
    TEngineProbe probe;
    probe.Engine.SetVolume(0);
    probe.Engine.Open(Media(name).string());
    ASSERT_TRUE(probe.WaitForState(EState::Playing)) << name << ": " << probe.Engine.LastError();
    EXPECT_NEAR(probe.Engine.Duration(), 6.0, 0.2) << name;
    // A width of 0 and a null frame together show that no picture stream was found.
    EXPECT_EQ(probe.Engine.ImageSourceWidth(), 0) << name;
    EXPECT_TRUE(probe.Engine.CurrentFrame().isNull()) << name;
  }
}

// What a recorded wave file holds: its samples per second, and the frequency of its tone counted
// by upward zero crossings over its middle.
struct RWave {
  // Stays 0 until a fmt chunk is read. Seconds then gives 0 instead of dividing by zero.
  int Rate = 0;
  std::vector<int16_t> Samples;
  // For example, 192000 samples at 48000 per second give 4 s, the length expected at speed 1.5.
  double Seconds() const { return Rate ? static_cast<double>(Samples.size()) / Rate : 0; }
  double Frequency() const {
    // Counts only over the middle three fifths, leaving out the first and last fifth of the
    // recording.
    const size_t from = Samples.size() / 5, to = Samples.size() * 4 / 5;
    int crossings = 0;
    // A crossing is a negative sample followed by one at or above zero, and the bool adds 1. A 440
    // Hz tone crosses upward 440 times a second. Over the 2.4 s window of a 4 s file that is about
    // 1056 crossings, and 1056 / 2.4 gives 440.
    for (size_t i = from + 1; i < to; ++i) crossings += Samples[i - 1] < 0 && Samples[i] >= 0;
    return crossings / (static_cast<double>(to - from) / Rate);
  }
};

RWave ReadWave(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RWave wave;
  // Anything shorter than the 12-byte RIFF header, or not starting with RIFF, gives an empty wave
  // with Rate 0. The test's ASSERT_GT on Rate then reports it.
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return wave;
  // Reads four bytes as little-endian by shifting in from the highest byte down. The bytes 01 00
  // 00 00 give 1.
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
  };
  // Chunks start after the 12-byte header, each with a 4-byte id and a 4-byte size before its
  // body.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    // The declared size is clamped to the bytes left, so a chunk claiming more than the file holds
    // is read only as far as the file goes.
    const size_t size = std::min<size_t>(u32(at + 4), bytes.size() - at - 8);
    // In the fmt body, the sample rate follows the 2-byte format tag and the 2-byte channel count,
    // which puts it at at+12.
    if (id == "fmt ") wave.Rate = static_cast<int>(u32(at + 12));
    if (id == "data") {
      // Samples are 16 bits, so an odd last byte of the data is dropped.
      wave.Samples.resize(size / 2);
      std::memcpy(wave.Samples.data(), bytes.data() + at + 8, wave.Samples.size() * 2);
    }
    // Chunk bodies are padded to an even length. A 5-byte chunk at 12 moves the reader to 12+8+5+1
    // = 26.
    at += 8 + size + (size & 1);
  }
  return wave;
}

TEST(Speed, KeepsTheVoicesPitchAndTakesTheLengthOverTheRate) {
  test::TTempDir dir;
  for (const double rate : {1.5, 0.75}) {
    // std::to_string gives six decimals, so the files are named rate-1.500000.wav and
    // rate-0.750000.wav.
    const fs::path out = dir.Path() / ("rate-" + std::to_string(rate) + ".wav");
    // Converts to mono signed 16-bit little-endian and writes WAV to out, the layout ReadWave
    // parses.
    const std::string sink =
        "audioconvert ! audio/x-raw,format=S16LE,channels=1 ! wavenc ! filesink location=\"" + out.string() +
        "\"";
    ::setenv("LECTURE_AUDIO_SINK", sink.c_str(), 1);
    TEngineProbe probe;
    // The rate is set before Open, so the whole file plays at that speed.
    probe.Engine.SetRate(rate);
    probe.Engine.Open(Media("tone.m4a").string());
    ASSERT_TRUE(probe.WaitForState(EState::Playing)) << probe.Engine.LastError();
    // Played to its end, the player stands stopped and the file is whole.
    ASSERT_TRUE(probe.WaitForState(EState::Stopped));
    ::unsetenv("LECTURE_AUDIO_SINK");
    const RWave wave = ReadWave(out);
    ASSERT_GT(wave.Rate, 0) << out;
    // The expected length is 6 s over the rate: 4 s at 1.5 and 8 s at 0.75, each within 5%.
    EXPECT_NEAR(wave.Seconds(), 6.0 / rate, 6.0 / rate * 0.05) << "at " << rate;
    // 440 Hz within 8.8 Hz at both rates. If the pitch moved with the speed, 1.5 would give 660
    // Hz.
    EXPECT_NEAR(wave.Frequency(), 440, 440 * 0.02) << "at " << rate;
  }
}

TEST(Failures, SayWhyInOneLineAndNeitherPlayNorHang) {
  test::TTempDir dir;
  TStaticHttpServer server(dir.Path());
  // Each case has words its error message must contain: a local file that is not there, a served
  // file that is not there, and a file of plain text.
  dir.Write("broken.mp4", "this is not a media file\n");
  const struct {
    std::string Address;
    const char* Says;
  } cases[] = {
      {(dir.Path() / "missing.mp4").string(), "No such file"},
      {server.Url() + "missing.mp4", "404"},
      {(dir.Path() / "broken.mp4").string(), "determine type"},
  };
  for (const auto& c : cases) {
    TEngineProbe probe;
    probe.Engine.Open(c.Address);
    // Waits only for the first error. The size check that follows sees only errors that arrived by
    // then.
    ASSERT_TRUE(WaitFor([&] { return !probe.Errors.empty(); })) << c.Address;
    EXPECT_EQ(probe.Errors.size(), 1u) << c.Address;
    EXPECT_NE(probe.Errors[0].find(c.Says), std::string::npos) << c.Address << ": " << probe.Errors[0];
    EXPECT_EQ(probe.Errors[0].find('\n'), std::string::npos) << probe.Errors[0];
    EXPECT_EQ(probe.Engine.State(), EState::Stopped);
    probe.Engine.Play();
    // Five rounds of the event loop give any queued state change from Play a chance to arrive
    // before the state is checked again.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(probe.Engine.State(), EState::Stopped);
  }
}

// A process that runs until the test ends.
class TChild {
 public:
  // Standard output is thrown away and errors are passed through. A program that fails to start is
  // recorded as a failure, and the test goes on.
  TChild(const QString& Program, const QStringList& Arguments) {
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.setStandardOutputFile(QProcess::nullDevice());
    FProcess.start(Program, Arguments);
    EXPECT_TRUE(FProcess.waitForStarted()) << Program.toStdString();
  }
  ~TChild() {
    // Asks the program to end, waits up to 5 s, then kills it. It waits once more so the process
    // has ended before FProcess is destroyed.
    FProcess.terminate();
    if (!FProcess.waitForFinished(5000)) FProcess.kill();
    FProcess.waitForFinished(5000);
  }

 private:
  QProcess FProcess;
};

// A live source whose pictures show the time since it started; the delay from a picture sent to the
// same picture in the engine is that time against the clock of the test, counted from the sender's
// start (which it overstates by the sender's own start-up, a few tens of ms).
QStringList LiveTimeCodeSource() {
  // -re makes ffmpeg feed its input at its own rate, so frames go out in real time and the
  // timecode follows the clock. -g 25 gives one keyframe each second at 25 frames per second.
  return {"-re",
          "-f",
          "lavfi",
          "-i",
          QString("color=size=320x240:rate=25,%1").arg(TimeCode),
          "-c:v",
          "libx264",
          "-preset",
          "ultrafast",
          "-tune",
          "zerolatency",
          "-g",
          "25",
          "-pix_fmt",
          "yuv420p"};
}

// Each time the picture read changes, the delay is the seconds since the sender started minus the
// time the picture shows. A picture reading 3.2 s seen at 3.45 s counts 250 ms.
void ReportDelay(const char* What, TEngineProbe& Probe, const QElapsedTimer& SenderStarted) {
  std::vector<double> delays;
  double last = -1;
  // Stops at 50 delays or after 30 s. Its result is ignored, so fewer delays are still reported,
  // and only none at all fails.
  WaitFor(
      [&] {
        const QImage frame = Probe.Engine.CurrentFrame();
        if (frame.isNull()) return false;
        const double shown = ReadTimeCode(frame);
        // A picture polled again is not counted twice. Only a change from the last reading adds a
        // delay.
        if (shown != last) delays.push_back(SenderStarted.elapsed() / 1000.0 - shown);
        last = shown;
        return delays.size() >= 50;
      },
      30000);
  ASSERT_FALSE(delays.empty());
  std::sort(delays.begin(), delays.end());
  // After sorting, the median is the element at size/2 and the largest is the last.
  std::printf(
      "%s: from a picture sent to the same picture ready to draw, median %.0f ms, max %.0f ms over %zu "
      "pictures\n",
      What, delays[delays.size() / 2] * 1000, delays.back() * 1000, delays.size());
}

TEST(LiveStreams, PlaysMpegTsFromAMulticastGroup) {
  LECTURE_REQUIRE_PRIVATE_NETWORK();
  QElapsedTimer started;
  started.start();
  // -muxdelay 0 and -muxpreload 0 remove the MPEG-TS muxer's default delay from the stream's
  // timestamps.
  TChild sender("ffmpeg", FfmpegArgs(LiveTimeCodeSource() +
                                     QStringList{"-muxdelay", "0", "-muxpreload", "0", "-f", "mpegts",
                                                 "udp://239.255.42.7:5004?pkt_size=1316"}));
  TEngineProbe probe;
  // Opens the same group and port the sender writes to.
  probe.Engine.Open("udp://239.255.42.7:5004");
  ASSERT_TRUE(probe.WaitForState(EState::Playing)) << probe.Engine.LastError();
  ASSERT_TRUE(WaitFor([&] { return !probe.Engine.CurrentFrame().isNull(); }));
  // The engine must report the stream as live.
  EXPECT_TRUE(probe.Engine.Live());
  EXPECT_EQ(probe.Engine.CurrentFrame().size(), QSize(320, 240));
  // A live source neither seeks nor has a length.
  EXPECT_EQ(probe.Engine.Duration(), 0);
  ReportDelay("multicast MPEG-TS", probe, started);
}

TEST(LiveStreams, PlaysAnHlsPlaylistBeingWritten) {
  test::TTempDir dir;
  QElapsedTimer started;
  started.start();
  // The playlist lists 1 s parts and keeps only the last five, deleting older parts, so it is
  // rewritten while the test runs.
  TChild writer("ffmpeg",
                FfmpegArgs(LiveTimeCodeSource() +
                           QStringList{"-f", "hls", "-hls_time", "1", "-hls_list_size", "5", "-hls_flags",
                                       "delete_segments",
                                       QString::fromStdString((dir.Path() / "live.m3u8").string())}));
  // The server is started and the stream opened only once the first playlist exists, so the first
  // request finds it.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir.Path() / "live.m3u8"); }));
  TStaticHttpServer server(dir.Path());
  TEngineProbe probe;
  probe.Engine.Open(server.Url() + "live.m3u8");
  ASSERT_TRUE(probe.WaitForState(EState::Playing)) << probe.Engine.LastError();
  ASSERT_TRUE(WaitFor([&] { return !probe.Engine.CurrentFrame().isNull(); }));
  EXPECT_EQ(probe.Engine.CurrentFrame().size(), QSize(320, 240));
  ReportDelay("live HLS", probe, started);
}

}  // namespace
}  // namespace lecture
