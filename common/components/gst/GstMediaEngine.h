#pragma once
// The media engine behind both media player components: GStreamer's playbin driven directly. It
// speaks in neutral terms (seconds, linear volume, four states); each component maps them to its own
// units and state codes. No widgets here: pictures leave as images that the components' own video
// widget paints, so the windows holding a video can move, float and change parents freely.
//
// Everything GStreamer reports on its own threads is handed to the thread that made the engine
// (the UI thread) through Qt's posted events; every callback runs there, never from inside the call
// that caused it.
#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

namespace lecture {

class TGstMediaEngine : public QObject {
  Q_OBJECT

 public:
  enum class EState { Stopped, Paused, Playing, Buffering };

  struct RCallbacks {
    std::function<void(EState OldState, EState NewState)> StateChange;
    // The position jumped (a seek), not the steady advance of playing.
    std::function<void(double OldPosition, double NewPosition)> PositionJump;
    // One script command of the media's text track, delivered once as playing reaches its cue.
    std::function<void(const std::string& Type, const std::string& Param)> ScriptCommand;
    std::function<void(bool Start)> Buffering;
    // The media cannot be played; Why is one line for a person.
    std::function<void(const std::string& Why)> Error;
    // A new picture is ready (CurrentFrame), or its size changed.
    std::function<void()> Frame;
  };

  explicit TGstMediaEngine(QObject* Parent = nullptr);
  ~TGstMediaEngine() override;

  RCallbacks& Callbacks() { return FCallbacks; }

  // Empty closes the media. An address without a scheme is a local file path; "udp://GROUP:PORT"
  // is an MPEG-TS stream on a multicast group.
  void Open(const std::string& Address);
  std::string Source() const { return FSource; }
  void SetAutoStart(bool Value) { FAutoStart = Value; }
  bool AutoStart() const { return FAutoStart; }

  void Play();
  void Pause();
  void Stop();
  double Position() const;
  // A seek asked before the media is ready is carried out once it is.
  void Seek(double Seconds);
  double Duration() const;
  int ImageSourceWidth() const;
  int ImageSourceHeight() const;
  int BufferingProgress() const;
  // The state of the last StateChange delivered; Stopped before any.
  EState State() const { return FReported; }
  // A live source (multicast, a live playlist): it neither pauses its clock nor seeks.
  bool Live() const { return FLive; }
  // Why the media last failed; empty while it plays.
  std::string LastError() const { return FLastError; }

  void SetVolume(double Linear);  // 0..1
  double Volume() const { return FVolume; }
  void SetMuted(bool Value);
  bool Muted() const { return FMuted; }
  // Playing speed (1 normal), finite and from 1/16 to 16, else ignored; kept for every media opened
  // later. The voice keeps its pitch (scaletempo).
  void SetRate(double Value);
  double Rate() const { return FRate; }

  // The newest picture; null before the first one. Cheap: the image shares the decoder's buffer.
  QImage CurrentFrame() const;

  // Splits one subtitle cue into script commands: one per non-empty line, "TYPE PARAM" with the type
  // up to the first blank and the rest, trimmed, as the parameter. Markup is dropped and the usual
  // escapes undone.
  static void ParseCue(const QString& Text,
                       const std::function<void(const std::string&, const std::string&)>& Command);
  // The URI GStreamer opens for an address: a path becomes a file URI, "udp://" gets a multicast
  // source, other schemes stay as written.
  static std::string UriOf(const std::string& Address);

  // What GStreamer's threads share with the engine (inside the engine's unit only).
  struct RLink;

 private:
  class TPipeline;

  void Close();
  void Handle(GstMessage* Message, unsigned Opening);
  void Prerolled();
  void SeekNow(std::int64_t Nanoseconds);
  void TakeCue(const QString& Text, unsigned Opening);
  void Fail(const std::string& Why);
  void SetPipelineState(int State);
  void ScheduleUpdate();
  void Update();
  EState Current() const;
  void ApplyVolume();

  RCallbacks FCallbacks;
  std::shared_ptr<RLink> FLink;
  std::unique_ptr<TPipeline> FPipeline;
  std::string FSource;
  bool FAutoStart = true;
  // Counts openings, so that what an older pipeline reports late is not taken for the new one's.
  unsigned FOpenings = 0;

  EState FTarget = EState::Stopped;  // what the owner asked for
  EState FReported = EState::Stopped;
  bool FBufferingReported = false;
  bool FUpdatePending = false;
  bool FPrerolled = false;       // the pipeline holds a picture and knows its media
  bool FReachedPlaying = false;  // playing since the last play asked for
  bool FLive = false;
  bool FSeekable = false;
  bool FFailed = false;
  int FBufferingPercent = 100;
  // A seek or rate asked for before the media was ready (ns, -1 none), and the one in flight.
  std::int64_t FPendingSeekNs = -1;
  std::int64_t FSeekTargetNs = -1;
  bool FRateDirty = false;
  double FStoppedPosition = 0;
  mutable std::int64_t FLastPositionNs = 0;
  mutable double FDuration = 0;
  std::string FLastError;
  std::string FMissingPart;

  double FVolume = 1;
  bool FMuted = false;
  double FRate = 1;
};

}  // namespace lecture
