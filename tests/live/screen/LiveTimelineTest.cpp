/*
 * Exercises the live screen path piece by piece: ReadIncrement turns increment text into a
 * resource entry, ApplyProbeRule picks the next file number after failures, and FetchText refuses
 * anything but small complete text. LiveScreenStep then picks the newest entry due on the media
 * clock that "TIME" commands set, and the live timer shortens its interval so that entry appears
 * on time. LoadLiveIndex seeds the resource list and the next increment number, and a full HTTP
 * session shows the loader thread stepping over a file the server never wrote. Multicast entries
 * carry their picture bytes and are decoded only when their stamp changes.
 */
#include <gtest/gtest.h>

#include "live/screen/PictureLoader.h"
#include "live/screen/ScreenChannel.h"
#include "tests/live/screen/PictureFiles.h"
#include "tests/live/screen/SessionTestFixture.h"
#include "tests/support/TestHttpServer.h"

namespace tovik {
namespace {

using test::SessionTest;

// Missing or empty curl and type default to "" and "SCR"; a time that fits in 64 bits is cut to
// 32, so 4294967297 (2^32 + 1) reads as 1, while a longer one fails.
TEST(ReadIncrement, TakesEachValueUpToItsHash) {
  struct {
    const char* Name;
    std::string Text;
    bool Ok;
    RIncrement Out;
  } cases[] = {
      {"empty curl and type", "time=5000#url=pic/a.jpg#curl=#type=#", true, {5000, "pic/a.jpg", "", "SCR"}},
      {"line breaks between",
       "time=7#\r\nurl=b.htm#\r\ncurl=c.htm#\r\ntype=HTML#\r\n",
       true,
       {7, "b.htm", "c.htm", "HTML"}},
      {"missing type and curl", "time=1#url=x.jpg#", true, {1, "x.jpg", "", "SCR"}},
      {"kept to 32 bits", "time=4294967297#url=x#", true, {1, "x", "", "SCR"}},
      {"no time", "url=x#curl=#type=SCR#", false, {}},
      {"time not a number", "time=12a#url=x#", false, {}},
      {"time beyond 64 bits", "time=99999999999999999999999#url=x#", false, {}},
      {"no url", "time=1#", false, {}},
      {"value without end", "time=1#url=x", false, {}},
      {"not text", std::string("\x89PNG\r\n\x1a\n\0\0", 10), false, {}},
  };
  for (const auto& c : cases) {
    RIncrement out;
    ASSERT_EQ(ReadIncrement(c.Text, out), c.Ok) << c.Name;
    if (!c.Ok) continue;
    EXPECT_EQ(out.Time, c.Out.Time) << c.Name;
    EXPECT_EQ(out.Url, c.Out.Url) << c.Name;
    EXPECT_EQ(out.Curl, c.Out.Curl) << c.Name;
    EXPECT_EQ(out.Type, c.Out.Type) << c.Name;
  }
}

// From 8, failures 1 to 9 stay on 8; the tenth moves to 9, and from then on each failure flips
// between 9 and 8.
TEST(ProbeRule, AlternatesBetweenTheNextFileAndTheMissedOneFromTenFailuresOn) {
  NextIncrementNumber = 8;
  std::vector<int32_t> seen;
  for (int32_t failures = 1; failures <= 13; ++failures) {
    ApplyProbeRule(failures);
    seen.push_back(NextIncrementNumber);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{8, 8, 8, 8, 8, 8, 8, 8, 8, 9, 8, 9, 8}));
}

// A bare "\n" comes back as "\r\n"; a NUL byte, a body past kMaxIncrementFile, a cut answer and a
// 404 all give the empty string.
TEST(FetchText, ReadsSmallTextFilesOnly) {
  lecture::test::TTestHttpServer server;
  server.SetBody("/lines.dat", "time=1#\r\nurl=a#\nend");
  server.SetBody("/binary.dat", std::string("time=1#url=a#\0", 14));
  server.SetBody("/huge.dat", "time=1#url=" + std::string(kMaxIncrementFile, 'x') + "#");
  server.SetAnswer("/cut.dat", lecture::test::RHttpAnswer{200, "time=1#url=abcdef#"}.WithCutAt(5));
  EXPECT_EQ(FetchText(server.Url("/lines.dat")), "time=1#\r\nurl=a#\r\nend");
  for (auto path : {"/binary.dat", "/huge.dat", "/cut.dat", "/missing.dat"})
    EXPECT_EQ(FetchText(server.Url(path)), "") << path;
}

// The entries straddle 62000 so that the due entry is 61999 and 62001 is just one millisecond
// early.
TEST_F(SessionTest, LiveStepShowsTheNewestEntryDueOnTheTimeClock) {
  BaseUrl.Set("http://host/live/");
  for (uint32_t t : {1000u, 61000u, 61999u, 62001u})
    AddResource("s" + std::to_string(t) + ".jpg", "", t, "SCR", 0, nullptr);

  // Without a "TIME" command the newest entry is shown.
  LiveScreenStep(Host);
  EXPECT_EQ(CurrentResourceTime, 62001u);
  EXPECT_EQ(CurrentResourceUrl.Get(), "http://host/live/s62001.jpg");

  // One minute of media time, two seconds ago: the clock reads 62000.
  PlayerScriptCommand(Host, "TIME", "60000");
  // The clock runs from the command: 60000 plus the 2000 ms advanced gives 62000, so 62001 is not
  // yet due.
  Host.Clock.Advance(2000);
  LiveScreenStep(Host);
  EXPECT_EQ(CurrentResourceTime, 61999u);
  EXPECT_EQ(CurrentResourceUrl.Get(), "http://host/live/s61999.jpg");
  // Older entries that were never shown stay behind the newest due one.
  Host.Clock.Advance(1);
  LiveScreenStep(Host);
  EXPECT_EQ(CurrentResourceTime, 62001u);

  // Other commands and parameters that are not numbers leave the clock alone.
  PlayerScriptCommand(Host, "time", "1");
  PlayerScriptCommand(Host, "TIME", "soon");
  EXPECT_EQ(ScriptTime, 60000u);
  // Before anything is due nothing changes.
  PlayerScriptCommand(Host, "TIME", "500");
  LiveScreenStep(Host);
  EXPECT_EQ(CurrentResourceTime, 62001u);
}

TEST_F(SessionTest, LiveTimerStepsWhenTheNextEntryComesDue) {
  BaseUrl.Set("http://host/live/");
  for (uint32_t t : {60030u, 60250u}) AddResource("s" + std::to_string(t) + ".jpg", "", t, "SCR", 0, nullptr);
  PlayerScriptCommand(Host, "TIME", "60000");
  SessionState = ssLive;
  lecture::ITimer& timer = Host.TimerKel();
  timer.SetEnabled(true);
  // The step of the 100 ms finds the first entry due and the next one 150 ms away: the timer still
  // waits 100 ms, then the 50 ms left, and the entry is shown at its time, not up to 100 ms later.
  Host.Clock.Advance(100);
  EXPECT_EQ(CurrentResourceTime, 60030u);
  // Clock 60200: 50 ms remain to 60250, so the interval shrinks to exactly that.
  Host.Clock.Advance(100);
  EXPECT_EQ(timer.Interval(), 50u);
  Host.Clock.Advance(49);
  EXPECT_EQ(CurrentResourceTime, 60030u);
  Host.Clock.Advance(1);
  EXPECT_EQ(CurrentResourceTime, 60250u);
  // Nothing more to come: back to 100 ms, and so is an on-demand session's timer.
  EXPECT_EQ(timer.Interval(), kTimerKelMs);
  // With the clock reset to 60190, 100 ms later reads 60290 and the new entry at 60300 is 10 ms
  // away.
  PlayerScriptCommand(Host, "TIME", "60190");
  AddResource("s.jpg", "", 60300, "SCR", 0, nullptr);
  Host.Clock.Advance(100);
  EXPECT_EQ(timer.Interval(), 10u);
  // Outside a live session the shortened interval is not kept.
  SessionState = ssOnDemand;
  Host.Play = 2;
  Host.Clock.Advance(10);
  EXPECT_EQ(timer.Interval(), kTimerKelMs);
  SessionState = ssStopped;
}

// Type matching is case-sensitive: "Ppt", "PptAni" and "scr" set the URL from BaseUrl, "PPT" and
// "HTML" leave it; each entry gets a newer time so every step takes it.
TEST_F(SessionTest, LiveStepSetsSlidesAndOtherTypesByTheirCase) {
  BaseUrl.Set("http://host/");
  struct {
    const char* Type;
    const char* Url;  // what CurrentResourceUrl holds afterwards
  } cases[] = {{"Ppt", "http://host/r"},
               {"PptAni", "http://host/r"},
               {"PPT", "before"},
               {"HTML", "before"},
               {"scr", "http://host/r"}};
  uint32_t t = 10;
  for (const auto& c : cases) {
    CurrentResourceUrl.Set("before");
    AddResource("r", "", ++t, c.Type, 0, nullptr);
    LiveScreenStep(Host);
    EXPECT_EQ(CurrentResourceType.Get(), c.Type);
    EXPECT_EQ(CurrentResourceTime, t);
    EXPECT_EQ(CurrentResourceUrl.Get(), c.Url) << c.Type;
  }
}

// A stamp already shown is skipped even with different bytes, so the 32x24 red picture stays.
TEST_F(SessionTest, MulticastPicturesAreDecodedOncePerStamp) {
  MulticastMode = true;
  auto red = test::EncodeJpeg(test::MakeImage(32, 24, Qt::red));
  auto blue = test::EncodeJpeg(test::MakeImage(40, 30, Qt::blue));
  AddResource("BUFFER", "", 5, "SCR", int32_t(red.size()), red.data());
  LiveScreenStep(Host);
  EXPECT_EQ(Host.Redraws(), 1);
  // The second frame with the same stamp is not shown.
  AddResource("BUFFER", "", 5, "SCR", int32_t(blue.size()), blue.data());
  LiveScreenStep(Host);
  EXPECT_EQ(Host.Redraws(), 1);
  {
    std::lock_guard lock(PictureLock);
    EXPECT_EQ(ScreenPicture.size(), QSize(32, 24));
  }
  // A damaged picture posts nothing and leaves the shown one; a frame without bytes shows nothing.
  std::vector<uint8_t> junk(100, 0x55);
  AddResource("BUFFER", "", 6, "SCR", int32_t(junk.size()), junk.data());
  LiveScreenStep(Host);
  AddResource("BUFFER", "", 7, "SCR", 0, nullptr);
  LiveScreenStep(Host);
  EXPECT_EQ(Host.Redraws(), 1);
  AddResource("BUFFER", "", 8, "SCR", int32_t(blue.size()), blue.data());
  LiveScreenStep(Host);
  EXPECT_EQ(Host.Redraws(), 2);
  std::lock_guard lock(PictureLock);
  EXPECT_EQ(ScreenPicture.size(), QSize(40, 30));
}

// The live index: n entries, the last one of type lastType at lastLocation.
std::string LiveIndex(int n, const std::string& lastLocation, const std::string& lastType = "SCR",
                      const std::string& fileid = "") {
  // Entry i is timed at i * 1000 ms; the fileid attribute appears only when one is given.
  std::string doc = "<index" + (fileid.empty() ? "" : " fileid=\"" + fileid + "\"") + ">\n";
  for (int i = 0; i < n; ++i) {
    bool last = i == n - 1;
    doc += "<r t=\"" + std::to_string(i * 1000) + "\" l=\"" +
           (last ? lastLocation : "resource/screen/p" + std::to_string(i) + ".jpg") + "\" c=\"\" y=\"" +
           (last ? lastType : "SCR") + "\"/>\n";
  }
  return doc + "</index>";
}

// The last location's numeric file name (41.jpg) or else the fileid gives the next number; a slide
// without fileid, a non-numeric name, an empty or broken index all give 0, overwriting the 99 set
// before.
TEST_F(SessionTest, LiveIndexSeedsTheLastHundredAndTheNextIncrement) {
  lecture::test::TTestHttpServer server;
  struct {
    const char* Name;
    std::string Doc;
    size_t Entries;
    int32_t Next;
  } cases[] = {
      {"thousands", LiveIndex(3000, "resource/screen/41.jpg"), 100, 41},
      {"slide last", LiveIndex(5, "ppt/1.htm", "Ppt", "17"), 5, 17},
      {"slide without fileid", LiveIndex(5, "ppt/1.htm", "Ppt"), 5, 0},
      {"no number", LiveIndex(3, "resource/screen/last.jpg"), 3, 0},
      {"empty", "<index fileid='3'/>", 0, 0},
      {"not xml", "<index", 0, 0},
  };
  for (const auto& c : cases) {
    // Resets the list so each case counts only its own entries.
    CreateSessionResources(Host);
    NextIncrementNumber = 99;
    server.SetBody("/index.xml", c.Doc);
    LoadLiveIndex(server.Url("/index.xml"));
    EXPECT_EQ(test::ResourceCount(), c.Entries) << c.Name;
    EXPECT_EQ(NextIncrementNumber, c.Next) << c.Name;
  }
}

// Port 1 on loopback refuses the connection, so nothing already loaded is touched.
TEST_F(SessionTest, UnreachableLiveIndexLeavesTheListAndNumberAlone) {
  AddResource("kept.jpg", "", 1, "SCR", 0, nullptr);
  NextIncrementNumber = 0;
  LoadLiveIndex("http://127.0.0.1:1/index.xml");
  EXPECT_EQ(test::ResourceCount(), 1u);
  EXPECT_EQ(NextIncrementNumber, 0);
}

TEST_F(SessionTest, LiveHttpSessionStepsOverAFileTheServerNeverWrote) {
  lecture::test::TTestHttpServer server;
  std::string index = server.Url("/live/index.xml");
  server.SetBody("/live/LivingBr.xml",
                 "<living><item a0='' a1='' a2='' a3='' a4='v.wmv' a5='' a6='" + index + "'/></living>");
  // 150 entries ending at 7.jpg: the list keeps the last 100 (from 50000 ms) and the loader starts
  // at inc7.
  server.SetBody("/live/index.xml", LiveIndex(150, "resource/screen/7.jpg"));
  server.SetBody("/live/resource/screen/inc7.dat", "time=200000#url=resource/screen/a.jpg#curl=#type=#");
  server.SetBody("/live/resource/screen/inc9.dat",
                 "time=210000#\r\nurl=resource/screen/b.jpg#\r\ncurl=x#\r\ntype=SCR#");
  Host.LivingBr = server.Url("/live/LivingBr.xml");
  Host.ModeValue = 1;
  StartSession(Host);
  ASSERT_EQ(SessionState, ssLive);
  EXPECT_FALSE(MulticastMode);
  EXPECT_EQ(BaseUrl.Get(), server.Url("/live/"));
  ASSERT_NE(LoadIncThread, nullptr);
  EXPECT_NE(DisplayPicThread.load(), nullptr);

  // Two requests for inc10 mean inc9 was read and the loader is polling beyond it.
  ASSERT_TRUE(test::WaitUntil([&] { return server.RequestCount("/live/resource/screen/inc10.dat") >= 2; }));
  EXPECT_EQ(server.RequestCount("/live/resource/screen/inc7.dat"), 1u);
  // Ten failed requests for inc8 trigger the probe rule's step to 9, which is found, so inc8 is
  // never asked for again.
  EXPECT_EQ(server.RequestCount("/live/resource/screen/inc8.dat"), 10u);
  EXPECT_EQ(server.RequestCount("/live/resource/screen/inc9.dat"), 1u);
  {
    std::lock_guard lock(ResourceListLock);
    // 100 seeded entries plus inc7 (index 100, empty type read as "SCR") and inc9 (index 101).
    ASSERT_EQ(ResourceList.Count(), 102u);
    EXPECT_EQ(ResourceList[0].Time, 50000u);
    EXPECT_EQ(ResourceList[100].Time, 200000u);
    EXPECT_EQ(ResourceList[100].ResourceType, "SCR");
    EXPECT_EQ(ResourceList[101].Location, "resource/screen/b.jpg");
    EXPECT_EQ(ResourceList[101].Curl, "x");
  }
  // The live step follows the newest entry.
  Host.Clock.Advance(100);
  EXPECT_EQ(CurrentResourceUrl.Get(), server.Url("/live/resource/screen/b.jpg"));

  StopLive(Host);
  EXPECT_EQ(LoadIncThread, nullptr);  // both waited for, not left running
  EXPECT_EQ(DisplayPicThread.load(), nullptr);
  EXPECT_EQ(test::ResourceCount(), 0u);
  // No request after stopping shows the loader no longer runs.
  size_t after = server.Requests().size();
  Host.Clock.Advance(1000);
  EXPECT_EQ(server.Requests().size(), after);
}

TEST_F(SessionTest, DamagedIncrementsAreFailedStepsThatTheLoaderSurvives) {
  lecture::test::TTestHttpServer server;
  BaseUrl.Set(server.Url("/"));
  // Four NUL bytes are not text, and the second file's time does not fit in 64 bits: both count as
  // failed steps.
  server.SetBody("/resource/screen/inc0.dat", std::string("\0\0\0\0", 4));
  server.SetBody("/resource/screen/inc1.dat", "time=99999999999999999999999999#url=a#");
  NextIncrementNumber = 0;
  {
    // Ten failures at 0 step to 1, then the probe alternates between them; neither adds anything.
    auto loader = std::make_unique<TLoadIncThread>();
    ASSERT_TRUE(test::WaitUntil([&] { return server.RequestCount("/resource/screen/inc1.dat") >= 3; }));
  }
  EXPECT_EQ(test::ResourceCount(), 0u);
}

}  // namespace
}  // namespace tovik
