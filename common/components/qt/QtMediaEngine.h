#pragma once
// The media engine behind both media player components: Qt Multimedia playing into a video widget
// and an audio output. It speaks in neutral terms (seconds, linear volume, four states); each
// component maps them to its own units and state codes.
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QVideoWidget>
#include <functional>
#include <string>

namespace lecture {

class TQtMediaEngine : public QObject {
  Q_OBJECT

 public:
  enum class EState { Stopped, Paused, Playing, Buffering };

  // Events, each delivered from the event loop after the call or the engine change that caused it.
  struct RCallbacks {
    std::function<void(EState OldState, EState NewState)> StateChange;
    std::function<void(double OldPosition, double NewPosition)> PositionJump;
    std::function<void(const std::string& Type, const std::string& Param)> ScriptCommand;
    std::function<void(bool Start)> Buffering;
  };

  // Parent null: no window of its own is ever shown (the length probe plays media that way). With
  // FillParent the picture keeps covering its parent; without, the owner places it.
  explicit TQtMediaEngine(QWidget* Parent, bool FillParent = true);
  ~TQtMediaEngine() override;

  RCallbacks& Callbacks() { return FCallbacks; }

  // Empty closes the media. An address without a scheme is a local file path.
  void Open(const std::string& Address);
  std::string Source() const { return FSource; }
  void SetAutoStart(bool Value) { FAutoStart = Value; }
  bool AutoStart() const { return FAutoStart; }

  void Play();
  void Pause();
  void Stop();
  double Position() const;
  void Seek(double Seconds);
  double Duration() const;
  int ImageSourceWidth() const;
  int ImageSourceHeight() const;
  int BufferingProgress() const;
  // The state of the last StateChange delivered; Stopped before any.
  EState State() const { return FReported; }

  void SetVolume(double Linear);  // 0..1
  double Volume() const;
  void SetMuted(bool Value);
  bool Muted() const;
  // Playing speed (1 normal), finite and above 0, else ignored; kept for every media opened later.
  // Qt 6.4's GStreamer engine plays a speed by seeking at that rate, and its sound path (queue,
  // audioconvert, audioresample, volume, autoaudiosink) holds no tempo filter and takes none from
  // outside: away from 1 the voice's pitch moves with the speed (an octave up at 2x).
  void SetRate(double Value);
  double Rate() const { return FRate; }
  void SetStretch(bool Value);
  bool Stretch() const;
  void SetFullScreen(bool Value);
  bool FullScreen() const;
  void SetVisible(bool Value);
  void SetFocus();

  QMediaPlayer* Player() { return FPlayer; }
  QAudioOutput* AudioOutput() { return FAudio; }
  QVideoWidget* VideoWidget() { return FVideo; }

  // Splits one subtitle cue into script commands: one per non-empty line, "TYPE PARAM" with the type
  // up to the first blank and the rest, trimmed, as the parameter.
  static void ParseCue(const QString& Text,
                       const std::function<void(const std::string&, const std::string&)>& Command);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ScheduleUpdate();
  void StartIfWaiting();
  void ApplyRate();
  void ApplyPendingSeek();
  void Update();
  void SubtitleText(const QString& Text);
  EState Current() const;
  bool BufferingNow() const;

  QMediaPlayer* FPlayer;
  QAudioOutput* FAudio;
  // The widget lives in a host that may be freed before us.
  QPointer<QVideoWidget> FVideo;
  RCallbacks FCallbacks;
  std::string FSource;
  bool FAutoStart = true;
  bool FStartWhenLoaded = false;
  // Counts openings, so that a wait begun for one media does not start the next.
  unsigned FOpenings = 0;
  double FStoppedPosition = 0;
  bool FUpdatePending = false;
  EState FReported = EState::Stopped;
  bool FBufferingReported = false;
  QString FLastCue;
  double FRate = 1;
  // Whether the playing media runs at FRate: the engine drops a rate asked for before the media
  // plays and ignores one equal to the rate it holds.
  bool FRateApplied = true;
  // A position asked for while the media loads, in ms (-1: none): the engine drops a seek until the
  // media is seekable, which it says once the media plays; the position is sent again then.
  qint64 FPendingSeekMs = -1;
};

}  // namespace lecture
