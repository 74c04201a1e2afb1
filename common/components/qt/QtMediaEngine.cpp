#include "common/components/qt/QtMediaEngine.h"

#include <QDir>
#include <QKeyEvent>
#include <QMediaMetaData>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>
#include <algorithm>
#include <cmath>
#include <utility>

#include "common/components/qt/QtFillParent.h"

namespace lecture {
namespace {
// How long a play waits for a source that keeps buffering without ever reporting itself loaded.
constexpr int StartAnywayMs = 3000;
}  // namespace

TQtMediaEngine::TQtMediaEngine(QWidget* Parent, bool FillParent)
    : FPlayer(new QMediaPlayer(this)), FAudio(new QAudioOutput(this)), FVideo(new QVideoWidget(Parent)) {
  if (FillParent) new TQtFillParent(FVideo, Parent);
  FVideo->setAttribute(Qt::WA_DeleteOnClose, false);
  FVideo->installEventFilter(this);
  FPlayer->setAudioOutput(FAudio);
  FPlayer->setVideoOutput(FVideo);

  // Qt reports some changes from inside the call that caused them (play() emits its new state before
  // returning). The components promise events after the call, so every change is looked at once the
  // event loop runs again, and only what differs from the last report is delivered.
  connect(FPlayer, &QMediaPlayer::playbackStateChanged, this, [this] {
    ApplyPendingSeek();
    ScheduleUpdate();
  });
  connect(FPlayer, &QMediaPlayer::seekableChanged, this, [this] { ApplyPendingSeek(); });
  connect(FPlayer, &QMediaPlayer::mediaStatusChanged, this, [this] { ScheduleUpdate(); });
  connect(FPlayer, &QMediaPlayer::errorOccurred, this, [this] { ScheduleUpdate(); });
  // Script commands travel in the media's text track; it is not shown, only read.
  connect(FPlayer, &QMediaPlayer::tracksChanged, this, [this] {
    if (!FPlayer->subtitleTracks().isEmpty() && FPlayer->activeSubtitleTrack() < 0)
      FPlayer->setActiveSubtitleTrack(0);
  });
  connect(FPlayer, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus Status) {
    if (Status == QMediaPlayer::InvalidMedia || Status == QMediaPlayer::NoMedia) {
      FStartWhenLoaded = false;
      FPendingSeekMs = -1;
    }
    ApplyPendingSeek();
    if (Status == QMediaPlayer::EndOfMedia) {
      FStoppedPosition = 0;
      FRateApplied = false;
    }
    // The tracks are known once the media is loaded. A source that only ever reports buffering
    // (a live source that never prerolls) starts after a grace period, losing its first cues.
    if (!FStartWhenLoaded) return;
    if (Status == QMediaPlayer::BufferedMedia || Status == QMediaPlayer::BufferingMedia ||
        Status == QMediaPlayer::StalledMedia) {
      QTimer::singleShot(StartAnywayMs, this, [this, opened = FOpenings] {
        if (opened == FOpenings) StartIfWaiting();
      });
      return;
    }
    if (Status != QMediaPlayer::LoadedMedia) return;
    StartIfWaiting();
  });
  connect(FVideo->videoSink(), &QVideoSink::subtitleTextChanged, this,
          [this](const QString& Text) { SubtitleText(Text); });
}

TQtMediaEngine::~TQtMediaEngine() {
  FCallbacks = {};
  FPlayer->stop();
  // The widget may live in a host that outlives us; it goes with the engine.
  delete FVideo.data();
}

void TQtMediaEngine::Open(const std::string& Address) {
  FSource = Address;
  FRateApplied = false;
  FPendingSeekMs = -1;
  ++FOpenings;
  FStoppedPosition = 0;
  FLastCue.clear();
  FStartWhenLoaded = false;
  const QString text = QString::fromStdString(Address).trimmed();
  if (text.isEmpty()) {
    FPlayer->stop();
    FPlayer->setSource(QUrl());
    ScheduleUpdate();
    return;
  }
  FPlayer->setSource(QUrl::fromUserInput(text, QDir::currentPath(), QUrl::AssumeLocalFile));
  // Auto start waits for the media to be loaded: the text track must be chosen before playing
  // begins, or the engine drops the cues it reads ahead.
  FStartWhenLoaded = FAutoStart && FPlayer->mediaStatus() == QMediaPlayer::LoadingMedia;
  if (FAutoStart && !FStartWhenLoaded) FPlayer->play();
  ScheduleUpdate();
}

void TQtMediaEngine::Play() {
  // Like auto start, a play asked for while the media loads waits for the text track.
  FStartWhenLoaded = FPlayer->mediaStatus() == QMediaPlayer::LoadingMedia;
  if (!FStartWhenLoaded) FPlayer->play();
  ScheduleUpdate();
}

void TQtMediaEngine::Pause() {
  FStartWhenLoaded = false;
  FPlayer->pause();
  ScheduleUpdate();
}

void TQtMediaEngine::Stop() {
  FStartWhenLoaded = false;
  FPlayer->stop();
  FStoppedPosition = 0;
  FLastCue.clear();
  FRateApplied = false;
  FPendingSeekMs = -1;
  ScheduleUpdate();
}

double TQtMediaEngine::Position() const {
  // A stopped player stands at the start (or where it was sent since), whatever the engine last
  // read from its pipeline.
  if (FPendingSeekMs >= 0) return FPendingSeekMs / 1000.0;
  if (FPlayer->playbackState() == QMediaPlayer::StoppedState && !FStartWhenLoaded) return FStoppedPosition;
  return FPlayer->position() / 1000.0;
}

void TQtMediaEngine::Seek(double Seconds) {
  if (!std::isfinite(Seconds) || Seconds < 0) Seconds = 0;
  const double old = Position();
  const qint64 ms = static_cast<qint64>(std::llround(Seconds * 1000.0));
  FPlayer->setPosition(ms);
  FPendingSeekMs = FPlayer->mediaStatus() == QMediaPlayer::LoadingMedia ? ms : -1;
  FStoppedPosition = Seconds;
  FLastCue.clear();
  // Without media there is no position to jump: nothing is reported, as nothing moved.
  const auto status = FPlayer->mediaStatus();
  if (status == QMediaPlayer::NoMedia || status == QMediaPlayer::InvalidMedia) return;
  QMetaObject::invokeMethod(
      this,
      [this, old, Seconds] {
        if (FCallbacks.PositionJump) FCallbacks.PositionJump(old, Seconds);
      },
      Qt::QueuedConnection);
}

double TQtMediaEngine::Duration() const {
  return FPlayer->duration() / 1000.0;
}

int TQtMediaEngine::ImageSourceWidth() const {
  if (!FPlayer->hasVideo()) return 0;
  const int width = FVideo ? FVideo->videoSink()->videoSize().width() : 0;
  return width > 0 ? width : FPlayer->metaData().value(QMediaMetaData::Resolution).toSize().width();
}

int TQtMediaEngine::ImageSourceHeight() const {
  if (!FPlayer->hasVideo()) return 0;
  const int height = FVideo ? FVideo->videoSink()->videoSize().height() : 0;
  return height > 0 ? height : FPlayer->metaData().value(QMediaMetaData::Resolution).toSize().height();
}

int TQtMediaEngine::BufferingProgress() const {
  // A source that holds all it needs (a local file, a stream read to its end) is fully buffered,
  // whatever the engine last reported while it was still filling.
  const QMediaPlayer::MediaStatus status = FPlayer->mediaStatus();
  if (status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::EndOfMedia) return 100;
  return static_cast<int>(std::lround(std::clamp(FPlayer->bufferProgress(), 0.0f, 1.0f) * 100));
}

void TQtMediaEngine::SetVolume(double Linear) {
  FAudio->setVolume(static_cast<float>(std::clamp(Linear, 0.0, 1.0)));
}
double TQtMediaEngine::Volume() const {
  return FAudio->volume();
}
void TQtMediaEngine::SetMuted(bool Value) {
  FAudio->setMuted(Value);
}
bool TQtMediaEngine::Muted() const {
  return FAudio->isMuted();
}
void TQtMediaEngine::SetRate(double Value) {
  if (!std::isfinite(Value) || Value <= 0) return;
  FRate = Value;
  FPlayer->setPlaybackRate(Value);
  FRateApplied = FReported == EState::Playing;
}

void TQtMediaEngine::ApplyRate() {
  // Media that just began to play runs at normal speed whatever the engine says it holds: the rate
  // is handed over again, through 1 so that the engine does not take it for the one it has.
  if (FRateApplied) return;
  FRateApplied = true;
  if (FRate == 1 && FPlayer->playbackRate() == 1) return;
  FPlayer->setPlaybackRate(1);
  FPlayer->setPlaybackRate(FRate);
}

void TQtMediaEngine::SetStretch(bool Value) {
  if (FVideo) FVideo->setAspectRatioMode(Value ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio);
}
bool TQtMediaEngine::Stretch() const {
  return FVideo && FVideo->aspectRatioMode() == Qt::IgnoreAspectRatio;
}
void TQtMediaEngine::SetFullScreen(bool Value) {
  if (FVideo) FVideo->setFullScreen(Value);
}
bool TQtMediaEngine::FullScreen() const {
  return FVideo && FVideo->isFullScreen();
}
void TQtMediaEngine::SetVisible(bool Value) {
  if (FVideo) FVideo->setVisible(Value);
}
void TQtMediaEngine::SetFocus() {
  if (FVideo) FVideo->setFocus();
}

bool TQtMediaEngine::eventFilter(QObject* Watched, QEvent* Event) {
  // Full screen lasts until the viewer leaves it.
  if (FVideo && Watched == FVideo && Event->type() == QEvent::KeyPress && FVideo->isFullScreen() &&
      static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
    FVideo->setFullScreen(false);
    return true;
  }
  return false;
}

void TQtMediaEngine::ScheduleUpdate() {
  if (FUpdatePending) return;
  FUpdatePending = true;
  QMetaObject::invokeMethod(
      this, [this] { Update(); }, Qt::QueuedConnection);
}

void TQtMediaEngine::ApplyPendingSeek() {
  if (FPendingSeekMs < 0) return;
  const auto status = FPlayer->mediaStatus();
  if (status == QMediaPlayer::LoadingMedia || status == QMediaPlayer::NoMedia || !FPlayer->isSeekable())
    return;
  FPlayer->setPosition(std::exchange(FPendingSeekMs, -1));
}

void TQtMediaEngine::StartIfWaiting() {
  if (!FStartWhenLoaded) return;
  FStartWhenLoaded = false;
  FPlayer->play();
  ScheduleUpdate();
}

bool TQtMediaEngine::BufferingNow() const {
  switch (FPlayer->mediaStatus()) {
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia:
      return true;
    case QMediaPlayer::LoadingMedia:
      return FStartWhenLoaded || FPlayer->playbackState() == QMediaPlayer::PlayingState;
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
      // On the way to playing.
      return FStartWhenLoaded;
    default:
      return false;
  }
}

TQtMediaEngine::EState TQtMediaEngine::Current() const {
  // Media that cannot be opened does not play, whatever was asked of the engine.
  if (FPlayer->mediaStatus() == QMediaPlayer::InvalidMedia) return EState::Stopped;
  switch (FPlayer->playbackState()) {
    case QMediaPlayer::PausedState:
      return EState::Paused;
    case QMediaPlayer::PlayingState:
      return BufferingNow() ? EState::Buffering : EState::Playing;
    default:
      // Opened with auto start: on its way to playing.
      return FStartWhenLoaded && BufferingNow() ? EState::Buffering : EState::Stopped;
  }
}

void TQtMediaEngine::Update() {
  FUpdatePending = false;
  // A handler may free this engine: work from copies and look before touching it again.
  const bool buffering = BufferingNow();
  const EState state = Current();
  auto callbacks = FCallbacks;
  QPointer<TQtMediaEngine> alive(this);
  if (buffering != FBufferingReported) {
    FBufferingReported = buffering;
    if (callbacks.Buffering) callbacks.Buffering(buffering);
    if (!alive) return;
  }
  if (state == EState::Playing) ApplyRate();
  if (state != FReported) {
    const EState old = FReported;
    FReported = state;
    if (callbacks.StateChange) callbacks.StateChange(old, state);
  }
}

void TQtMediaEngine::ParseCue(const QString& Text,
                              const std::function<void(const std::string&, const std::string&)>& Command) {
  // The text track may arrive as markup: drop the tags and undo the escapes of the plain text.
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  static const QRegularExpression blank(QStringLiteral("\\s"));
  QString plain = Text;
  plain.remove(tag);
  plain.replace(QLatin1String("&lt;"), QLatin1String("<"))
      .replace(QLatin1String("&gt;"), QLatin1String(">"))
      .replace(QLatin1String("&quot;"), QLatin1String("\""))
      .replace(QLatin1String("&apos;"), QLatin1String("'"))
      .replace(QLatin1String("&amp;"), QLatin1String("&"));
  for (const QString& raw : plain.split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.isEmpty()) continue;
    const qsizetype at = line.indexOf(blank);
    const QString type = at < 0 ? line : line.left(at);
    const QString param = at < 0 ? QString() : line.mid(at).trimmed();
    Command(type.toStdString(), param.toStdString());
  }
}

void TQtMediaEngine::SubtitleText(const QString& Text) {
  // The sink clears a cue's text when the cue ends and shows it again when playing resumes after a
  // pause; one pass over a cue is one delivery of its commands. Only opening, seeking and stopping
  // start a new pass, so the same text later in that pass counts as the same cue.
  if (Text.trimmed().isEmpty() || Text == FLastCue) return;
  FLastCue = Text;
  if (!FCallbacks.ScriptCommand) return;
  auto command = FCallbacks.ScriptCommand;
  ParseCue(Text, command);
}

}  // namespace lecture
