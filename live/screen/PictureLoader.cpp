#include "live/screen/PictureLoader.h"

#include <chrono>

#include "common/platform/AtomicFile.h"
#include "common/platform/HttpClient.h"
#include "common/platform/UiWait.h"
#include "live/screen/global.h"

namespace tovik {

std::atomic<TDisplayPicThread*> DisplayPicThread{nullptr};

namespace {

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

TPictureBytes ReadFile(const std::string& path, std::uint64_t limit) {
  // The address comes from the index: a device or a pipe named there would be read without end,
  // or block the UI thread (already on opening), so only regular files of bounded size are read.
  std::string bytes = lecture::ReadWholeFile(path, limit);
  return TPictureBytes(bytes.begin(), bytes.end());
}

}  // namespace

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

TPictureBytes ReadOnDemandAddress(const std::string& address, std::uint64_t limit,
                                  const TPictureFetch& fetch) {
  if (StartsWithNoCase(address, "HTTP://")) {
    std::string body = fetch(address);
    if (body.size() > limit) throw std::runtime_error("too large: " + address);
    return TPictureBytes(body.begin(), body.end());
  }
  // "file:///tmp/a.jpg" names /tmp/a.jpg: the third slash begins the path here.
  return ReadFile(StartsWithNoCase(address, "FILE:///") ? address.substr(7) : address, limit);
}

namespace {
lecture::RHttpOptions PictureFetchOptions() {
  lecture::RHttpOptions options;
  options.ConnectTimeoutMs = 5000;
  options.TotalTimeoutMs = 20000;  // the stop flow waits for a step that is fetching
  options.MaxBodyBytes = MaxPictureBytes;
  return options;
}
}  // namespace

std::string FetchPicture(const std::string& url) {
  return lecture::HttpGet(url, PictureFetchOptions());
}

TPictureFetch FetchPictureWhileProcessing(lecture::IMessagePump& pump) {
  return [&pump](const std::string& url) {
    return lecture::HttpGetWhileProcessingMessages(pump, url, PictureFetchOptions());
  };
}

TDisplayPicThread::TDisplayPicThread(bool freeOnTerminate, TPictureFetch fetch, TPause pause)
    : TThread(freeOnTerminate), FFetch(std::move(fetch)), FPause(std::move(pause)) {
  Start();
}

TDisplayPicThread::~TDisplayPicThread() {
  if (!FreeOnTerminate()) StopAndWait();
}

void TDisplayPicThread::Execute() {
  while (!Terminated()) {
    try {
      Step();
    } catch (...) {
      // A step that fails is simply over; the next one tries again.
    }
    Pause(StepIntervalMs);
  }
  TDisplayPicThread* self = this;
  DisplayPicThread.compare_exchange_strong(self, nullptr);
  DisplayPicThread.notify_all();
}

void TDisplayPicThread::TerminatedSet() {
  std::lock_guard lock(FWakeLock);
  FWake.notify_all();
}

void TDisplayPicThread::Wake() {
  std::lock_guard lock(FWakeLock);
  FWoken = true;
  FWake.notify_all();
}

void TDisplayPicThread::Pause(std::uint32_t ms) {
  if (FPause) return FPause(*this, ms);
  std::unique_lock lock(FWakeLock);
  FWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return Terminated() || FWoken; });
  FWoken = false;
}

void TDisplayPicThread::Step() {
  std::string type = CurrentResourceType.Get();
  if (type == "Ppt" || type == "PptAni") {
    std::uint32_t time = CurrentResourceTime;
    if (time != LastPostedTime) {
      LastPostedTime = time;
      PostShowResource();
    }
    return;
  }
  // One reading of the address for the whole step, so LastUrl names the picture really decoded.
  std::string url = CurrentResourceUrl.Get();
  if (url.empty() || !(Contains(url, "ghj") || Contains(url, "jpg")) || url == LastUrl) return;
  std::string body;
  try {
    body = FFetch(url);
  } catch (...) {
    return;
  }
  if (Terminated() || body.size() <= 8) return;
  TPictureBytes stream(body.begin(), body.end());
  body = std::string();
  std::size_t position = 0;
  if (Contains(url, "ghj")) {
    if (!InflatePicture(stream)) return;
    position = 8;
  }
  if (stream.size() > 8 &&
      DecodePicture(stream.data() + position, stream.size() - position, nullptr, PictureDrawnSize())) {
    LastUrl = url;
    PostShowResource();
  }
}

void LoadPicture(const std::string& address, int indexForm, const TPictureFetch& fetch) {
  try {
    TPictureBytes bytes = ReadOnDemandAddress(address, MaxPictureBytes, fetch);
    TPictureForm form = TPictureForm::Plain;
    if (indexForm == 1) form = Contains(address, ".ghc") ? TPictureForm::Overlay : TPictureForm::Compressed;
    std::size_t offset = 0;
    ROverlay overlay;
    if (!UnpackPicture(bytes, form, offset, overlay)) return;
    if (!DecodePicture(bytes.data() + offset, bytes.size() - offset, &overlay)) return;
    OverlayPosition = {overlay.X, overlay.Y};
    OverlayGraphic = overlay.Graphic;
    PostShowResource();
  } catch (...) {
    // Nothing is shown for a picture that cannot be had.
  }
}

}  // namespace tovik
