/*
 * Defines the module-wide screen state shared by the UI thread and the worker threads.
 * ResourceList owns its entries and is bounded by MaxResourceEntries. PostShowResource posts a
 * redraw request to the current window. CreateScreenResources resets each value, taking the
 * matching lock, and sets the window last.
 */
#include "live/screen/global.h"

#include <QCoreApplication>

namespace tovik {

TResourceList ResourceList;
std::mutex ResourceListLock;
std::mutex PictureLock;
QImage ScreenPicture;
TGuardedString CurrentResourceType;
TGuardedString CurrentResourceUrl;
std::atomic<std::uint32_t> CurrentResourceTime{0};
std::atomic<QObject*> ScreenWindow{nullptr};
std::atomic<bool> MulticastMode{false};
TOverlayPosition OverlayPosition;
QImage OverlayGraphic;

// With the bound of 300, the 301st append pops and releases the oldest entry, so the list holds
// 300 again.
void TResourceList::Append(PKelInfo entry) {
  FItems.push_back(std::move(entry));
  while (FItems.size() > MaxResourceEntries) FItems.pop_front();
}

// Pops from the back, so entries are released newest first.
void TResourceList::Clear() {
  while (!FItems.empty()) FItems.pop_back();
}

void PostShowResource() {
  // The pointer is loaded once, so a window cleared on another thread at the same moment is not
  // read twice. postEvent takes ownership of the event.
  if (QObject* window = ScreenWindow.load()) QCoreApplication::postEvent(window, new QEvent(WM_SHOWRESOURCE));
}

void CreateScreenResources(QObject* window) {
  {
    std::lock_guard lock(ResourceListLock);
    ResourceList.Clear();
  }
  {
    std::lock_guard lock(PictureLock);
    ScreenPicture = QImage();
  }
  MulticastMode = false;
  CurrentResourceType.Set("");
  CurrentResourceUrl.Set("");
  CurrentResourceTime = 0;
  OverlayPosition = TOverlayPosition();
  OverlayGraphic = QImage();
  // The window is set only after the list, the picture and the current resource are cleared.
  ScreenWindow = window;
}

}  // namespace tovik
