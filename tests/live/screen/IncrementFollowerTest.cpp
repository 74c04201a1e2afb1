#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iostream>

#include "live/screen/IncrementFollower.h"
#include "tests/live/screen/SessionTestFixture.h"
#include "tests/support/TestHttpServer.h"

namespace tovik {
namespace {

using lecture::test::RHttpAnswer;
using lecture::test::RHttpRequest;

// A teacher casting at Fps frames a second into a channel that keeps the newest Keep increments,
// served from a loopback server in the virtual time of the test's clock. A cache in front may
// answer the plain index address with an old index; the server may be down.
class TCastChannel {
 public:
  TCastChannel(lecture::TVirtualScheduler& clock, std::uint32_t fps, std::int32_t keep)
      : Now(clock.Now()), FStart(clock.Now()), FFps(fps), FKeep(keep) {
    Server.SetHandler([this](const RHttpRequest& r) { return Answer(r); });
  }

  // Writing a frame takes the teacher's machine between 0 and JitterMs after the frame's time, and
  // every LateEvery-th frame LateMs; the frames after a late one wait for it.
  std::int32_t Newest() const {
    const std::uint32_t since = static_cast<std::uint32_t>(Now - FStart);
    auto n = static_cast<std::int32_t>(since * FFps / 1000);
    while (n >= 0 && Written(n) > since) --n;
    return n;
  }
  std::uint32_t Written(std::int32_t n) const {
    const auto at = [this](std::int32_t k) {
      return TimeOf(k) + (JitterMs ? (k * 7919u) % (JitterMs + 1) : 0) +
             (LateEvery && k % LateEvery == 0 ? LateMs : 0);
    };
    return LateEvery ? std::max(at(n), at(n - n % LateEvery)) : at(n);
  }
  std::uint32_t JitterMs = 0;
  std::int32_t LateEvery = 0;
  std::uint32_t LateMs = 0;
  std::uint32_t TimeOf(std::int32_t n) const { return n * 1000 / FFps; }
  std::string IndexUrl() const { return Server.Url("/live/screen.xml"); }
  std::size_t FailedRequests() const { return FFailed; }

  std::atomic<lecture::TTick> Now;  // the test's virtual clock, as the server thread sees it
  std::atomic<bool> Down{false};
  std::atomic<std::int32_t> CachedNewest{-1};  // >= 0: what the cache answers for the plain address
  lecture::test::TTestHttpServer Server;

 private:
  std::optional<RHttpAnswer> Answer(const RHttpRequest& r) {
    std::optional<RHttpAnswer> a = Serve(r);
    if (a->Status != 200) ++FFailed;
    return a;
  }
  RHttpAnswer Serve(const RHttpRequest& r) {
    if (Down) return RHttpAnswer{503};
    const std::int32_t newest = Newest();
    if (r.Path == "/live/screen.xml") {
      const bool cached = CachedNewest >= 0 && r.Target.find("refresh=") == std::string::npos;
      return RHttpAnswer{200, Index(cached ? CachedNewest.load() : newest)};
    }
    const std::string prefix = "/live/resource/screen/inc";
    if (r.Path.rfind(prefix, 0) == 0) {
      std::int32_t n = std::stoi(r.Path.substr(prefix.size()));
      if (n <= newest && n > newest - FKeep)
        return RHttpAnswer{200, "time=" + std::to_string(TimeOf(n)) + "#\r\nurl=resource/screen/" +
                                    std::to_string(n) + ".jpg#\r\ncurl=#\r\ntype=SCR#\r\n"};
    }
    return RHttpAnswer{404};
  }
  std::string Index(std::int32_t newest) const {
    std::string doc = "<screen fileid=\"" + std::to_string(newest) + "\">";
    for (std::int32_t n = std::max(0, newest - std::min(FKeep, 100) + 1); n <= newest; ++n)
      doc += "<item time=\"" + std::to_string(TimeOf(n)) + "\" url=\"resource/screen/" + std::to_string(n) +
             ".jpg\" curl=\"\" type=\"SCR\"/>";
    return doc + "</screen>";
  }

  const lecture::TTick FStart;
  const std::uint32_t FFps;
  const std::int32_t FKeep;
  std::atomic<std::size_t> FFailed{0};
};

// Each request costs this much virtual time, about what a loopback fetch through a server takes.
constexpr std::uint32_t kRequestMs = 5;

class IncrementFollowerTest : public test::SessionTest {
 protected:
  // The start of a live session: the index read once, then the follower.
  std::unique_ptr<TIncrementFollower> Follow(TCastChannel& cast) {
    FCast = &cast;
    BaseUrl.Set(UrlDirectory(cast.IndexUrl()));
    LoadLiveIndex(cast.IndexUrl());
    return std::make_unique<TIncrementFollower>(cast.IndexUrl(), Host.Clock.Now(), FetchText, FetchLiveIndex,
                                                RLoadIncDelays{});
  }
  // Runs the follower for ms of virtual time; check sees the progress after every request.
  void Run(TIncrementFollower& follower, std::uint32_t ms,
           const std::function<void(const RLiveProgress&)>& check = {}) {
    const lecture::TTick end = Host.Clock.Now() + ms;
    while (static_cast<std::int32_t>(end - Host.Clock.Now()) > 0) {
      // A loaded machine wakes the loader late now and then.
      const std::uint32_t late = WakeLateMs ? (++FWakes * 2654435761u >> 16) % (WakeLateMs + 1) : 0;
      Advance(follower.Step(Host.Clock.Now()) + kRequestMs + late);
      if (check) check(LiveProgress(Host.Clock.Now()));
    }
  }
  void Advance(std::uint32_t ms) {
    Host.Clock.Advance(ms);
    if (FCast) FCast->Now = Host.Clock.Now();
  }
  std::uint32_t NewestShownTime() {
    std::lock_guard lock(ResourceListLock);
    return ResourceList.Count() ? ResourceList[ResourceList.Count() - 1].Time : 0;
  }
  std::string Status() { return LiveStatusText(LiveProgress(Host.Clock.Now())); }

  TCastChannel* FCast = nullptr;
  std::uint32_t WakeLateMs = 0;
  std::uint32_t FWakes = 0;
};

TEST(LiveStatusText, SaysLiveWithinASecondAndHowFarBehindOtherwise) {
  struct {
    RLiveProgress Progress;
    const char* Text;
  } cases[] = {{{false, 5000, 0}, ""},
               {{true, 0, 0}, "live"},
               {{true, 999, 0}, "live"},
               {{true, 1000, 0}, "1 s behind"},
               {{true, 8700, 1}, "8 s behind, 1 frame skipped"},
               {{true, 10, 42}, "live, 42 frames skipped"},
               {{true, 2500, 3, true}, "2 s behind, 3 frames lost"}};
  for (const auto& c : cases) EXPECT_EQ(LiveStatusText(c.Progress), c.Text) << c.Text;
}

TEST_F(IncrementFollowerTest, KeepsWithinTwoFramesOfACastAskingForAMissingFileRarely) {
  // A frame written late now and then must not leave the viewer behind for the frames after it.
  // Nor may a loaded machine, which writes frames late often and wakes the loader late, make the
  // follower assume ever longer delays.
  struct {
    std::uint32_t Fps, JitterMs;
    std::int32_t LateEvery;
    std::uint32_t LateMs, WakeLateMs;
  } cases[] = {{2, 0, 0, 0, 0},     {10, 0, 0, 0, 0},   {10, 40, 0, 0, 0}, {20, 15, 0, 0, 0},
               {30, 0, 0, 0, 0},    {30, 15, 0, 0, 0},  {30, 25, 0, 0, 0}, {30, 10, 45, 150, 0},
               {30, 10, 15, 30, 15}, {10, 20, 10, 60, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Fps << " fps, jitter " << c.JitterMs << " ms, late " << c.LateEvery
                                    << " by " << c.LateMs << ", wakes late " << c.WakeLateMs);
    TCastChannel cast(Host.Clock, c.Fps, 100);
    cast.JitterMs = c.JitterMs;
    cast.LateEvery = c.LateEvery;
    cast.LateMs = c.LateMs;
    WakeLateMs = c.WakeLateMs;
    FCast = &cast;
    Advance(2000);
    auto follower = Follow(cast);
    Run(*follower, 3000);  // learning the cast's rhythm
    const std::size_t failedBefore = cast.FailedRequests();
    std::int32_t worst = 0, steps = 0, behindSteps = 0;
    std::uint32_t worstMs = 0;
    Run(*follower, 20000, [&](const RLiveProgress& p) {
      const std::int32_t behind = cast.Newest() - (NextIncrementNumber.load() - 1);
      worst = std::max(worst, behind);
      ++steps;
      if (behind > 2) ++behindSteps;
      worstMs = std::max(worstMs, p.BehindMs);
    });
    const std::size_t failed = cast.FailedRequests() - failedBefore;
    std::cout << c.Fps << " fps, jitter " << c.JitterMs << " ms, late every " << c.LateEvery << " by "
              << c.LateMs << ", wakes late " << c.WakeLateMs << ": at most " << worst
              << " frames behind (more than 2 in " << behindSteps << " of " << steps << " requests), "
              << failed << " failed requests in 20 s\n";
    // Only the frames that waited for a late one come in a burst.
    EXPECT_LE(behindSteps, c.LateEvery ? steps / 20 : 0);
    EXPECT_LT(worstMs, 1000u);
    EXPECT_EQ(Status().rfind("live", 0), 0u) << Status();
    if (!c.LateEvery) EXPECT_EQ(LiveProgress(Host.Clock.Now()).FramesSkipped, 0);
    EXPECT_LE(failed, 20u * 3);
    EXPECT_EQ(
        cast.Server.RequestCount("/live/resource/screen/inc" + std::to_string(cast.Newest() - 5) + ".dat"),
        1u);
    FCast = nullptr;
  }
}

TEST_F(IncrementFollowerTest, AnIncrementThatIsGoneRejoinsAtTheNewestPicture) {
  TCastChannel cast(Host.Clock, 30, 10);
  auto follower = Follow(cast);
  // The viewer stalls for five seconds: what it needs next has been removed meanwhile.
  Advance(5000);
  Run(*follower, 1000);
  EXPECT_EQ(cast.Server.RequestCount("/live/resource/screen/inc0.dat"), 1u);
  EXPECT_EQ(cast.Server.RequestCount("/live/resource/screen/inc1.dat"), 0u);
  EXPECT_GT(LiveProgress(Host.Clock.Now()).FramesSkipped, 100);
  EXPECT_GE(NewestShownTime() + 1000, cast.TimeOf(cast.Newest()));
  EXPECT_EQ(Status().rfind("live, ", 0), 0u) << Status();
}

TEST_F(IncrementFollowerTest, AnOutageLongerThanTheKeptWindowShowsHowFarBehindThenLiveAgain) {
  TCastChannel cast(Host.Clock, 2, 10);
  auto follower = Follow(cast);
  Run(*follower, 3000);
  EXPECT_EQ(Status(), "live");
  cast.Down = true;
  const std::size_t failedBefore = cast.FailedRequests();
  Run(*follower, 8000);
  EXPECT_EQ(Status().find("s behind"), 2u) << Status();  // "7 s behind" or "8 s behind"
  EXPECT_LE(cast.FailedRequests() - failedBefore, 8u * 3);
  cast.Down = false;
  Run(*follower, 3000);
  EXPECT_EQ(Status().rfind("live, ", 0), 0u) << Status();
  EXPECT_GE(NewestShownTime() + 1000, cast.TimeOf(cast.Newest()));
}

TEST_F(IncrementFollowerTest, AStaleIndexFromACacheCostsOneRefreshAtMost) {
  TCastChannel cast(Host.Clock, 10, 10);
  FCast = &cast;
  Advance(10000);
  cast.CachedNewest = 20;  // an index from eight seconds ago: its pictures are long gone
  auto follower = Follow(cast);
  ASSERT_EQ(NextIncrementNumber, 20);
  Run(*follower, RLoadIncDelays{}.RefreshMs + RLoadIncDelays{}.MissMaxMs);
  EXPECT_GE(NewestShownTime() + 1000, cast.TimeOf(cast.Newest()));
  EXPECT_LE(cast.Server.RequestCount("/live/resource/screen/inc20.dat"), 4u);
  Run(*follower, 3000);
  EXPECT_EQ(Status().rfind("live", 0), 0u) << Status();
}

}  // namespace
}  // namespace tovik
