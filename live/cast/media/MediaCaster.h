#pragma once
// The teacher's video and voice beside the screen: GStreamer captures them (a camera and a
// microphone, or any source description: a test pattern, a tone, a file), encodes them as H.264 and
// AAC or Opus, and muxes them into one MPEG-TS stream that goes three ways at once: to a multicast
// group, as live HLS segments and playlist into a served folder (old segments removed), and into a
// recorded file. The lecture's time rides along as script commands ("TIME MS") in a KLV track of
// the same stream, stamped on the same clock as the pictures, so that a viewer turns the screen
// exactly as far as its own video has come.
//
// Everything is reported on the thread that made the caster (the Qt event loop's), never from inside
// a GStreamer thread.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace tovik {

struct RMediaOptions {
  // GStreamer source descriptions; empty leaves that half out.
  std::string VideoSource;
  std::string AudioSource;
  // The picture sent, whatever the source gives: scaled and paced to this.
  int Width = 1280;
  int Height = 720;
  int Fps = 25;
  int VideoKbps = 1500;
  // "aac" or "opus".
  std::string AudioCodec = "aac";
  int AudioKbps = 96;
  // Multicast: empty group sends none.
  std::string Group;
  int Port = 0;
  int Ttl = 1;
  // Live HLS: empty folder writes none.
  std::string HlsDir;
  int SegmentSeconds = 2;
  int KeepSegments = 10;
  // The recorded video file; empty records none.
  std::string RecordFile;
  // How often the lecture time is put into the stream.
  int TimeEveryMs = 250;
};

// Names of the HLS files in the folder.
inline constexpr const char* kHlsPlaylist = "live.m3u8";
inline constexpr const char* kHlsSegments = "live%05d.ts";

// A part the caster needs is not installed, or the options cannot make a pipeline.
class EMediaCast : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TMediaCaster : public QObject {
 public:
  // lectureTime gives the lecture's time now, in ms, as the screen's pictures are stamped.
  TMediaCaster(RMediaOptions options, std::function<std::uint32_t()> lectureTime);
  ~TMediaCaster() override;

  // Whether GStreamer has an element of that name (an optional part of a source description).
  static bool Installed(const std::string& element);

  // The pipeline this caster runs, as gst-launch-1.0 would take it (the time track and the recorder
  // are named elements that Start fills and drains).
  std::string Description() const;

  // Builds and starts the pipeline. Throws EMediaCast when an element is missing or the pipeline
  // cannot be made; a source that fails once running is reported through OnFailed.
  void Start();
  // Ends the stream so that the recording and the last segment are whole, then stops. Waits at
  // most a few seconds for a source that does not end.
  void Stop();
  bool Running() const { return FPipeline != nullptr; }

  // The media channel failed (a camera or microphone missing or busy, an encoder error): one line
  // for a person. The caster has stopped; the screen channel is not its business.
  void OnFailed(std::function<void(const std::string&)> handler) { FOnFailed = std::move(handler); }
  // Writing the recorded file failed (a full disk): one line. The live channels go on; the file
  // keeps what was written, and it plays.
  void OnRecordFailed(std::function<void(const std::string&)> handler) {
    FOnRecordFailed = std::move(handler);
  }

  // The lecture's time at the recorded file's start (its position 0), once the first bytes are
  // written; until then the lecture's time when the pipeline started.
  std::uint32_t RecordOrigin() const;
  // The pipeline's running time now in ms (the time its sources stamp what they capture now), or
  // -1 while it is not playing.
  std::int64_t RunningMs() const;
  std::uint64_t RecordedBytes() const;

  // The recorded file as its writer thread and the caster share it.
  struct RRecord;

 private:
  void PollBus();
  void PushTime();
  void Fail(const std::string& why);
  void Teardown();

  RMediaOptions FOptions;
  std::function<std::uint32_t()> FLectureTime;
  std::shared_ptr<RRecord> FRecord;
  std::uint32_t FOrigin = 0;  // the lecture's time at the pipeline's running time 0
  void* FPipeline = nullptr;  // GstElement*
  void* FCues = nullptr;      // GstElement* (appsrc)
  QTimer FBusTimer;
  QTimer FTimeTimer;
  std::function<void(const std::string&)> FOnFailed;
  std::function<void(const std::string&)> FOnRecordFailed;
};

}  // namespace tovik
