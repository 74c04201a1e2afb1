/*
 * Tests TScreenCaster, which takes a picture from its source at a fixed pace, stamps it from the
 * clock and passes it to an IFrameSink. It also tests TDatagramFrameSink, which splits each
 * stamped frame into datagrams that each carry a header. The caster tests run on a
 * TVirtualScheduler that the tests advance by hand, and the recording sink notes the virtual time
 * of each send. The datagram tests feed the output through the viewer's TUnpack or read the
 * headers directly.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

#include "common/platform/VirtualScheduler.h"
#include "live/cast/ScreenCaster.h"
#include "live/intake/Unpack.h"

namespace tovik {
namespace {

using lecture::TVirtualScheduler;

struct RSent {
  lecture::TTick At;
  std::uint32_t Stamp;
  std::vector<std::uint8_t> Jpeg;
};

class TRecordingSink : public IFrameSink {
 public:
  explicit TRecordingSink(TVirtualScheduler& clock) : FClock(clock) {}
  // Reports jpeg.size() + 100 bytes as sent, so each one-byte frame counts as 101 in the rates
  // below.
  std::uint64_t SendFrame(std::uint32_t stamp, const std::vector<std::uint8_t>& jpeg) override {
    if (FailAt != 0 && Sent.size() + 1 == FailAt) throw std::runtime_error("send: Network is unreachable");
    Sent.push_back({FClock.Now(), stamp, jpeg});
    return jpeg.size() + 100;
  }
  std::vector<RSent> Sent;
  std::size_t FailAt = 0;  // the frame (from 1) whose send fails

 private:
  TVirtualScheduler& FClock;
};

// A source of numbered one-byte pictures.
TScreenCaster::TSource Counter() {
  // Held through a shared_ptr because the lambda is not mutable, and so that copies of the source
  // share one counter.
  auto n = std::make_shared<std::uint8_t>(0);
  return [n] { return std::vector<std::uint8_t>{++*n}; };
}

TEST(ScreenCaster, SendsAtThePaceAskedWithStampsFromTheClock) {
  struct {
    double Fps;
    std::uint64_t Frames;
    std::uint32_t Clock;
    std::vector<lecture::TTick> At;
  } cases[] = {
      {2, 5, 0, {0, 500, 1000, 1500, 2000}},
      {0.5, 3, 754000, {0, 2000, 4000}},
      {3, 4, 0, {0, 334, 667, 1000}},     // slots at k/3 s, never drifting
      {25, 3, 4294967290u, {0, 40, 80}},  // the stamp wraps like the viewer's media time
  };
  // At 3 fps slot k falls at k × 1000 / 3 ms rounded up, giving 334 and 667, not multiples of a
  // rounded step.
  for (const auto& c : cases) {
    TVirtualScheduler clock(1000);
    TRecordingSink sink(clock);
    // The config is pace, frame limit and starting stamp; once the limit is reached the caster
    // finishes with an empty error and arms nothing more.
    TScreenCaster caster(clock, {c.Fps, c.Frames, c.Clock}, Counter(), sink);
    int finished = 0;
    std::string error = "not called";
    caster.OnFinished([&](const std::string& e) {
      ++finished;
      error = e;
    });
    caster.Start();
    clock.Advance(10000);
    ASSERT_EQ(sink.Sent.size(), c.At.size()) << c.Fps;
    for (std::size_t i = 0; i < c.At.size(); ++i) {
      // The clock starts at 1000, so send times are taken relative to it, while stamps start from
      // the configured Clock.
      EXPECT_EQ(sink.Sent[i].At - 1000, c.At[i]) << c.Fps << " frame " << i;
      EXPECT_EQ(sink.Sent[i].Stamp, c.Clock + c.At[i]) << c.Fps << " frame " << i;
      EXPECT_EQ(sink.Sent[i].Jpeg, std::vector<std::uint8_t>{static_cast<std::uint8_t>(i + 1)});
    }
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(error, "");
    EXPECT_FALSE(caster.Running());
    EXPECT_EQ(clock.NextDue(), -1) << "nothing left armed";
  }
}

TEST(ScreenCaster, ASlowFrameSkipsTheSlotsItMissedInsteadOfBursting) {
  TVirtualScheduler clock;
  TRecordingSink sink(clock);
  int taken = 0;
  // The third picture takes 1.2 s to grab.
  TScreenCaster caster(
      clock, {2, 6, 0},
      [&] {
        // Advancing inside the source makes the third grab, begun at 1000, end at 2200.
        if (++taken == 3) clock.Advance(1200);
        return std::vector<std::uint8_t>{1};
      },
      sink);
  caster.Start();
  clock.Advance(10000);
  std::vector<lecture::TTick> at;
  for (auto& s : sink.Sent) at.push_back(s.At);
  // Slots 1500 and 2000 passed during that grab and are dropped; sending resumes at the next slot,
  // 2500, so six frames end at 3500.
  EXPECT_EQ(at, (std::vector<lecture::TTick>{0, 500, 2200, 2500, 3000, 3500}));
  EXPECT_EQ(sink.Sent[2].Stamp, 1000u) << "the stamp is the time the picture was taken";
}

TEST(ScreenCaster, TheRateReportedAtASteadyPaceIsThatPaceEverySecond) {
  // Frames and status ticks fall on the same milliseconds, or between them: a figure counted per
  // status second would read 2, 0, 1 at one frame a second, or 1, 0, 1, 0 at one in two seconds.
  for (double fps : {1.0, 0.5, 2.0, 3.0, 0.2}) {
    SCOPED_TRACE(fps);
    TVirtualScheduler clock;
    TRecordingSink sink(clock);
    // A frame limit of 0 keeps the caster running until it is stopped.
    TScreenCaster caster(clock, {fps, 0, 0}, Counter(), sink);
    std::vector<RCastStatus> reports;
    caster.OnStatus([&](const RCastStatus& s) { reports.push_back(s); });
    caster.Start();
    clock.Advance(20000);
    ASSERT_EQ(reports.size(), 20u);
    for (std::size_t i = 0; i < reports.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(reports[i].FramesPerSecond, fps, 0.01);
      // With 101 bytes per frame, BytesPerSecond must track fps × 101, for example 20.2 at 0.2
      // fps.
      EXPECT_NEAR(reports[i].BytesPerSecond, fps * 101, 1.5);
    }
  }
}

TEST(ScreenCaster, ReportsEverySecondAndStopsOnRequestOrError) {
  TVirtualScheduler clock;
  TRecordingSink sink(clock);
  TScreenCaster caster(clock, {4, 0, 0}, Counter(), sink);
  std::vector<RCastStatus> reports;
  caster.OnStatus([&](const RCastStatus& s) { reports.push_back(s); });
  caster.Start();
  clock.Advance(2100);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].Frames, 4u);  // at 0, 250, 500, 750; the one at 1000 follows the report
  EXPECT_DOUBLE_EQ(reports[0].FramesPerSecond, 4);
  EXPECT_DOUBLE_EQ(reports[0].BytesPerSecond, 4 * 101);
  // Frames and Bytes are totals since the start: 8 frames and 808 bytes after two seconds.
  EXPECT_EQ(reports[1].Frames, 8u);
  EXPECT_EQ(reports[1].Bytes, 8u * 101);
  caster.Stop();
  const std::size_t sent = sink.Sent.size();
  clock.Advance(5000);
  // After Stop neither frames nor reports follow, however far the clock moves.
  EXPECT_EQ(sink.Sent.size(), sent);
  EXPECT_EQ(reports.size(), 2u);

  struct {
    const char* Name;
    bool SourceFails;
    std::size_t SinkFailsAt;
    const char* Error;
    std::size_t Sent;
  } failures[] = {
      {"source", true, 0, "no display to grab", 2},
      {"sink", false, 3, "send: Network is unreachable", 2},
  };
  for (const auto& f : failures) {
    TVirtualScheduler clock2;
    TRecordingSink sink2(clock2);
    sink2.FailAt = f.SinkFailsAt;
    int n = 0;
    TScreenCaster failing(
        clock2, {2, 0, 0},
        [&] {
          // Both cases fail on the third frame, so two are sent and OnFinished receives the
          // exception's text exactly once.
          if (f.SourceFails && ++n == 3) throw std::runtime_error("no display to grab");
          return std::vector<std::uint8_t>{1};
        },
        sink2);
    std::vector<std::string> errors;
    failing.OnFinished([&](const std::string& e) { errors.push_back(e); });
    failing.Start();
    clock2.Advance(5000);
    EXPECT_EQ(errors, std::vector<std::string>{f.Error}) << f.Name;
    EXPECT_EQ(sink2.Sent.size(), f.Sent) << f.Name;
    EXPECT_FALSE(failing.Running()) << f.Name;
  }
}

TEST(DatagramFrameSink, FramesComeOutOfTheViewersIntakeByteForByte) {
  std::mutex lock;
  std::vector<std::vector<std::uint8_t>> frames;
  TUnpack unpack;
  unpack.SetFrameHandler([&](const std::uint8_t* data, std::int32_t size) {
    std::lock_guard guard(lock);
    frames.emplace_back(data, data + size);
  });
  std::vector<std::size_t> sizes;
  TDatagramFrameSink sink(
      [&](const std::uint8_t* d, std::size_t n) {
        sizes.push_back(n);
        unpack.Receive(d, n);
      },
      1400);
  std::vector<std::uint8_t> big(5000), small{0xFF, 0xD8, 0xFF, 0xD9};
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31);
  // The 5000-byte picture plus the 4-byte stamp makes 5004 bytes: three full 1400-byte pieces and
  // one of 804, each behind a 32-byte header. The sum of headers and data is what SendFrame
  // returns.
  EXPECT_EQ(sink.SendFrame(0x04030201, big), 4 * 32 + 5004u);
  EXPECT_EQ(sink.SendFrame(754000, small), 32 + 8u);
  // The intake may hand frames over on another thread, hence WaitIdle here and the lock around the
  // handler.
  unpack.WaitIdle();

  EXPECT_EQ(sizes, (std::vector<std::size_t>{1432, 1432, 1432, 836, 40}));
  std::lock_guard guard(lock);
  ASSERT_EQ(frames.size(), 2u);
  std::vector<std::uint8_t> first{1, 2, 3, 4};
  first.insert(first.end(), big.begin(), big.end());
  EXPECT_EQ(frames[0], first);
  // 754000 is 0x000B8150, so the stamp arrives as its four bytes low first, just as 0x04030201
  // gave 1, 2, 3, 4.
  std::vector<std::uint8_t> second{0x50, 0x81, 0x0B, 0x00, 0xFF, 0xD8, 0xFF, 0xD9};
  EXPECT_EQ(frames[1], second);
}

TEST(DatagramFrameSink, NumbersFramesFromOneAndRefusesWhatAFrameCannotCarry) {
  std::vector<std::string> headers;
  TDatagramFrameSink sink([&](const std::uint8_t* d, std::size_t) { headers.emplace_back(d, d + 32); }, 1);
  sink.SendFrame(0, {7});
  sink.SendFrame(0, {});
  // With one byte per datagram the 5-byte first frame becomes five pieces and the empty picture
  // four. Each header holds three 10-digit fields: frame length, piece index and frame number,
  // counted from 1.
  EXPECT_EQ(headers,
            (std::vector<std::string>{"0000000005 0000000000 0000000001", "0000000005 0000000001 0000000001",
                                      "0000000005 0000000002 0000000001", "0000000005 0000000003 0000000001",
                                      "0000000005 0000000004 0000000001", "0000000004 0000000000 0000000002",
                                      "0000000004 0000000001 0000000002", "0000000004 0000000002 0000000002",
                                      "0000000004 0000000003 0000000002"}));
  // With one byte per piece MaxPicture is 65531 and a 65532-byte picture is refused. With 65475
  // per piece it is 64 MiB less the 4 stamp bytes, while payloads of 0 and 65476 are refused.
  EXPECT_EQ(sink.MaxPicture(), 65535u - 4);
  EXPECT_THROW(sink.SendFrame(0, std::vector<std::uint8_t>(65532)), std::invalid_argument);
  EXPECT_EQ(TDatagramFrameSink([](auto, auto) {}, 65475).MaxPicture(), (64u << 20) - 4);
  EXPECT_THROW(TDatagramFrameSink([](auto, auto) {}, 0), std::invalid_argument);
  EXPECT_THROW(TDatagramFrameSink([](auto, auto) {}, 65476), std::invalid_argument);
}

}  // namespace
}  // namespace tovik
