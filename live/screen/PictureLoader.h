#pragma once
// Getting screen pictures by address: the picture loader thread of the live HTTP channel and the
// on-demand loader of the UI thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "common/platform/Scheduler.h"
#include "common/platform/Thread.h"
#include "live/screen/Picture.h"

namespace tovik {

// Fetches the body at an address; throws on any failure.
using TPictureFetch = std::function<std::string(const std::string& url)>;
// The HTTP GET that the loaders use unless told otherwise.
std::string FetchPicture(const std::string& url);
// The same GET for the UI thread: it runs while pump's messages are processed, so the window stays
// alive and a program that ends abandons it.
TPictureFetch FetchPictureWhileProcessing(lecture::IMessagePump& pump);

// In a live HTTP session, every 150 ms and whenever woken: announces a new slide time, or fetches and decodes
// the picture at CurrentResourceUrl when that address changed, then posts WM_SHOWRESOURCE. A failed address
// is tried again at the next step; bodies of 8 bytes or less are ignored.
class TDisplayPicThread final : public lecture::TThread {
 public:
  static constexpr std::uint32_t StepIntervalMs = 150;
  // Waits between steps; returns early when the thread is asked to stop. Tests pace the loop with
  // their own.
  using TPause = std::function<void(TDisplayPicThread& self, std::uint32_t ms)>;

  // Starts at once. A self-freeing thread clears DisplayPicThread when it ends and frees itself;
  // otherwise its owner stops and deletes it.
  explicit TDisplayPicThread(bool freeOnTerminate = true, TPictureFetch fetch = FetchPicture,
                             TPause pause = {});
  ~TDisplayPicThread() override;

  // One step of the loop; public for the loop's own tests.
  void Step();
  // Ends the pause in progress (or the next one) early: the address to fetch has changed. Any thread.
  void Wake();

  std::string LastUrl;               // address of the last picture decoded
  std::uint32_t LastPostedTime = 0;  // CurrentResourceTime last announced for a slide

 protected:
  void Execute() override;
  void TerminatedSet() override;

 private:
  void Pause(std::uint32_t ms);

  TPictureFetch FFetch;
  TPause FPause;
  std::mutex FWakeLock;
  std::condition_variable FWake;
  bool FWoken = false;  // guarded by FWakeLock
};

// The running picture loader thread of the session, cleared by the thread itself as it ends; the
// stop flow waits for that.
extern std::atomic<TDisplayPicThread*> DisplayPicThread;

// The bytes at an on-demand address: fetched with fetch for "http://" (any case), otherwise read
// from a regular file of at most limit bytes, named by the address itself or, after "file:///" (any
// case), by the path that begins at its third slash. Throws when they cannot be had.
TPictureBytes ReadOnDemandAddress(const std::string& address, std::uint64_t limit,
                                  const TPictureFetch& fetch);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);

// The on-demand picture loader, UI thread: reads address (over HTTP for "http://", from a file
// otherwise, "file:///" prefix allowed, any case), unpacks it by the index form (1: GHX, whose
// pictures are compressed, with an overlay record when the address contains ".ghc"; 2: XML, plain
// pictures), decodes it into ScreenPicture and posts WM_SHOWRESOURCE. Failures show nothing.
void LoadPicture(const std::string& address, int indexForm, const TPictureFetch& fetch = FetchPicture);

}  // namespace tovik
