/*
 * Implements the recording factory. Each view it makes turns every Update into one event, stamped
 * by the factory's clock, that carries the stream's current index and resource url, and hands it
 * to the factory, which stores it and passes it to the listener. The manager only collects the
 * views registered with it. The factory holds weak references to the last manager and to every
 * view, so it can report on them without keeping them alive.
 */
#include "recorded/playback/RecordingViews.h"

#include "recorded/model/KelBase.h"

namespace kalvora {

// Any value outside the three known states prints as "?".
const char* PlayStateName(TPlayState state) {
  switch (state) {
    case psStopped:
      return "Stopped";
    case psPlaying:
      return "Playing";
    case psPaused:
      return "Paused";
    default:
      return "?";
  }
}

class TRecordingViewFactory::TView : public IKelResourceView {
 public:
  TView(TRecordingViewFactory& owner, TKelStream& stream, const char* kind)
      : FOwner(owner), FStream(stream), FKind(kind) {}

  void Update() override {
    RViewEvent e;
    e.Ms = FOwner.FClock();
    e.Stream = FStream.Name();
    e.Kind = FKind;
    e.State = FState.PlayState;
    e.Index = FStream.CurrentIndex;
    e.Offset = FState.Offset;
    // An index at or past the count is flagged Missing and gets no url. A negative index (nothing
    // current) leaves Missing false and Url empty.
    if (e.Index >= FStream.ResourceCount()) {
      e.Missing = true;
    } else if (e.Index >= 0) {
      e.Url = FStream.GetResource(e.Index)->Url;
    }
    FOwner.Record(std::move(e));
  }
  RViewState& GetState() override { return FState; }

 private:
  // Held by reference, because Update calls the factory's clock and Record; the factory must
  // outlive every view it made.
  TRecordingViewFactory& FOwner;
  TKelStream& FStream;
  // Make is only given the string literals from CreateLectureView and CreateMarkView, so the
  // pointer stays valid.
  const char* FKind;
  RViewState FState;
};

class TRecordingViewFactory::TManager : public IViewResourceManager {
 public:
  QWidget* GetHost(const TKelStream*) override { return nullptr; }
  void Arrange() override {}
  void AddView(std::shared_ptr<IKelResourceView> view) override { Views.push_back(std::move(view)); }
  std::vector<std::shared_ptr<IKelResourceView>> Views;
};

TRecordingViewFactory::TRecordingViewFactory(TClock clock, TListener listener)
    : FClock(std::move(clock)), FListener(std::move(listener)) {}

std::shared_ptr<IViewResourceManager> TRecordingViewFactory::CreateManager(TKelComposite&) {
  auto m = std::make_shared<TManager>();
  // Weak, so RegisteredViews returns nothing once the player frees the manager; a later
  // CreateManager replaces it.
  FManager = m;
  return m;
}

std::shared_ptr<IKelResourceView> TRecordingViewFactory::Make(TKelStream& stream, const char* kind) {
  auto v = std::make_shared<TView>(*this, stream, kind);
  // Weak as well, so only the manager and the stream players keep the view alive. Expired entries
  // are never removed.
  FMade.push_back(v);
  return v;
}

std::shared_ptr<IKelResourceView> TRecordingViewFactory::CreateLectureView(TKelStream& stream, bool,
                                                                           TDataCache&, IViewResourceManager&,
                                                                           IKelPlayControl&) {
  return Make(stream, "lecture");
}

std::shared_ptr<IKelResourceView> TRecordingViewFactory::CreateMarkView(TKelStream& stream,
                                                                        IViewResourceManager&,
                                                                        IKelPlayControl&) {
  return Make(stream, "mark");
}

std::vector<std::shared_ptr<IKelResourceView>> TRecordingViewFactory::RegisteredViews() const {
  auto m = FManager.lock();
  return m ? m->Views : std::vector<std::shared_ptr<IKelResourceView>>{};
}

int TRecordingViewFactory::LiveViews() const {
  int n = 0;
  // !expired() adds 0 or 1: three views made, one freed, gives 2.
  for (auto& w : FMade) n += !w.expired();
  return n;
}

void TRecordingViewFactory::Record(RViewEvent event) {
  FEvents.push_back(std::move(event));
  // The listener gets the stored entry after it is appended, once per event.
  if (FListener) FListener(FEvents.back());
}

}  // namespace kalvora
