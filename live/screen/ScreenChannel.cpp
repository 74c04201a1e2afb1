#include "live/screen/ScreenChannel.h"

#include <atomic>
#include <mutex>

#include "live/intake/TdDealFrame.h"
#include "live/screen/IncrementFollower.h"

namespace tovik {

namespace {
std::mutex WakeLock;  // the post function is replaced on the UI thread while workers call it
std::function<void()> WakePost;
std::atomic<bool> WakePending{false};

// Written by the delivery thread, read by the UI thread as a whole.
std::mutex ProgressLock;
struct RMulticastProgress {
  bool Following = false;
  std::uint32_t NewestId = 0;  // 0 until the first frame
  std::uint32_t NewestTick = 0;
  std::uint32_t IntervalMs = 0;  // between the last two frames in sequence
  std::int32_t Lost = 0;
} Progress;
}  // namespace

void StartMulticastProgress() {
  std::lock_guard lock(ProgressLock);
  Progress = RMulticastProgress();
  Progress.Following = true;
  Progress.NewestTick = LoaderTick();
}

void StopMulticastProgress() {
  std::lock_guard lock(ProgressLock);
  Progress = RMulticastProgress();
}

void NoteMulticastFrame(std::uint32_t id, std::uint32_t now) {
  std::lock_guard lock(ProgressLock);
  RMulticastProgress& p = Progress;
  if (!p.Following || id == 0) return;
  // A sender that started again counts from 1: a jump this far forward is a new stream, not
  // frames lost, and a frame is late only while the intake could still have been completing it.
  constexpr std::uint32_t NewStream = 100000, LateWindow = 50;
  if (p.NewestId != 0 && id <= p.NewestId && p.NewestId - id < LateWindow) {
    // Late, after a newer one: counted as lost when the newer one came, so it is not lost.
    if (p.Lost > 0) --p.Lost;
    return;
  }
  if (p.NewestId != 0 && id > p.NewestId) {
    const std::uint32_t skipped = id - p.NewestId - 1;
    if (skipped < NewStream) p.Lost += static_cast<std::int32_t>(skipped);
    if (skipped == 0) p.IntervalMs = now - p.NewestTick;
  }
  p.NewestId = id;
  p.NewestTick = now;
}

bool MulticastProgress(std::uint32_t now, std::uint32_t& behindMs, std::int32_t& lostFrames) {
  std::lock_guard lock(ProgressLock);
  const RMulticastProgress& p = Progress;
  if (!p.Following) return false;
  const std::uint32_t since = now - p.NewestTick;
  behindMs = since > 0x80000000u || since <= p.IntervalMs ? 0 : since - p.IntervalMs;
  lostFrames = p.Lost;
  return true;
}

void SetLiveStepWake(std::function<void()> post) {
  std::lock_guard lock(WakeLock);
  WakePost = std::move(post);
  WakePending = false;
}

void WakeLiveStep() {
  if (WakePending.exchange(true)) return;
  std::lock_guard lock(WakeLock);
  if (!WakePost) {
    WakePending = false;
    return;
  }
  try {
    WakePost();
  } catch (...) {
    WakePending = false;  // the timer step shows the entry instead
  }
}

void LiveStepTaken() {
  WakePending = false;
}

void AddResource(const std::string& location, const std::string& curl, std::uint32_t time,
                 const std::string& type, std::int32_t size, const std::uint8_t* bytes) {
  try {
    bool withBuffer = location == "BUFFER" && size > 0 && bytes;
    // Picture bytes only travel in multicast frames; anything else carrying them is not ours.
    if (withBuffer && !MulticastMode) return;
    auto entry = std::make_unique<TKelInfo>();
    entry->Location = location;
    entry->Curl = curl;
    entry->Time = time;
    entry->ResourceType = type.empty() ? "SCR" : type;
    if (withBuffer) {
      entry->Buffer.assign(bytes, bytes + size);
      entry->BufferSize = size;
    }
    std::lock_guard lock(ResourceListLock);
    ResourceList.Append(std::move(entry));
  } catch (...) {
    // The entry is lost; the channel goes on with the next one.
  }
}

void FreeResource(PKelInfo& entry) {
  entry.reset();
}

void ScreenFrameReceived(const std::uint8_t* data, std::int32_t size) {
  if (!data || size < 4) return;
  std::uint32_t stamp = std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 | std::uint32_t(data[2]) << 16 |
                        std::uint32_t(data[3]) << 24;
  AddResource("BUFFER", "", stamp, "SCR", size - 4, data + 4);
  NoteMulticastFrame(DeliveringFrameId(), LoaderTick());
  WakeLiveStep();
}

}  // namespace tovik
