#include "live/screen/PictureThreads.h"

#include "live/screen/PictureLoader.h"

namespace tovik {

void StartPictureLoader() {
  DisplayPicThread = new TDisplayPicThread();
}

// Only the stop flow asks the loader to end, and it waits until the loader has cleared its
// reference, so the thread is alive whenever the reference is seen set here.
void RequestPictureLoaderStop() {
  if (TDisplayPicThread* t = DisplayPicThread.load()) t->Terminate();
}

void WakePictureLoader() {
  if (TDisplayPicThread* t = DisplayPicThread.load()) t->Wake();
}

bool PictureLoaderRunning() {
  return DisplayPicThread.load() != nullptr;
}

}  // namespace tovik
