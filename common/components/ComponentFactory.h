#pragma once
// Hands each control its embedded components. Programs install the Qt backends; tests install fakes.
#include <memory>

#include "common/components/MediaPlayer.h"
#include "common/components/WebPage.h"

namespace lecture {

class IComponentFactory {
 public:
  virtual ~IComponentFactory() = default;
  // Each throws EComponentError when the component cannot be made.
  virtual std::unique_ptr<IMediaPlayer> CreateMediaPlayer(THostWindow Parent) = 0;
  virtual std::unique_ptr<IMediaPlayer64> CreateMediaPlayer64(THostWindow Parent) = 0;
  virtual std::unique_ptr<IWebPage> CreateWebPage(THostWindow Parent) = 0;
};

// The factory of the process. Until one is installed, GetComponentFactory throws EComponentError,
// which callers see as a component that is not installed.
void SetComponentFactory(std::shared_ptr<IComponentFactory> Factory);
IComponentFactory& GetComponentFactory();

}  // namespace lecture
