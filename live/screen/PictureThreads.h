#pragma once
// The session's handle on the picture loader thread of the HTTP channel, kept apart from the
// datagram side so that neither has to see the other's types.
namespace tovik {

// Starts a self-freeing picture loader; it clears its own reference as it ends.
void StartPictureLoader();
// Asks the running loader, if any, to end.
void RequestPictureLoaderStop();
bool PictureLoaderRunning();
// Tells the running loader, if any, that the picture to show has a new address.
void WakePictureLoader();

}  // namespace tovik
