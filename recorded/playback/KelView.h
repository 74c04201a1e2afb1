#pragma once
// How the players talk to the views that show their streams, and how views find where to show
// themselves. The widgets behind these come with the form; tests and tools supply their own.
#include <cstdint>
#include <memory>

class QWidget;

namespace kalvora {

class TKelStream;
class TKelComposite;
class TDataCache;
class IKelPlayControl;

// Play states as the stream players keep them and the views receive them.
using TPlayState = std::uint8_t;
inline constexpr TPlayState psStopped = 0;
inline constexpr TPlayState psPlaying = 1;
inline constexpr TPlayState psPaused = 2;

struct RViewState {
  bool FullScreen = false;  // a pending request to show the video full screen
  bool Stretch = false;     // actual size (false) or fit the window (true)
  TPlayState PlayState = psStopped;
  std::int32_t Offset = 0;  // ms elapsed within the current resource
};

// Views and the view manager are shared: the manager keeps every view, a stream player refers to
// its own, and the last one to let go frees it.
class IKelResourceView {
 public:
  virtual ~IKelResourceView() = default;
  // Shows the stream's current resource as the state record says.
  virtual void Update() = 0;
  // The caller may change the record before calling Update.
  virtual RViewState& GetState() = 0;
  // The stream's clock now runs at rate (1 normal speed); a view that plays media of its own
  // plays it at the same rate, so that the two stay in step. Views without media ignore it.
  virtual void SetRate(double /*rate*/) {}
};

class IViewResourceManager {
 public:
  virtual ~IViewResourceManager() = default;
  // The control of the form that hosts the stream, or nullptr.
  virtual QWidget* GetHost(const TKelStream* stream) = 0;
  // Chooses the layout for the streams and assigns their hosts; called once after the first load.
  virtual void Arrange() = 0;
  // Registers the view of the next stream; nullptr keeps its place.
  virtual void AddView(std::shared_ptr<IKelResourceView> view) = 0;
};

// Makes the view manager and the views of a master player. The form's factory makes widgets; tests
// and tools make recorders. A view may be nullptr (the stream then plays without being shown).
class IKelViewFactory {
 public:
  virtual ~IKelViewFactory() = default;
  virtual std::shared_ptr<IViewResourceManager> CreateManager(TKelComposite& root) = 0;
  virtual std::shared_ptr<IKelResourceView> CreateLectureView(TKelStream& stream, bool recorded,
                                                              TDataCache& resolver,
                                                              IViewResourceManager& manager,
                                                              IKelPlayControl& master) = 0;
  virtual std::shared_ptr<IKelResourceView> CreateMarkView(TKelStream& stream, IViewResourceManager& manager,
                                                           IKelPlayControl& master) = 0;
};

}  // namespace kalvora
