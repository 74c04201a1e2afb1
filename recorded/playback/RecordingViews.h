#pragma once
// Views that show nothing and write down every notification they get: what tools print and tests
// check instead of widgets. Each entry carries the stream's current resource as the view saw it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recorded/playback/KelView.h"

namespace kalvora {

struct RViewEvent {
  std::int64_t Ms = 0;  // the factory's clock when the view was told
  std::string Stream;   // the stream's name
  std::string Kind;     // "lecture" or "mark"
  TPlayState State = psStopped;
  std::int32_t Index = -1;
  std::int32_t Offset = 0;
  std::string Url;       // the current resource's "url", empty when none is current
  bool Missing = false;  // the index named a resource the stream does not have
};

const char* PlayStateName(TPlayState state);

class TRecordingViewFactory : public IKelViewFactory {
 public:
  using TClock = std::function<std::int64_t()>;
  using TListener = std::function<void(const RViewEvent&)>;

  explicit TRecordingViewFactory(TClock clock, TListener listener = {});

  std::shared_ptr<IViewResourceManager> CreateManager(TKelComposite& root) override;
  std::shared_ptr<IKelResourceView> CreateLectureView(TKelStream& stream, bool recorded, TDataCache& resolver,
                                                      IViewResourceManager& manager,
                                                      IKelPlayControl& master) override;
  std::shared_ptr<IKelResourceView> CreateMarkView(TKelStream& stream, IViewResourceManager& manager,
                                                   IKelPlayControl& master) override;

  const std::vector<RViewEvent>& Events() const { return FEvents; }
  void ClearEvents() { FEvents.clear(); }
  // Views registered with the last manager made, in stream order (entries may be nullptr).
  std::vector<std::shared_ptr<IKelResourceView>> RegisteredViews() const;
  // Views made so far that are still alive.
  int LiveViews() const;

 private:
  class TView;
  class TManager;
  void Record(RViewEvent event);
  std::shared_ptr<IKelResourceView> Make(TKelStream& stream, const char* kind);

  TClock FClock;
  TListener FListener;
  std::vector<RViewEvent> FEvents;
  std::weak_ptr<TManager> FManager;
  std::vector<std::weak_ptr<IKelResourceView>> FMade;
};

}  // namespace kalvora
