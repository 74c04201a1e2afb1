/*
 * Runs the life of one session. StartSession makes the shared resources when stopped, then goes to
 * StartLive or StartOnDemand by broadcast type. A live start reads the configuration document,
 * sets up the media player and replaces the screen channel. An address containing "//" becomes an
 * HTTP channel with an index, a picture loader and an increment loader thread. Any other address
 * is host:port of a multicast group whose datagrams feed ScreenFrontEnd. Teardown ends the feeders
 * before what they feed, with each step wrapped in Absorb so that one that throws does not skip
 * the rest.
 */
#include "live/screen/Session.h"

#include <chrono>
#include <thread>

#include "common/components/XmlDocument.h"
#include "common/platform/AtomicFile.h"
#include "common/platform/UiWait.h"
#include "live/intake/Unpack.h"
#include "live/screen/LiveTimeline.h"
#include "live/screen/OnDemandIndex.h"
#include "live/screen/PictureThreads.h"
#include "live/screen/ScreenChannel.h"

namespace tovik {

std::atomic<int32_t> SessionState{ssStopped};
std::atomic<bool> SessionStopping{false};
std::string MediaAddress;
std::string ScreenAddress;
TGuardedString BaseUrl;
std::unique_ptr<lecture::TMulticastClient> MulticastClient;
std::unique_ptr<TUnpack> ScreenFrontEnd;
std::atomic<int32_t> NextIncrementNumber{0};
int32_t LastShownIndex = -1;
std::mutex FloatingLock;
int32_t PlayerKind = 0;
std::string ActivePlayer;
int32_t StopRequestedByHost = 0;

namespace {

// A configuration document is a handful of attributes; anything this large is not one.
constexpr std::size_t kMaxConfigurationBytes = 1 << 20;

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Only ASCII letters change; every other byte is kept as it is.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

template <typename Fn>
void Absorb(Fn&& fn) {
  try {
    fn();
  } catch (...) {
  }
}

// Stops the loader threads of an HTTP channel and waits for them, keeping the UI alive meanwhile.
void EndLoaderThreads(ISessionHost& host) {
  if (LoadIncThread) LoadIncThread->Terminate();
  RequestPictureLoaderStop();
  while ((LoadIncThread && !LoadIncThread->Finished()) || PictureLoaderRunning()) {
    host.Scheduler().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The thread object is reset only after Finished reports true, so it outlives its thread.
  LoadIncThread.reset();
}

// Closes the multicast client (leaving its group) before the front end it feeds goes away.
void CloseMulticast() {
  StopMulticastProgress();
  if (MulticastClient) {
    MulticastClient->Close();
    // After the reset, a second call finds no client and only stops the progress again.
    MulticastClient.reset();
  }
}

// Decimal 1..65535 and nothing else.
bool ParsePort(const std::string& text, uint16_t& port) {
  // At most five digits keeps v below 100000, so it cannot overflow. For example, "8080" gives
  // 8080, while "0", "70000", "+80" and "" are rejected.
  if (text.empty() || text.size() > 5) return false;
  unsigned v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v == 0 || v > 65535) return false;
  port = static_cast<uint16_t>(v);
  return true;
}

// The host whose live step a worker's wake-up runs; UI thread only, null outside a live session.
ISessionHost* WokenHost = nullptr;

// Runs on the UI thread through the scheduler. When no live session is running, the step is
// skipped, but LiveStepTaken still re-arms the wake-up so later frames can ask again.
void RunWokenStep() {
  if (WokenHost && SessionState == ssLive && !SessionStopping)
    LiveScreenStepWithStatus(*WokenHost);
  else
    LiveStepTaken();
}

void StopLiveStepWake() {
  // The hook is cleared before the host, so no new post is made for a host that is gone.
  SetLiveStepWake({});
  WokenHost = nullptr;
}

// Opens the screen channel of a live start; errors end the attempt but not the session.
void OpenScreenChannel(ISessionHost& host) {
  WokenHost = &host;
  lecture::IScheduler* scheduler = &host.Scheduler();
  // The hook captures only the scheduler. RunWokenStep reads WokenHost on the UI thread when it
  // runs.
  SetLiveStepWake([scheduler] { scheduler->Post(RunWokenStep); });
  NextIncrementNumber = 0;
  BaseUrl.Set("");
  if (ScreenAddress.find("//") != std::string::npos) {
    MulticastMode = false;
    BaseUrl.Set(UrlDirectory(ScreenAddress));
    LoadLiveIndex(ScreenAddress, &host.Scheduler());
    StartPictureLoader();
    LoadIncThread = std::make_unique<TLoadIncThread>();
    return;
  }
  MulticastMode = true;
  std::size_t colon = ScreenAddress.find(':');
  if (colon == std::string::npos) return;
  uint16_t port = 0;
  if (!ParsePort(ScreenAddress.substr(colon + 1), port)) return;
  OpenMulticast(ScreenAddress.substr(0, colon), port);
}

}  // namespace

std::string UrlDirectory(const std::string& address) {
  if (address.size() < 2) return {};
  std::size_t slash = address.rfind('/', address.size() - 2);
  return slash == std::string::npos ? std::string() : address.substr(0, slash + 1);
}

void CreateSessionResources(ISessionHost& host) {
  SessionStopping = false;
  MulticastMode = false;
  NextIncrementNumber = 0;
  LastShownIndex = -1;
  // Whatever an earlier session left running goes first, feeders before what they feed.
  EndLoaderThreads(host);
  // The multicast client's callback holds a raw pointer to the front end, so the client closes
  // before ScreenFrontEnd is reset.
  CloseMulticast();
  ScreenFrontEnd.reset();
  CreateScreenResources(host.ScreenWindowObject());
  ScreenFrontEnd = std::make_unique<TUnpack>();
  ScreenFrontEnd->SetFrameHandler(ScreenFrameReceived);
}

bool StartSession(ISessionHost& host, std::string* why) {
  // The window stays alive while a live start fetches its configuration; a start asked for
  // meanwhile (a Play click) would run the flow twice over the same objects.
  static bool starting = false;
  // A start that is turned away still reports success. TDone clears the flag on every exit,
  // including a throw.
  if (starting) return true;
  starting = true;
  struct TDone {
    ~TDone() { starting = false; }
  } done;
  host.ResetVolumeKnobs(false);
  // A start over a running session keeps its resources; StartLive replaces only the channel.
  if (SessionState == ssStopped) CreateSessionResources(host);
  // Type 0 is live and type 1 is on demand. Any other type starts nothing and returns true.
  switch (host.BroadCastType()) {
    case 0:
      return StartLive(host, host.Mode(), why);
    case 1:
      StartOnDemand(host);
      break;
    default:
      break;
  }
  return true;
}

RLiveConfiguration LoadConfiguration(ISessionHost& host, const std::string& address) {
  RLiveConfiguration result;
  // Shows the box, records its text and returns result with Ok still false.
  auto fail = [&](const char* text) {
    host.ShowMessage(text, kConfigCaption);
    result.Failure = text;
    return result;
  };
  std::string bytes;
  if (address.find("http://") != std::string::npos || address.find("https://") != std::string::npos) {
    try {
      lecture::RHttpOptions options;
      options.MaxBodyBytes = kMaxConfigurationBytes;
      bytes = lecture::HttpGetWhileProcessingMessages(host.Scheduler(), address, options);
    } catch (...) {
      return fail(kConfigHttpFailed);
    }
  } else {
    try {
      // A regular file only: a FIFO or a device named here would block or never end.
      bytes = lecture::ReadWholeFile(address, kMaxConfigurationBytes);
    } catch (...) {
      return fail(kConfigFileFailed);
    }
  }

  // An ESessionError from ReadConfiguration is not caught here and reaches the caller with no box
  // shown.
  if (const char* why = ReadConfiguration(address, bytes, result)) return fail(why);
  return result;
}

const char* ReadConfiguration(const std::string& address, std::string_view bytes,
                              RLiveConfiguration& result) {
  // Resetting result first means no addresses from an earlier read survive a failure.
  result = RLiveConfiguration();
  lecture::TXmlDocument doc;
  try {
    doc.LoadFromBytes(bytes);
  } catch (...) {
    return kConfigNotXml;
  }
  lecture::TXmlNode root = doc.DocumentElement();
  if (!root || root.ChildNodeCount() == 0) return kConfigEmpty;

  // An address ending in "xml" reads attributes 4 and 6, so 7 are needed. One containing ".asp"
  // reads 3 and 5, so 6 are needed. Any other address is Ok with empty addresses. For example, a
  // first element with 5 attributes under ".asp" fails the check 5 <= 5 and throws.
  int mediaAt = -1, screenAt = -1;
  if (EndsWith(address, "xml")) {
    mediaAt = 4;
    screenAt = 6;
  } else if (address.find(".asp") != std::string::npos) {
    mediaAt = 3;
    screenAt = 5;
  }
  if (mediaAt >= 0) {
    lecture::TXmlNode first = root.ChildNode(0);
    int count = first.IsElement() ? first.AttributeCount() : 0;
    if (count <= screenAt)
      throw ESessionError("the live configuration's first element has " + std::to_string(count) +
                          " attributes; " + std::to_string(screenAt + 1) + " are needed");
    result.Media = first.Attribute(mediaAt).second;
    (void)first.Attribute(mediaAt + 1);  // read and not used
    result.Screen = first.Attribute(screenAt).second;
  }
  result.Ok = true;
  return nullptr;
}

// Mode 1 releases the player and shows only the screen. Mode 0 plays media only and opens no
// screen channel. Any other mode does both. When the configuration fails, the function returns
// before MediaAddress, ScreenAddress or SessionState change.
bool StartLive(ISessionHost& host, int32_t mode, std::string* why) {
  host.SetIndexPanelVisible(false);
  host.SetPositionBarsEnabled(false);
  RLiveConfiguration config = LoadConfiguration(host, host.LivingBrAddress());
  if (!config.Ok) {
    if (why) *why = config.Failure;
    return false;
  }
  MediaAddress = config.Media;
  ScreenAddress = config.Screen;
  SessionState = ssLive;
  host.SetPauseButtonsEnabled(false);

  if (mode == 1) {
    host.ReleasePlayer();
  } else {
    host.SetScreenAutoFlip(true);
    if (!EndsWith(MediaAddress, ".rm")) {
      host.ReleasePlayer();
      host.CreatePlayer();
      ActivePlayer = "Media";
      host.OpenMedia(MediaAddress);
    } else {
      ActivePlayer = "Real";
      // No RealPlayer component exists to take the address.
      throw ESessionError("RealPlayer media cannot be played: " + MediaAddress);
    }
    if (mode == 0) host.ShowVideoOnly();
  }

  if (mode != 0) {
    // A start over a running session replaces its channel instead of leaving the old one behind.
    Absorb([&] { EndLoaderThreads(host); });
    Absorb(CloseMulticast);
    // Each step runs under Absorb, so a failing teardown or open still leaves the timer enabled.
    Absorb([&] { OpenScreenChannel(host); });
    host.TimerKel().SetEnabled(true);
    if (mode == 1) host.ShowScreenOnly();
  }
  return true;
}

void OpenMulticast(const std::string& host, uint16_t port) {
  if (!ScreenFrontEnd) return;
  // The callback holds this raw pointer, so every teardown closes the client before it resets
  // ScreenFrontEnd. Progress starts before the group is joined, so the first frames are noted.
  TUnpack* frontEnd = ScreenFrontEnd.get();
  auto client = std::make_unique<lecture::TMulticastClient>();
  StartMulticastProgress();
  client->OpenBatches(host, port, [frontEnd](const lecture::RDatagram* datagrams, size_t count) {
    frontEnd->ReceiveBatch(datagrams, count);
  });
  MulticastClient = std::move(client);
}

void StopSession(ISessionHost& host, int32_t broadcastType) {
  // Broadcast types other than 0 and 1 stop nothing.
  if (broadcastType == 0)
    StopLive(host);
  else if (broadcastType == 1)
    StopOnDemand(host);
}

void StopLive(ISessionHost& host) {
  // SessionStopping is set first, so a wake-up posted meanwhile skips the live step. The loader
  // threads end before ResourceList is cleared. SetPlayState runs last and outside Absorb.
  Absorb([&] {
    ActivePlayer.clear();
    SessionStopping = true;
    SessionState = ssStopped;
    host.NavigateWebBrowser("about:blank");
  });
  Absorb([&] { EndLoaderThreads(host); });
  Absorb([&] { host.StopPlayer(); });
  Absorb([] {
    std::lock_guard lock(ResourceListLock);
    ResourceList.Clear();
  });
  Absorb([&] {
    host.FlashWebBrowserPanel();
    host.SetScreenAutoFlip(false);
  });
  Absorb(CloseMulticast);
  Absorb([] { ScreenFrontEnd.reset(); });
  StopLiveStepWake();
  host.SetPlayState(0);
}

void StartOnDemand(ISessionHost& host) {
  host.SetIndexPanelVisible(false);
  host.ResetVolumeKnobs(true);
  SessionState = ssOnDemand;
  host.SetPositionKnobsEnabled(true);
  host.SetScreenAutoFlip(true);
  host.TimerKel().SetEnabled(false);
  // Compares the last three characters case-insensitively, so "lec.Rm" matches ".RM". An address
  // shorter than three characters is compared whole.
  if (Upper(MediaAddress.size() >= 3 ? MediaAddress.substr(MediaAddress.size() - 3) : MediaAddress) ==
      ".RM") {
    ActivePlayer = "Real";
    // No RealPlayer component exists to take the address.
    throw ESessionError("RealPlayer media cannot be played: " + MediaAddress);
  } else {
    host.CreatePlayer();
    ActivePlayer = "Media";
  }
  // The timer was disabled above and is enabled again only when opening and seeking succeed; if
  // they throw, it stays off.
  Absorb([&] {
    host.OpenMedia(MediaAddress);
    host.SeekToStoredPosition();
    host.TimerKel().SetEnabled(true);
  });
  BaseUrl.Set(UrlDirectory(ScreenAddress));
  // Resetting LastShownIndex means the first index entry reached is shown again.
  LastShownIndex = -1;
  Absorb([&] { LoadOnDemandIndex(host, ScreenAddress); });
}

void StopOnDemand(ISessionHost& host) {
  // This stop leaves the loader threads and the multicast client alone and releases the player
  // after stopping it.
  Absorb([&] {
    host.TimerKel().SetEnabled(false);
    ActivePlayer.clear();
    SessionStopping = true;
    host.NavigateWebBrowser("about:blank");
    SessionState = ssStopped;
    host.SetPositionKnobsEnabled(false);
  });
  Absorb([&] {
    host.StopPlayer();
    host.ReleasePlayer();
  });
  Absorb([&] {
    host.ClearIndexList();
    host.FlashWebBrowserPanel();
    host.SetScreenAutoFlip(false);
  });
}

void ReleaseSession(ISessionHost& host) {
  Absorb([&] { EndLoaderThreads(host); });
  Absorb(CloseMulticast);
  Absorb([] { ScreenFrontEnd.reset(); });
  StopLiveStepWake();
  SessionState = ssStopped;
  // With ScreenWindow null, PostShowResource posts nothing to a window that is gone.
  ScreenWindow = nullptr;
}

}  // namespace tovik
