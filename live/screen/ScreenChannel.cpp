#include "live/screen/ScreenChannel.h"

#include <atomic>
#include <mutex>

namespace tovik {

namespace {
std::mutex WakeLock;  // the post function is replaced on the UI thread while workers call it
std::function<void()> WakePost;
std::atomic<bool> WakePending{false};
}  // namespace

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
  WakeLiveStep();
}

}  // namespace tovik
