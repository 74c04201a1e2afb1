// The on-demand index: its two document forms, the rows of the index list, and the step that shows
// the entry due at the media position.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>

#include "live/screen/OnDemandIndex.h"
#include "tests/live/screen/PictureFiles.h"
#include "tests/live/screen/ScreenTestUtil.h"
#include "tests/live/screen/SessionTestFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"

namespace tovik {
namespace {

using namespace tovik::test;
using lecture::test::TTempDir;
using lecture::test::TTestHttpServer;

// One entry of an index document: caption, (unread), time, location, (unread), type.
std::string Entry(const std::string& caption, const std::string& time, const std::string& location,
                  const std::string& type = "SCR") {
  // Values are pasted in without escaping, so callers pass text that has no quotes, ampersands or
  // angle brackets.
  return "<item caption=\"" + caption + "\" n=\"x\" time=\"" + time + "\" location=\"" + location +
         "\" m=\"y\" type=\"" + type + "\"/>";
}

// An empty list still gives a declaration and an <index> root with nothing inside it.
std::string Index(const std::vector<std::string>& entries) {
  std::string xml = "<?xml version=\"1.0\"?>\n<index>\n";
  for (const auto& e : entries) xml += "  " + e + "\n";
  return xml + "</index>\n";
}

// claimed stands in for the length word, so the tests can build documents whose length does not
// match their data.
std::string Ghx(const std::string& xml, std::optional<std::int64_t> claimed = {}) {
  return AsString(Compress(TPictureBytes(xml.begin(), xml.end()), claimed));
}

// Only times matter to DueIndexEntry. Captions, locations and types stay empty, and every entry's
// index field is 0.
std::vector<TOBCKelInfo> Entries(std::initializer_list<std::uint32_t> times) {
  std::vector<TOBCKelInfo> entries;
  for (std::uint32_t t : times) entries.push_back({"", t, "", 0, ""});
  return entries;
}

TEST(FormatHms, WritesEachFieldWithAtLeastTwoDigits) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "00:00:00"}, {59, "00:00:59"}, {83, "00:01:23"}, {3600, "01:00:00"}, {360000, "100:00:00"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatHms(seconds), text) << seconds;
}

TEST(IndexForm, ComesFromTheLastThreeCharactersInAnyCase) {
  // ".Xml" matches in any case; "ml" is shorter than three characters and ".htm" ends in an
  // unknown form, so both give ifNone.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"http://h/a/index.ghx", ifGhx}, {"/a/INDEX.GHX", ifGhx}, {"file:///a/i.Xml", ifXml},
      {"/a/index.htm", ifNone},        {"ml", ifNone},          {"", ifNone}};
  for (const auto& [address, form] : cases) EXPECT_EQ(IndexFormOfAddress(address), form) << address;
}

TEST(DueIndexEntry, TheLastEntryBeforeThePositionAndNothingAtAnExactTime) {
  const auto entries = Entries({0, 10000, 20000});
  const std::pair<std::uint32_t, std::int32_t> cases[] = {
      {0, -1}, {1, 0}, {5000, 0}, {10000, -1}, {15000, 1}, {20000, -1}, {25000, 2}, {4294967295u, 2}};
  // The binary search (sorted true) and the linear scan must give the same answer for every case.
  for (bool sorted : {true, false})
    for (const auto& [position, due] : cases)
      EXPECT_EQ(DueIndexEntry(entries.data(), 3, sorted, position), due)
          << position << (sorted ? " search" : " scan");
  EXPECT_EQ(DueIndexEntry(entries.data(), 0, true, 5000), -1);
  // Among equal times the later entry wins.
  const auto ties = Entries({0, 10, 10, 20});
  // Times 0, 10, 10, 20 at position 15 give index 2, the later of the two 10s. Position 10 below
  // equals both of their times and gives -1.
  EXPECT_EQ(DueIndexEntry(ties.data(), 4, true, 15), 2);
  EXPECT_EQ(DueIndexEntry(ties.data(), 4, true, 10), -1);
  // Out of order, the first span that holds the position decides.
  const auto unordered = Entries({5, 30, 10, 40});
  // Times 5, 30, 10, 40: position 20 lies in the span from 5 to 30 and gives 0. Position 35 misses
  // 5..30, and 30..10 runs backward, so 10..40 holds it and gives 2.
  EXPECT_EQ(DueIndexEntry(unordered.data(), 4, false, 20), 0);
  EXPECT_EQ(DueIndexEntry(unordered.data(), 4, false, 35), 2);
}

TEST(DueIndexEntry, TheSearchAnswersAsTheScanDoesForEveryOrderedIndex) {
  // A fixed seed makes all 2000 random indexes repeat on every run.
  std::mt19937 random(12);
  for (int round = 0; round < 2000; ++round) {
    std::vector<TOBCKelInfo> entries;
    // Times start at 0 to 2 and grow by steps of 0 to 2, so the list stays ordered while equal
    // times are common.
    std::uint32_t t = random() % 3;
    const int count = 1 + int(random() % 12);
    for (int i = 0; i < count; ++i) {
      entries.push_back({"", t, "", i, ""});
      t += random() % 3;  // repeats on purpose
    }
    // Positions run from 0 to 2 past the last time, so every exact time, every gap and the area
    // after the last entry are all checked.
    for (std::uint32_t position = 0; position <= t + 2; ++position)
      ASSERT_EQ(DueIndexEntry(entries.data(), count, true, position),
                DueIndexEntry(entries.data(), count, false, position))
          << "round " << round << " position " << position;
  }
}

TEST(ParseOnDemandIndex, ReadsTheAttributesByPositionInBothForms) {
  // The second entry uses other element and attribute names plus a seventh attribute. It still
  // reads as an entry, because position decides: time from the third attribute, location from the
  // fourth, type from the sixth.
  const std::string xml =
      Index({Entry("Einleitung 课", "0", "p/1.jpg"),
             "<i a=\"Two\" b=\"\" c=\"4294967295\" d=\"page.htm\" e=\"\" f=\"HTML\" g=\"extra\"/>",
             Entry("Wrap", "-1", "u", "URL")});
  for (std::int32_t form : {ifXml, ifGhx}) {
    SCOPED_TRACE(form);
    auto entries = ParseOnDemandIndex(form == ifGhx ? Ghx(xml) : xml, form);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Caption, "Einleitung 课");
    EXPECT_EQ(entries[0].Location, "p/1.jpg");
    EXPECT_EQ(entries[0].ResourceType, "SCR");
    EXPECT_EQ(entries[1].Time, 4294967295u);
    EXPECT_EQ(entries[1].Location, "page.htm");
    EXPECT_EQ(entries[1].ResourceType, "HTML");
    EXPECT_EQ(entries[2].Time, 4294967295u);  // a negative time wraps
    // Index is the entry's place in the document, counting from 0.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(entries[i].Index, i);
  }
}

TEST(ParseOnDemandIndex, ControlBytesOfTheCompressedFormReadAsBlanks) {
  auto entries =
      ParseOnDemandIndex(Ghx("<index>\r\n\t" + Entry("a\tb\x01", "7", "x\x02.jpg") + "\n</index>"), ifGhx);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Caption, "a b ");
  EXPECT_EQ(entries[0].Location, "x .jpg");
  // The plain form reads its bytes as they are.
  EXPECT_EQ(ParseOnDemandIndex("<index>" + Entry("a\x01", "7", "x") + "</index>", ifXml).at(0).Caption,
            "a\x01");
}

TEST(ParseOnDemandIndex, RefusesWhatIsNotAnIndex) {
  const std::string good = Index({Entry("a", "1", "x.jpg")});
  const std::pair<const char*, std::string> xmlCases[] = {
      {"not XML", "<index><item"},
      {"no root", ""},
      {"an entry with five attributes", "<i><e a=\"\" b=\"\" c=\"1\" d=\"\" e=\"\"/></i>"},
      {"a time that is not a number", Index({Entry("a", "1s", "x.jpg")})},
      {"a time beyond 32 bits", Index({Entry("a", "4294967296", "x.jpg")})},
      {"an unknown encoding", "<?xml version=\"1.0\" encoding=\"x-none\"?><i/>"},
  };
  for (const auto& [what, bytes] : xmlCases)
    EXPECT_THROW(ParseOnDemandIndex(bytes, ifXml), EIndexError) << what;
  const std::pair<const char*, std::string> ghxCases[] = {
      {"damaged zlib", Ghx(good).substr(0, 12)},
      {"a length beyond the data", Ghx(good, 1 << 20)},
      {"a length beyond any index", Ghx(good, std::int64_t(kMaxIndexBytes) + 1)},
      {"no length", "ab"},
  };
  for (const auto& [what, bytes] : ghxCases)
    EXPECT_THROW(ParseOnDemandIndex(bytes, ifGhx), EIndexError) << what;
  // A well-formed index still fails when the form is ifNone.
  EXPECT_THROW(ParseOnDemandIndex(good, ifNone), EIndexError);
  // An empty root is a valid index with zero entries, not an error.
  EXPECT_TRUE(ParseOnDemandIndex("<index/>", ifXml).empty());
}

TEST(IndexRows, OneRowPerEntryButBlanksHashesAndRepeats) {
  std::vector<TOBCKelInfo> entries = {
      {"Intro", 0, "", 0, ""},        {" Intro ", 1000, "", 1, ""},  // repeats the one before, trimmed
      {"###", 2000, "", 2, ""},       {"Part two", 3723000, "", 3, ""}, {"  ", 4000, "", 4, ""},
      {" ### ", 5000, "", 5, ""},     {"Part two", 6000, "", 6, ""},  // not the one just before: a row again
      {"  spaced ", 7999, "", 7, ""},
  };
  // Each row's text is FormatHms of the time in whole seconds, a colon, then the caption as
  // written. 3723000 ms is 3723 s, or 01:02:03, and 7999 ms drops to 7 s. Captions are compared
  // after trimming, and a repeat is judged against the entry just before it, not the last row.
  // "Part two" at 6000 follows " ### ", so it gets a row again. Times need not be ordered.
  EXPECT_EQ(IndexRows(entries), (std::vector<RIndexRow>{{"00:00:00:Intro", "0"},
                                                        {"01:02:03:Part two", "3723000"},
                                                        {"00:00:06:Part two", "6000"},
                                                        {"00:00:07:  spaced ", "7999"}}));
  // The case of four entries: the same word twice, "###", another word.
  EXPECT_EQ(IndexRows({{"word", 0, "", 0, ""},
                       {"word", 1000, "", 1, ""},
                       {"###", 2000, "", 2, ""},
                       {"other", 3000, "", 3, ""}}),
            (std::vector<RIndexRow>{{"00:00:00:word", "0"}, {"00:00:03:other", "3000"}}));
}

TEST(IndexRows, AnEntryWithoutARowIsHighlightedByTheRowBeforeIt) {
  // Rows: "Intro" (entries 0, 1), "Part" (entries 3, 4); entry 2 ("###") and 4 (a repeat) have none.
  const std::vector<TOBCKelInfo> entries = {{"###", 0, "", 0, ""},
                                            {"Intro", 1000, "", 1, ""},
                                            {"###", 2000, "", 2, ""},
                                            {"Part", 3000, "", 3, ""},
                                            {"Part", 4000, "", 4, ""}};
  // Entry 0 comes before any row, so it gets -1. Entries 2 and 4 take the row of the nearest
  // earlier entry that has one.
  const std::int32_t rows[] = {-1, 0, 0, 1, 1};
  for (std::int32_t entry = 0; entry < 5; ++entry)
    EXPECT_EQ(IndexRowOf(entries, entry), rows[entry]) << entry;
  EXPECT_EQ(IndexRowOf(entries, -1), -1);
}

// Fixture that resets the shared index and session globals, and puts three single-colour 40x30
// JPEGs under "lecture/" both in a temporary folder and on a test HTTP server.
class OnDemandTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    EnsureCoreApp();
    // These globals outlive each test, so each test starts with no form, no entries and the
    // session on demand.
    IndexForm = ifNone;
    IndexEntries.clear();
    EntryCount = 0;
    SessionState = ssOnDemand;
    for (auto [name, colour] : {std::pair{"red.jpg", QColor(230, 20, 20)},
                                {"green.jpg", QColor(20, 200, 40)},
                                {"blue.jpg", QColor(20, 40, 230)}}) {
      // Fill and corner share one colour, so the whole picture is that colour.
      TPictureBytes jpeg = EncodeJpeg(MakeImage(40, 30, colour, colour));
      Dir.Write(std::string("lecture/") + name, AsString(jpeg));
      Server.SetBody(std::string("/lecture/") + name, AsString(jpeg));
    }
  }
  void TearDown() override {
    // Leaves the shared session state stopped before the base fixture tears down.
    SessionState = ssStopped;
    SessionTest::TearDown();
  }
  // What the screen shows: the picture's colour or the page's address.
  bool PictureIs(QColor colour) {
    QImage shown = Shown();
    // Pixel (20, 15) is the centre of the 40x30 pictures.
    return !shown.isNull() && Near(shown.pixelColor(20, 15), colour);
  }
  // One tick of the timer at the given player position.
  void StepAt(std::uint32_t ms) {
    Host.PositionMs = ms;
    OnDemandScreenStep(Host);
  }

  TTempDir Dir;
  TTestHttpServer Server;
};

TEST_F(OnDemandTest, LoadsTheIndexFromAFileAFileAddressOrOverHttp) {
  const std::string xml = Index({Entry("One", "0", "red.jpg"), Entry("Two", "2000", "green.jpg")});
  Dir.Write("lecture/index.xml", xml);
  Server.SetBody("/lecture/index.GHX", Ghx(xml));
  const std::string file = (Dir.Path() / "lecture/index.xml").string();
  const std::pair<std::string, std::int32_t> cases[] = {
      {file, ifXml}, {"FILE://" + file, ifXml}, {Server.Url("/lecture/index.GHX"), ifGhx}};
  for (const auto& [address, form] : cases) {
    SCOPED_TRACE(address);
    // Cleared so each case checks only the rows from its own load.
    Host.IndexRows.clear();
    LoadOnDemandIndex(Host, address);
    EXPECT_EQ(IndexForm, form);
    EXPECT_EQ(EntryCount, 2);
    ASSERT_EQ(IndexEntries.size(), 2u);
    EXPECT_EQ(IndexEntries[1].Location, "green.jpg");
    EXPECT_EQ(Host.IndexRows, (std::vector<RIndexRow>{{"00:00:00:One", "0"}, {"00:00:02:Two", "2000"}}));
  }
  // Another ending reads the document in the form of the index before.
  Server.SetBody("/lecture/index.asp", Ghx(Index({Entry("Only", "5", "x.jpg")})));
  // ".asp" names no form, so the ifGhx left by the last case is used. That is why this body is
  // compressed.
  LoadOnDemandIndex(Host, Server.Url("/lecture/index.asp"));
  EXPECT_EQ(EntryCount, 1);
}

TEST_F(OnDemandTest, WhatCannotBeReadLeavesTheListEmpty) {
  Dir.Write("lecture/bad.xml", "<index><item");
  std::filesystem::path big = Dir.Path() / "big.xml";
  // resize_file makes the file one byte over the cap without writing its contents.
  std::filesystem::resize_file(Dir.Write("big.xml", ""), kMaxIndexBytes + 1);
  std::filesystem::path fifo = Dir.Path() / "fifo.xml";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string addresses[] = {(Dir.Path() / "lecture/missing.xml").string(),
                                   (Dir.Path() / "lecture/bad.xml").string(),
                                   big.string(),
                                   fifo.string(),  // would block the viewer if it were opened
                                   Server.Url("/lecture/missing.xml"),
                                   (Dir.Path() / "lecture").string() + "/"};
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    // Set on each pass so that the folder address, which has no known ending, is still read as XML
    // instead of being skipped.
    IndexForm = ifXml;
    EXPECT_ANY_THROW(LoadOnDemandIndex(Host, address));
    EXPECT_TRUE(Host.IndexRows.empty());
  }
  // Before any form is known, an address of another ending reads nothing.
  IndexForm = ifNone;
  EXPECT_NO_THROW(LoadOnDemandIndex(Host, Server.Url("/lecture/index.asp")));
  // No request reaches the server, so the address is dropped before any fetch.
  EXPECT_EQ(Server.RequestCount("/lecture/index.asp"), 0u);
}

TEST_F(OnDemandTest, AStopWhileTheIndexIsFetchedOrFilledLeavesItUnfinished) {
  std::vector<std::string> entries;
  for (int i = 0; i < 300; ++i)
    entries.push_back(Entry("e" + std::to_string(i), std::to_string(i * 10), "x.jpg"));
  Dir.Write("long.xml", Index(entries));
  Server.SetBody("/long.xml", Index(entries));
  // The UI runs while the index is fetched and while it fills; a stop meanwhile ends the load.
  for (const std::string& address : {(Dir.Path() / "long.xml").string(), Server.Url("/long.xml")}) {
    SCOPED_TRACE(address);
    // The previous address's load stopped the session, so the state and count are reset for each
    // one.
    SessionState = ssOnDemand;
    EntryCount = 0;
    // The queued stop runs as soon as the UI gets a turn during the load. A count under 300 shows
    // the fill loop ended early.
    Host.Clock.Post([] { SessionState = ssStopped; });
    LoadOnDemandIndex(Host, address);
    EXPECT_TRUE(Host.IndexRows.empty());
    EXPECT_LT(EntryCount, 300);
  }
}

TEST_F(OnDemandTest, TheStepShowsTheEntryDueAtEachPosition) {
  BaseUrl.Set((Dir.Path() / "lecture").string() + "/");
  Dir.Write("lecture/index.xml", Index({Entry("Red", "0", "red.jpg"), Entry("Green", "10000", "green.jpg"),
                                        Entry("Blue", "20000", "blue.jpg")}));
  LoadOnDemandIndex(Host, (Dir.Path() / "lecture/index.xml").string());
  // -1 makes the first due entry count as new.
  LastShownIndex = -1;
  struct {
    std::uint32_t Position;
    std::int32_t Shown;
    int Redraws;
  } cases[] = {{0, -1, 0},    {5000, 0, 1},  {10000, 0, 0}, {15000, 1, 1},
               {15100, 1, 0}, {25000, 2, 1}, {5000, 0, 1}};
  int redraws = Host.Redraws();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Position);
    StepAt(c.Position);
    EXPECT_EQ(LastShownIndex, c.Shown);
    EXPECT_EQ(Host.Redraws() - redraws, c.Redraws);
    redraws = Host.Redraws();
  }
  // The last case, at 5000, left entry 0, the red picture.
  EXPECT_TRUE(PictureIs(QColor(230, 20, 20)));
  StepAt(15000);
  EXPECT_TRUE(PictureIs(QColor(20, 200, 40)));
  EXPECT_EQ(CurrentResourceType.Get(), "SCR");
  // Seven cases plus the extra step at 15000 make 8 ticks.
  EXPECT_EQ(Host.PositionsShown, 8);  // every tick shows the position
  // The list highlights the row of each entry as it is shown, and only then.
  std::vector<std::string> selected;
  for (const auto& line : Host.Log)
    if (line.rfind("select row", 0) == 0) selected.push_back(line);
  // A row is selected only when the shown entry changes; ticks at exact times or on the same entry
  // select nothing.
  EXPECT_EQ(selected, (std::vector<std::string>{"select row 0", "select row 1", "select row 2",
                                                "select row 0", "select row 1"}));
}

TEST_F(OnDemandTest, EachTypeOfEntryBecomesTheCurrentResource) {
  BaseUrl.Set("http://teacher/lecture/");
  CurrentResourceUrl.Set("before");
  struct {
    const char* Type;
    const char* Url;
  } cases[] = {{"URL", "http://teacher/lecture/page.htm"},
               {"HTML", "http://teacher/lecture/page.htm"},
               {"pic", "http://teacher/lecture/page.htm"},
               {"PPT", "http://teacher/lecture/page.htm"},
               {"PptAni", "http://teacher/lecture/page.htm"},
               {"FLASH", "before"}};  // unknown: only the type changes, and the screen is told
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type);
    CurrentResourceUrl.Set("before");
    int redraws = Host.Redraws();
    ShowIndexEntry({"", 0, "page.htm", 0, c.Type});
    EXPECT_EQ(CurrentResourceType.Get(), c.Type);
    EXPECT_EQ(CurrentResourceUrl.Get(), c.Url);
    EXPECT_EQ(Host.Redraws() - redraws, 1);
  }
  // A served index names no local page: the entry is left out and the screen is not told.
  for (const char* local : {"file:///etc/hostname", "/etc/hostname", "FILE:/etc/hostname"}) {
    SCOPED_TRACE(local);
    CurrentResourceUrl.Set("before");
    int redraws = Host.Redraws();
    ShowIndexEntry({"", 0, local, 0, "URL"});
    EXPECT_EQ(CurrentResourceUrl.Get(), "before");
    EXPECT_EQ(Host.Redraws(), redraws);
  }
  // A picture is loaded from the lecture's folder and announced by the loader.
  BaseUrl.Set(Server.Url("/lecture/"));
  // ifXml makes the picture read as a plain JPEG, not a compressed one.
  IndexForm = ifXml;
  int redraws = Host.Redraws();
  // A lower-case "scr" is still handled as a picture.
  ShowIndexEntry({"", 0, "blue.jpg", 0, "scr"});
  EXPECT_TRUE(PictureIs(QColor(20, 40, 230)));
  EXPECT_EQ(Host.Redraws() - redraws, 1);
  ShowIndexEntry({"", 0, "missing.jpg", 0, "SCR"});
  // The count is still 1 from blue.jpg, so the missing picture adds no redraw.
  EXPECT_EQ(Host.Redraws() - redraws, 1);  // nothing to show, nothing announced
}

TEST_F(OnDemandTest, AnUnreadableIndexLeavesTheListEmptyWhileTheMediaPlays) {
  SessionState = ssStopped;
  MediaAddress = "/media/lesson.mkv";
  ScreenAddress = Server.Url("/lecture/missing.xml");
  Host.BroadCast = 1;
  // The index address returns 404, yet the start still opens the media, goes on demand and runs
  // the timer, with an empty list.
  StartSession(Host);
  EXPECT_EQ(SessionState, ssOnDemand);
  EXPECT_TRUE(Host.Logged("open /media/lesson.mkv"));
  EXPECT_TRUE(Host.IndexRows.empty());
  EXPECT_EQ(EntryCount, 0);
  EXPECT_TRUE(Host.Timer->Enabled());
  StopOnDemand(Host);
}

TEST_F(OnDemandTest, RealPlayerMediaFailsTheStart) {
  SessionState = ssStopped;
  MediaAddress = "http://host/lesson.Rm";
  ScreenAddress = Server.Url("/lecture/index.xml");
  Host.BroadCast = 1;
  // The ".Rm" ending, in any case, picks the Real player, and the start fails before any player is
  // created.
  EXPECT_THROW(StartSession(Host), ESessionError);
  EXPECT_EQ(ActivePlayer, "Real");
  EXPECT_FALSE(Host.Logged("create player"));
  StopOnDemand(Host);
}

}  // namespace
}  // namespace tovik
