#pragma once
// Which screen resource is current during a live session, and the HTTP channel's sources of
// resources: the live index that seeds ResourceList and the loader of numbered increment files.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/Thread.h"
#include "live/screen/IncrementFollower.h"
#include "live/screen/Session.h"

namespace tovik {

// Media time of the last "TIME" script command (ms, 0 until one arrives) and the tick count when it
// arrived. UI thread only; kept from one session to the next.
extern std::uint32_t ScriptTime;
extern std::uint32_t ScriptTick;

// TimerKel's period.
inline constexpr std::uint32_t kTimerKelMs = 100;
// The 100 ms timer: the on-demand step while the player plays or buffers, the live step otherwise.
// A live step comes sooner when the next entry is due before the 100 ms are up, at its time.
void TimerKelTimer(ISessionHost& host);
// The script-command event of the players: "TIME" carries the media time in decimal ms.
void PlayerScriptCommand(ISessionHost& host, const std::string& type, const std::string& param);
// Shows the newest entry of ResourceList that is due on the media clock.
void LiveScreenStep(ISessionHost& host);
// Ms until the next entry of ResourceList is due on the media clock, at most kTimerKelMs (also
// without a "TIME" command or an entry to come), at least 1.
std::uint32_t NextLiveStepMs(ISessionHost& host);
// The live step of the timer and of a worker's wake-up: the step, then the status strip.
void LiveScreenStepWithStatus(ISessionHost& host);
// A decimal number of at most 64 signed bits: optional leading blanks and sign, then digits only.
bool ParseInt64(const std::string& text, std::int64_t& value);
// Seeds ResourceList from the live index (its last 100 entries) and sets NextIncrementNumber. With
// a pump, the fetch runs while pump's messages are processed (the UI thread's start flow).
void LoadLiveIndex(const std::string& address, lecture::IMessagePump* pump = nullptr);

// Increment file n of the HTTP channel, relative to the folder of the live index.
inline std::string IncrementFileName(std::int32_t n) {
  return "resource/screen/inc" + std::to_string(n) + ".dat";
}

// The four values of an increment file, or of an entry of the live index.
struct RIncrement {
  std::uint32_t Time = 0;
  std::string Url;
  std::string Curl;
  std::string Type;
};

// What the live index says: its last 100 entries that have a time, in order, and the number of
// the increment file to fetch first.
struct RLiveIndex {
  std::vector<RIncrement> Entries;
  std::int32_t NextIncrement = 0;
};
// Reads the bytes of a live index; false when they are not an XML document.
bool ReadLiveIndex(std::string_view bytes, RLiveIndex& out);
// Reads "time=", "url=", "curl=" and "type=" values, each ended by "#". False when the time is
// missing or not a 64-bit decimal number or the url is missing; a missing curl is empty and a
// missing or empty type reads as "SCR".
bool ReadIncrement(const std::string& text, RIncrement& out);

// A blocking GET of a small text file, its lines joined by line breaks; empty on any failure,
// including a body that is not text or is larger than any increment file could be.
std::string FetchText(const std::string& url);
// A fetched body as that text: empty when it is not text (it holds a NUL byte).
std::string IncrementText(std::string_view body);
inline constexpr std::size_t kMaxIncrementFile = 64 * 1024;

// A blocking GET of the live index with the limits of the first reading; throws on any failure.
std::string FetchLiveIndex(const std::string& url);

// Fetches increment files until asked to stop, through a TIncrementFollower: as fast as they come,
// a pause only after a failed request, and a jump to the newest increment when the one needed is
// gone or the viewer is far behind. After ten failed attempts at one file it alternates between
// the next file and the one it missed, which steps over a file the server never wrote.
class TLoadIncThread final : public lecture::TThread {
 public:
  TLoadIncThread();
  ~TLoadIncThread() override;

  std::int32_t FailureCount() const { return FFollower.FailureCount(); }

 protected:
  void Execute() override;
  void TerminatedSet() override;

 private:
  void Pause(std::uint32_t ms);

  TIncrementFollower FFollower;
  std::mutex FWaitLock;
  std::condition_variable FWake;
};

// The running loader of a live HTTP session (UI thread only); Finished() tells that it has ended.
extern std::unique_ptr<TLoadIncThread> LoadIncThread;

// The probe rule after a failed step: from ten failures on, an even count moves one file on and an
// odd one moves back.
void ApplyProbeRule(std::int32_t failureCount);

}  // namespace tovik
