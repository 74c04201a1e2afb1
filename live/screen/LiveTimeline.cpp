/*
 * Decides which live resource the screen shows and feeds the live channel's resources. The media
 * clock is ScriptTime run on from ScriptTick. Each live step shows the newest ResourceList entry
 * due on that clock, and the timer's next interval shrinks to when the next entry falls due.
 * LoadLiveIndex seeds ResourceList and names the first increment number. TLoadIncThread then loops
 * over its follower's Step, sleeping on a condition variable that TerminatedSet wakes, so a stop
 * need not wait out a pause.
 */
#include "live/screen/LiveTimeline.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/components/XmlDocument.h"
#include "common/platform/HttpClient.h"
#include "common/platform/UiWait.h"
#include "live/screen/OnDemandIndex.h"
#include "live/screen/Picture.h"
#include "live/screen/PictureThreads.h"
#include "live/screen/ScreenChannel.h"

namespace tovik {

std::uint32_t ScriptTime = 0;
std::uint32_t ScriptTick = 0;
std::unique_ptr<TLoadIncThread> LoadIncThread;

namespace {

// The live index adds at most this many of its newest entries.
constexpr std::size_t kLiveIndexKept = 100;
// 16 MiB, the cap on the index body both at the first reading and in FetchLiveIndex.
constexpr std::size_t kMaxLiveIndexBytes = 16 << 20;

// ASCII letters only, independent of the locale.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Range-checks a 64-bit parse, so "2147483648" fails rather than wrapping.
bool ParseInt32(const std::string& text, std::int32_t& value) {
  std::int64_t v = 0;
  if (!ParseInt64(text, v) || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

// The text after the first occurrence of key up to the next "#"; false without either.
bool ValueOf(const std::string& text, const char* key, std::string& value) {
  // Example: key "url=" in "time=5#url=a.jpg#" gives "a.jpg"; the value may be empty when "#"
  // follows the key at once.
  std::size_t at = text.find(key);
  if (at == std::string::npos) return false;
  at += std::strlen(key);
  std::size_t end = text.find('#', at);
  if (end == std::string::npos) return false;
  value = text.substr(at, end - at);
  return true;
}

// A missing attribute reads as empty, which ParseInt64 rejects, so such an entry is skipped for
// want of a time.
std::string AttributeAt(const lecture::TXmlNode& node, int index) {
  return index < node.AttributeCount() ? node.Attribute(index).second : std::string();
}

// The media time now, run on from the last "TIME" command.
std::uint32_t MediaClock(ISessionHost& host) {
  // Unsigned subtraction, so a scheduler tick that wrapped past 2^32 still gives the right elapsed
  // time.
  return ScriptTime + (host.Scheduler().Now() - ScriptTick);
}

}  // namespace

// Blanks and a sign alone, an empty text, and trailing blanks all return false; value is written
// only on success.
bool ParseInt64(const std::string& text, std::int64_t& value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  std::uint64_t v = 0;
  // A negative number may reach 2^63 in magnitude, so "-9223372036854775808" parses while
  // "9223372036854775808" fails.
  const std::uint64_t limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    unsigned d = static_cast<unsigned>(c - '0');
    // Guarantees v * 10 + d <= limit before computing it, so v never overflows.
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  value = negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
  return true;
}

void PlayerScriptCommand(ISessionHost& host, const std::string& type, const std::string& param) {
  if (type != "TIME") return;
  std::int64_t v = 0;
  if (!ParseInt64(param, v)) return;
  // The cast keeps the low 32 bits: "-1" becomes 4294967295.
  ScriptTime = static_cast<std::uint32_t>(v);
  ScriptTick = host.Scheduler().Now();
}

void TimerKelTimer(ISessionHost& host) {
  lecture::ITimer& timer = host.TimerKel();
  switch (SessionState.load()) {
    case ssOnDemand:
      // A live session before may have left a shorter interval.
      if (timer.Interval() != kTimerKelMs) timer.SetInterval(kTimerKelMs);
      if (host.PlayState() == 2 || host.PlayState() == 3)
        OnDemandScreenStep(host);
      else
        timer.SetEnabled(false);
      break;
    case ssLive:
      // Disabled for the step, then re-armed with the interval to the next due entry; a stopping
      // session leaves it off.
      timer.SetEnabled(false);
      LiveScreenStepWithStatus(host);
      // Polling every 100 ms alone would show each picture up to 100 ms after the video reached
      // it, a skew a student sees beside a moving camera.
      if (!SessionStopping) {
        timer.SetInterval(NextLiveStepMs(host));
        timer.SetEnabled(true);
      }
      break;
    default:
      timer.SetEnabled(false);
      break;
  }
}

void LiveScreenStepWithStatus(ISessionHost& host) {
  LiveStepTaken();
  LiveScreenStep(host);
  // The status is measured on LoaderTick's clock, the one that drives the follower.
  host.ShowLiveStatus(LiveStatusText(LiveProgress(LoaderTick())));
}

void LiveScreenStep(ISessionHost& host) {
  try {
    const std::uint32_t clock = MediaClock(host);
    std::uint32_t time = 0;
    std::string location, type;
    std::vector<std::uint8_t> picture;
    {
      std::lock_guard lock(ResourceListLock);
      const TKelInfo* due = nullptr;
      // Scanning from the end finds the newest due entry first: with entries at 1000, 2000 and
      // 3000 and the clock at 2500, entry 2000. Without a "TIME" command, the last entry is taken.
      for (std::size_t i = ResourceList.Count(); i-- > 0;) {
        const TKelInfo& e = ResourceList[i];
        if (ScriptTime == 0 || clock >= e.Time) {
          due = &e;
          break;
        }
      }
      if (!due) return;
      if (!due->Buffer.empty() && due->Location == "BUFFER") {
        // Only buffered pictures are skipped by time; a URL picture is skipped below when its
        // address is unchanged.
        if (due->Time == CurrentResourceTime) return;  // this picture is already shown
        picture = due->Buffer;
      }
      time = due->Time;
      location = due->Location;
      type = due->ResourceType;
    }
    // Everything needed was copied under the lock, so decoding and waking the loader do not hold
    // ResourceListLock.
    CurrentResourceTime = time;
    CurrentResourceType.Set(type);
    if (type == "Ppt" || type == "PptAni") CurrentResourceUrl.Set(BaseUrl.Get() + location);
    if (Upper(type).find("SCR") != std::string::npos) {
      if (MulticastMode) {
        if (!picture.empty() && DecodePicture(picture.data(), picture.size(), nullptr, PictureDrawnSize()))
          PostShowResource();
      } else {
        const std::string url = BaseUrl.Get() + location;
        if (url != CurrentResourceUrl.Get()) {
          CurrentResourceUrl.Set(url);
          WakePictureLoader();
        }
      }
    }
  } catch (...) {
    // The next tick tries again.
  }
}

std::uint32_t NextLiveStepMs(ISessionHost& host) {
  if (ScriptTime == 0) return kTimerKelMs;
  const std::uint32_t clock = MediaClock(host);
  std::uint32_t next = kTimerKelMs;
  std::lock_guard lock(ResourceListLock);
  // The entries stand in time order: the ones still to come are at the end.
  for (std::size_t i = ResourceList.Count(); i-- > 0;) {
    const std::uint32_t time = ResourceList[i].Time;
    if (clock >= time) break;
    // Example: clock 2540 and entries 2000, 2600, 2700 give min(160, 60) = 60 before 2000 ends the
    // scan.
    next = std::min(next, time - clock);
  }
  return std::max<std::uint32_t>(next, 1);
}

void LoadLiveIndex(const std::string& address, lecture::IMessagePump* pump) {
  std::string bytes;
  try {
    lecture::RHttpOptions options;
    options.MaxBodyBytes = kMaxLiveIndexBytes;
    bytes = pump ? lecture::HttpGetWhileProcessingMessages(*pump, address, options)
                 : lecture::HttpGet(address, options);
  } catch (...) {
    // A failed fetch leaves ResourceList and NextIncrementNumber as they were.
    return;
  }
  RLiveIndex index;
  if (!ReadLiveIndex(bytes, index)) {
    // Bytes that are not XML restart the increments at 0.
    NextIncrementNumber = 0;
    return;
  }
  for (const RIncrement& e : index.Entries) AddResource(e.Url, e.Curl, e.Time, e.Type, 0, nullptr);
  NextIncrementNumber = index.NextIncrement;
}

bool ReadLiveIndex(std::string_view bytes, RLiveIndex& out) {
  out = RLiveIndex();
  lecture::TXmlDocument doc;
  try {
    doc.LoadFromBytes(bytes);
  } catch (...) {
    return false;
  }
  lecture::TXmlNode root = doc.DocumentElement();
  std::vector<lecture::TXmlNode> children;
  for (const lecture::TXmlNode& n : root.ChildNodes())
    if (n.IsElement()) children.push_back(n);
  // Skipped children still count toward the 100 kept, and the last child decides the next number
  // even when it had no time.
  std::size_t first = children.size() > kLiveIndexKept ? children.size() - kLiveIndexKept : 0;
  for (std::size_t i = first; i < children.size(); ++i) {
    const lecture::TXmlNode& c = children[i];
    std::int64_t time = 0;
    // An entry without a time cannot be placed on the time line.
    if (!ParseInt64(AttributeAt(c, 0), time)) continue;
    out.Entries.push_back(
        {static_cast<std::uint32_t>(time), AttributeAt(c, 1), AttributeAt(c, 2), AttributeAt(c, 3)});
  }

  std::int32_t next = 0;
  if (!children.empty()) {
    const lecture::TXmlNode& last = children.back();
    std::string type = AttributeAt(last, 3);
    // An empty type reads as "SCR"; other types take the root's fileid attribute.
    if (Upper(type.empty() ? "SCR" : type) != "SCR") {
      if (!ParseInt32(root.GetAttribute("fileid").value_or(""), next)) next = 0;
    } else {
      std::string location = AttributeAt(last, 1);
      std::size_t at = location.find("screen/");
      std::size_t dot = at == std::string::npos ? std::string::npos : location.find('.', at + 7);
      // The number is the text between "screen/" and the next dot: "screen/42.jpg" gives 42; any
      // other shape gives 0.
      if (dot == std::string::npos || !ParseInt32(location.substr(at + 7, dot - at - 7), next)) next = 0;
    }
  }
  out.NextIncrement = next;
  return true;
}

bool ReadIncrement(const std::string& text, RIncrement& out) {
  std::string time, url;
  std::int64_t t = 0;
  // Example: "time=1500#url=a.jpg#" gives Time 1500, Url "a.jpg", an empty Curl and Type "SCR".
  if (!ValueOf(text, "time=", time) || !ParseInt64(time, t)) return false;
  if (!ValueOf(text, "url=", url)) return false;
  out.Time = static_cast<std::uint32_t>(t);
  out.Url = url;
  out.Curl.clear();
  ValueOf(text, "curl=", out.Curl);
  out.Type.clear();
  ValueOf(text, "type=", out.Type);
  if (out.Type.empty()) out.Type = "SCR";
  return true;
}

// Any exception, including a timeout or an oversized body, becomes the empty text the follower
// counts as a failure.
std::string FetchText(const std::string& url) {
  std::string body;
  try {
    lecture::RHttpOptions options;
    options.MaxBodyBytes = kMaxIncrementFile;
    options.ConnectTimeoutMs = 5000;
    options.TotalTimeoutMs = 10000;
    body = lecture::HttpGet(url, options);
  } catch (...) {
    return {};
  }
  return IncrementText(body);
}

std::string IncrementText(std::string_view body) {
  if (body.find('\0') != std::string::npos) return {};  // not a text file
  std::string text;
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('\n', start);
    std::size_t stop = end == std::string::npos ? body.size() : end;
    std::size_t len = stop - start;
    if (len > 0 && body[start + len - 1] == '\r') --len;
    // Joins lines with CRLF and drops a final line break: "a\nb\r\n" gives "a\r\nb", and "\nb"
    // gives "\r\nb".
    if (!text.empty() || start > 0) text += "\r\n";
    text.append(body, start, len);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return text;
}

void ApplyProbeRule(std::int32_t failureCount) {
  // Example: counts 10 and 12 step forward and 11 steps back, alternating between the next file
  // and the missed one.
  if (failureCount < 10) return;
  if (failureCount % 2 == 0)
    NextIncrementNumber.fetch_add(1);
  else
    NextIncrementNumber.fetch_sub(1);
}

std::string FetchLiveIndex(const std::string& url) {
  lecture::RHttpOptions options;
  options.MaxBodyBytes = kMaxLiveIndexBytes;
  options.ConnectTimeoutMs = 5000;
  options.TotalTimeoutMs = 10000;
  return lecture::HttpGet(url, options);
}

TLoadIncThread::TLoadIncThread()
    : lecture::TThread(false), FFollower(ScreenAddress, LoaderTick(), FetchText, FetchLiveIndex) {
  Start();
}

TLoadIncThread::~TLoadIncThread() {
  StopAndWait();
}

void TLoadIncThread::TerminatedSet() {
  // Notifying under FWaitLock means a Pause that has checked Terminated but not yet blocked cannot
  // miss the wake.
  std::lock_guard lock(FWaitLock);
  FWake.notify_all();
}

void TLoadIncThread::Pause(std::uint32_t ms) {
  std::unique_lock lock(FWaitLock);
  // Returns early once Terminated is set.
  FWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return Terminated(); });
}

void TLoadIncThread::Execute() {
  while (!Terminated()) {
    // A step that throws falls back to MissMs; a returned 0 means step again at once.
    std::uint32_t wait = LoadIncDelays.MissMs;
    try {
      wait = FFollower.Step(LoaderTick());
    } catch (...) {
      // A failed step is tried again after the pause.
    }
    if (wait > 0) Pause(wait);
  }
}

}  // namespace tovik
