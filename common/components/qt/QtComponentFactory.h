#pragma once
#include "common/components/ComponentFactory.h"

namespace lecture {

// Makes the Qt backends; the host window is read as a QWidget*.
class TQtComponentFactory : public IComponentFactory {
 public:
  std::unique_ptr<IMediaPlayer> CreateMediaPlayer(THostWindow Parent) override;
  std::unique_ptr<IMediaPlayer64> CreateMediaPlayer64(THostWindow Parent) override;
  std::unique_ptr<IWebPage> CreateWebPage(THostWindow Parent) override;
};

// What a program calls once its QApplication exists: installs this factory and the media-length
// probe over the Qt media engine.
void InstallQtComponents();

}  // namespace lecture
