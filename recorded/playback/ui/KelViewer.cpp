#include "recorded/playback/ui/KelViewer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "recorded/model/KelBase.h"
#include "recorded/model/KelUtils.h"

namespace kalvora {

using lecture::IMediaPlayer;
using lecture::TAlign;

namespace {
// The pages read only what lies beside the courseware (or beneath its address). Set with every
// page, as the courseware's place is known only once it is opened.
void ConfineToCourseware(lecture::IWebPage& page, const TDataCache& resolver) {
  const RDataTransfer& transfer = resolver.Transfer;
  if (transfer.DataTransferType == DT_LOCAL)
    page.SetAllowedRoot(transfer.LocalFolder.empty() ? std::string(".") : transfer.LocalFolder);
  else
    page.SetAllowedRoot(transfer.HttpFolder);
}

// Gives the keyboard to the player whenever its panel changes size, so that the player's own keys
// work in the video area wherever it has just been laid out.
class TFocusOnResize : public QObject {
 public:
  TFocusOnResize(QWidget* panel, std::function<void()> focus) : QObject(panel), FFocus(std::move(focus)) {
    panel->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize && FFocus) FFocus();
    return false;
  }

 private:
  std::function<void()> FFocus;
};

// A live-time parameter: a decimal integer of 32 bits, with an optional sign.
std::int32_t ParseLiveTime(const std::string& text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  std::int32_t value = 0;
  auto [end, ec] = std::from_chars(first, last, value);
  if (first == last || ec != std::errc() || end != last)
    throw std::invalid_argument("'" + text + "' is not a valid integer value");
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The video area

TAsfPlayer::TAsfPlayer(QWidget* owner, QWidget* parent, lecture::IComponentFactory& components)
    : FOwner(owner) {
  FPanel = new lecture::TPanel(parent, "VideoPanel");
  FPanel->SetColor(Qt::black);
  FPanel->setAccessibleName("kk");
  // Shown before it is aligned: a host already on screen would otherwise leave a new child hidden
  // and unplaced, and the player would be made in a panel of no size.
  FPanel->show();
  if (parent) lecture::SetAlign(FPanel, TAlign::alClient);
  FPlayer = components.CreateMediaPlayer(parent ? static_cast<lecture::THostWindow>(FPanel.data()) : nullptr);
  FPlayer->Events().PlayStateChange = [this](int state) { PlayStateChange(state); };
  if (parent) {
    try {
      FPlayer->SetStretchToFit(true);
    } catch (const std::exception&) {
      // The picture then keeps its own size.
    }
  }
  new TFocusOnResize(FPanel, [this] {
    if (!FPanel) return;
    FPanel->setFocus();
    try {
      FPlayer->SetFocus();
    } catch (const std::exception&) {
    }
  });
}

TAsfPlayer::~TAsfPlayer() {
  // An error in any step ends the teardown quietly.
  try {
    FPlayer->Events().PlayStateChange = nullptr;
    FPlayer.reset();
    delete FPanel.data();
  } catch (...) {
  }
}

void TAsfPlayer::SetUrl(const std::string& address) {
  FPlayer->SetURL(address);
}
void TAsfPlayer::Play() {
  FPlayer->Play();
}
void TAsfPlayer::Pause() {
  FPlayer->Pause();
}
void TAsfPlayer::Stop() {
  FPlayer->Stop();
}

std::int32_t TAsfPlayer::GetPosition() const {
  const double ms = std::nearbyint(FPlayer->GetCurrentPosition() * 1000.0);
  if (!std::isfinite(ms)) return 0;
  return static_cast<std::int32_t>(std::clamp(ms, -2147483648.0, 2147483647.0));
}

void TAsfPlayer::SetPosition(std::int32_t ms) {
  FPlayer->SetCurrentPosition(static_cast<std::uint32_t>(ms) / 1000.0);
}

void TAsfPlayer::SetFullScreen(bool on) {
  FPlayer->SetFullScreen(on);
}

void TAsfPlayer::SetRate(double rate) {
  FPlayer->SetRate(rate);
}

void TAsfPlayer::SetVisible(bool on) {
  if (FPanel) FPanel->setVisible(on);
  FPlayer->SetVisible(on);
}

void TAsfPlayer::SetStretch(bool fit) {
  FPlayer->SetStretchToFit(fit);
}

void TAsfPlayer::SetOnPositionChange(std::function<void(double, double)> handler) {
  FPlayer->Events().PositionChange = std::move(handler);
}

void TAsfPlayer::SetOnScriptCommand(std::function<void(const std::string&, const std::string&)> handler) {
  FPlayer->Events().ScriptCommand = std::move(handler);
}

void TAsfPlayer::PlayStateChange(int state) {
  // Sound without a picture needs no more room than the captions and the player's control bar.
  if (state == IMediaPlayer::psPlaying && FOwner) {
    try {
      if (FPlayer->GetImageSourceWidth() == 0) FOwner->resize(FOwner->width(), SoundOnlyHostHeight);
    } catch (const std::exception&) {
    }
  }
  if (auto handler = FOnPlayState) handler(state);
}

// ---------------------------------------------------------------------------------------------
// The lecture view

TLectureViewer::TLectureViewer(TKelStream& stream, bool recorded, TDataCache& resolver,
                               IViewResourceManager& manager, IKelPlayControl& master,
                               const RViewServices& services, std::shared_ptr<RLectureShared> shared)
    : FStream(stream),
      FMaster(master),
      FManager(manager),
      FResolver(resolver),
      FRecorded(recorded),
      FShared(std::move(shared)),
      FScheduler(*services.Scheduler) {
  // The video is made fitting its area, as the settings' "fit the window" says at the start.
  FState.Stretch = true;
  FHost = FManager.GetHost(&stream);
  if (!FHost) throw std::logic_error("the stream \"" + stream.Name() + "\" has no place on the form");
  if (!FShared) FShared = std::make_shared<RLectureShared>();

  FVideoPlayer = std::make_unique<TAsfPlayer>(FHost, FHost, *services.Components);
  FVideoPlayer->SetOnPositionChange([this](double oldPosition, double newPosition) {
    Event([&] { VideoPositionChange(oldPosition, newPosition); });
  });
  FVideoPlayer->SetOnPlayStateChange([this](int state) { Event([&] { VideoPlayStateChange(state); }); });
  FVideoPlayer->SetOnScriptCommand([this](const std::string& type, const std::string& param) {
    Event([&] { VideoScriptCommand(type, param); });
  });
  FVideoPlayer->SetVisible(false);

  FBrowser = services.Components->CreateWebPage(static_cast<lecture::THostWindow>(FHost.data()));
  FBrowser->Events().DocumentComplete = [this](const std::string&) { Event([&] { DocumentComplete(); }); };
  FBrowser->SetVisible(false);

  if (FStream.ResourceCount() > 0) {
    switch (FStream.GetResource(0)->TypeCode) {
      case kTypeHtml:
      case kTypePptHtml:
        FBrowser->SetVisible(true);
        break;
      case kTypeAsf:
        FVideoPlayer->SetVisible(true);
        break;
      default:
        break;
    }
  }
}

TLectureViewer::~TLectureViewer() {
  FVideoPlayer->SetOnPositionChange(nullptr);
  FVideoPlayer->SetOnPlayStateChange(nullptr);
  FVideoPlayer->SetOnScriptCommand(nullptr);
  FBrowser->Events().DocumentComplete = nullptr;
  // The page leaves what it showed (its scripts and sounds end) before it goes.
  try {
    FBrowser->Navigate("about:blank");
  } catch (const std::exception&) {
  }
  const lecture::TTick start = FScheduler.Now();
  for (;;) {
    FScheduler.ProcessMessages();
    if (FScheduler.Now() - start >= TeardownPump) break;
    FScheduler.Sleep(5);
  }
  FVideoPlayer.reset();
  FBrowser.reset();
}

RViewState& TLectureViewer::GetState() {
  if (FCurrentType == kTypeAsf) FState.Offset = FVideoPlayer->GetPosition();
  return FState;
}

void TLectureViewer::SetRate(double rate) {
  FVideoPlayer->SetRate(rate);
}

void TLectureViewer::Event(const std::function<void()>& fn) {
  FScheduler.Dispatch(fn);
}

void TLectureViewer::Update() {
  const std::int32_t index = FStream.CurrentIndex;
  // Nothing is current, or a live reload took the current resource away.
  if (index < 0 || index >= FStream.ResourceCount()) return;
  // Copies: pumping messages below may run a live reload, which replaces the resource objects.
  const TKelResource& r = *FStream.GetResource(index);
  const std::uint8_t type = r.TypeCode;
  const std::string url = r.Url;
  FCurrentType = type;
  const bool stopped = FState.PlayState == psStopped;
  switch (type) {
    case kTypeScj:
      // Nothing of its own is shown: the host's empty area stands for it.
      if (!stopped) HideBoth();
      break;
    case kTypeHtml:
      if (stopped) break;
      ShowPage();
      ConfineToCourseware(*FBrowser, FResolver);
      FBrowser->Navigate(FResolver.ResolveAddress(kMediaRule, url));
      break;
    case kTypePptHtml:
      if (stopped) break;
      ShowPage();
      try {
        ConfineToCourseware(*FBrowser, FResolver);
        FBrowser->Navigate(FResolver.ResolveAddress(kPageRule, url));
      } catch (const std::exception&) {
      }
      FShared->CurrentPageUrl = url;
      FShared->EffectStepsShown = 0;
      break;
    case kTypePptHtmlEffect:
      if (!stopped) ShowEffectSteps(index, url);
      break;
    case kTypeAsf:
      ShowVideo(url);
      break;
    default:
      break;
  }
}

void TLectureViewer::ShowPage() {
  LeaveVideo();
  FVideoPlayer->SetVisible(false);
  FBrowser->SetVisible(true);
}

void TLectureViewer::HideBoth() {
  LeaveVideo();
  FVideoPlayer->SetVisible(false);
  FBrowser->SetVisible(false);
}

void TLectureViewer::LeaveVideo() {
  // A video this view no longer shows must not go on sounding behind the page, nor stop the whole
  // lecture when it ends: it is stopped, and the stop it reports back is not the viewer's.
  if (FVideoPlayer->Player().GetPlayState() == IMediaPlayer::psStopped) return;
  FVideoPlayer->Stop();
  FIgnoreNextEvent = true;
  FVideoBuffering = false;
  FVideoOpening = false;
}

void TLectureViewer::ShowEffectSteps(std::int32_t index, const std::string& url) {
  // The animation steps of this page reached so far: the effect resources of the page that run
  // back from the current one without a break.
  int run = 0;
  for (std::int32_t i = index; i >= 0; --i) {
    const TKelResource& r = *FStream.GetResource(i);
    if (r.TypeCode != kTypePptHtmlEffect || r.Url != url) break;
    ++run;
  }
  const std::string page = FResolver.ResolveAddress(kPageRule, url);
  int steps;
  if (url != FShared->CurrentPageUrl) {
    ConfineToCourseware(*FBrowser, FResolver);
    FBrowser->Navigate(page);
    FShared->CurrentPageUrl = url;
    steps = run;
    FShared->EffectStepsShown = run;
  } else if (run < FShared->EffectStepsShown) {
    // The position went back within the page: it starts again from its first step.
    try {
      ConfineToCourseware(*FBrowser, FResolver);
      FBrowser->Navigate(page);
    } catch (const std::exception&) {
    }
    FScheduler.ProcessMessages();
    FShared->EffectStepsShown = run;
    steps = run;
  } else {
    steps = run - FShared->EffectStepsShown;
    FShared->EffectStepsShown = run;
  }
  if (steps > 0) WaitForPage();
  for (int i = 0; i < steps; ++i) {
    try {
      FBrowser->ClickFirstFrameBody();
    } catch (const std::exception&) {
    }
    FScheduler.ProcessMessages();
  }
}

void TLectureViewer::WaitForPage() {
  // A click on a page that is still loading is lost when the page arrives; the steps wait for it,
  // but not for a page that never finishes.
  const lecture::TTick start = FScheduler.Now();
  while (FBrowser->GetBusy() && FScheduler.Now() - start < PageLoadWait) {
    FScheduler.ProcessMessages();
    if (FBrowser->GetBusy()) FScheduler.Sleep(5);
  }
}

void TLectureViewer::ShowVideo(const std::string& url) {
  FVideoPlayer->SetVisible(true);
  FBrowser->SetVisible(false);
  FIgnoreNextEvent = true;
  switch (FState.PlayState) {
    case psStopped:
      FVideoBuffering = false;
      FVideoOpening = false;
      FVideoPlayer->Stop();
      FShared->CurrentVideoUrl.clear();
      break;
    case psPlaying:
      FVideoBuffering = false;
      if (url != FShared->CurrentVideoUrl) {
        FShared->CurrentVideoUrl = url;
        FVideoOpening = true;
        FVideoPlayer->SetUrl(FResolver.ResolveAddress(kMediaRule, url));
      }
      FVideoPlayer->Play();
      break;
    case psPaused:
      // Streams paused while the video buffers wait for it; the video itself goes on loading.
      if (!FVideoBuffering) FVideoPlayer->Pause();
      break;
    default:
      break;
  }
  // A stopped stream goes back to its start, and so does the video: sending the stopped video to
  // the old offset would come back as a seek of every stream after the stop.
  const std::int32_t target = FState.PlayState == psStopped ? 0 : FState.Offset;
  const std::int32_t p = FVideoPlayer->GetPosition();
  if (std::llabs(static_cast<long long>(target) - p) <= MaxVideoDrift)
    FIgnoreNextEvent = false;
  else
    FVideoPlayer->SetPosition(target);  // the seek's own event is swallowed
  if (FState.FullScreen) {
    FVideoPlayer->SetFullScreen(true);
    FState.FullScreen = false;
  }
  if (FState.Stretch != FAppliedStretch) {
    FVideoPlayer->SetStretch(FState.Stretch);
    FAppliedStretch = FState.Stretch;
  }
}

void TLectureViewer::VideoPositionChange(double, double newPosition) {
  if (FIgnoreNextEvent) {
    FIgnoreNextEvent = false;
    return;
  }
  const double ms = std::nearbyint(newPosition * 1000.0);
  if (!std::isfinite(ms)) return;
  FMaster.SetPosition(static_cast<std::int32_t>(std::clamp(ms, -2147483648.0, 2147483647.0)));
}

void TLectureViewer::VideoPlayStateChange(int state) {
  // Streams paused to wait for a buffering video go on once it stops buffering, whatever became of
  // it; a video that never played (its media could not be opened) does not stop the lecture.
  const bool resumeAfterBuffering = FVideoBuffering && state != IMediaPlayer::psBuffering;
  if (state != IMediaPlayer::psBuffering) FVideoBuffering = false;
  const bool neverPlayed = FVideoOpening;
  if (state == IMediaPlayer::psPlaying) FVideoOpening = false;
  if (FIgnoreNextEvent) {
    FIgnoreNextEvent = false;
    if (resumeAfterBuffering && state != IMediaPlayer::psPaused) FMaster.Play();
    return;
  }
  switch (state) {
    case IMediaPlayer::psStopped:
      if (!neverPlayed)
        FMaster.Stop();
      else if (resumeAfterBuffering)
        FMaster.Play();
      break;
    case IMediaPlayer::psBuffering:
      FVideoBuffering = true;
      FMaster.Pause();
      break;
    case IMediaPlayer::psPaused:
      FMaster.Pause();
      break;
    case IMediaPlayer::psPlaying:
      FMaster.Play();
      break;
    default:
      if (resumeAfterBuffering) FMaster.Play();
      break;
  }
}

void TLectureViewer::VideoScriptCommand(const std::string& type, const std::string& param) {
  if (FRecorded || type != "kalvoralivetime") return;
  try {
    FMaster.SetPosition(ParseLiveTime(param));
  } catch (const std::exception&) {
  }
  FIgnoreNextEvent = true;
}

void TLectureViewer::DocumentComplete() {
  FBrowser->SetBodyBorder("none");
}

// ---------------------------------------------------------------------------------------------
// The index list

TMarkViewer::TMarkViewer(TKelStream& stream, IViewResourceManager& manager, IKelPlayControl& master,
                         lecture::IScheduler& scheduler)
    : FStream(stream), FMaster(master), FManager(manager), FScheduler(scheduler) {
  QWidget* host = FManager.GetHost(&stream);
  if (!host) throw std::logic_error("the stream \"" + stream.Name() + "\" has no place on the form");
  FListView = new QTreeWidget(host);
  FListView->setObjectName("MarkList");
  FListView->setColumnCount(2);
  FListView->setHeaderLabels(
      {QCoreApplication::translate("KelViewer", "时间"), QCoreApplication::translate("KelViewer", "标题")});
  FListView->setAccessibleName(QCoreApplication::translate("KelViewer", "索引"));
  FListView->headerItem()->setTextAlignment(0, Qt::AlignCenter);
  FListView->headerItem()->setTextAlignment(1, Qt::AlignCenter);
  FListView->header()->setStretchLastSection(false);
  FListView->setColumnWidth(0, TimeColumnWidth);
  FListView->setRootIsDecorated(false);
  FListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  FListView->setSelectionMode(QAbstractItemView::SingleSelection);
  FListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FListView->setSortingEnabled(false);
  // The selection stays visible when the list has no focus.
  QPalette p = FListView->palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText,
             p.color(QPalette::Active, QPalette::HighlightedText));
  FListView->setPalette(p);
  lecture::SetAlign(FListView, TAlign::alClient);
  // Shown with its host, even when the host is on screen already.
  FListView->show();
  for (int i = 0; i < FStream.ResourceCount(); ++i) {
    auto* row = new QTreeWidgetItem(FListView);
    row->setText(0, QString::fromStdString(FormatClock(FStream.StartTime(i))));
    row->setTextAlignment(0, Qt::AlignCenter);
    row->setText(1, QString::fromStdString(FStream.GetResource(i)->Url));
  }
  ListResize();
  lecture::SetConstrainedResize(FListView, [this] { ListResize(); });
  QObject::connect(FListView, &QTreeWidget::itemClicked, FListView,
                   [this] { FScheduler.Dispatch([this] { ListClick(); }); });
}

TMarkViewer::~TMarkViewer() {
  delete FListView.data();
}

void TMarkViewer::Update() {
  if (!FListView) return;
  const int index = FStream.CurrentIndex;
  if (index < 0 || index >= FListView->topLevelItemCount()) {
    FListView->clearSelection();
    return;
  }
  QTreeWidgetItem* row = FListView->topLevelItem(index);
  FListView->setCurrentItem(row);
  FListView->scrollToItem(row);
}

void TMarkViewer::ListResize() {
  if (!FListView) return;
  FListView->setColumnWidth(1, std::max(0, FListView->viewport()->width() - FListView->columnWidth(0) - 2));
}

void TMarkViewer::ListClick() {
  if (!FListView) return;
  QTreeWidgetItem* row = FListView->currentItem();
  if (!row || !row->isSelected()) return;
  const int index = FListView->indexOfTopLevelItem(row);
  if (index < 0 || index >= FStream.ResourceCount()) return;
  FMaster.SetPosition(static_cast<std::int32_t>(FStream.StartTime(index)));
}

}  // namespace kalvora
