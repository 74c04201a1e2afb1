#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "common/components/XmlDocument.h"
#include "common/platform/AtomicFile.h"
#include "common/platform/FileLock.h"
#include "recorded/model/KelUtils.h"
#include "recorded/userdata/UserData.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

namespace kalvora {
namespace {

class UserDataTest : public ::testing::Test {
 protected:
  lecture::test::TTempDir FDir;
  TUserData Bound(const std::string& name) {
    TUserData data;
    data.FileName = (FDir.Path() / name).string();
    return data;
  }
};

TEST_F(UserDataTest, MarksAndATwoLineNoteRoundTrip) {
  TUserData data = Bound("c1.xml");
  data.Marks = {{65000, "第一 mark"}, {3723004, "quote \" & <tag>"}, {0, ""}};
  data.NoteLines = {"a", "b"};
  data.Save();

  // What the file holds: the template's root, marks in list order with millisecond clock text,
  // the note as lines each ended by CR LF.
  lecture::TXmlDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(data.FileName));
  auto root = doc.DocumentElement();
  EXPECT_EQ(root.NodeName(), "keluserdata");
  EXPECT_EQ(root.GetAttribute("ver"), "2.0");
  auto marks = root.FirstChild("user_mark").Children("mark");
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks[0].GetAttribute("time"), "00:01:05.000");
  EXPECT_EQ(marks[1].GetAttribute("time"), "01:02:03.004");
  EXPECT_EQ(marks[2].GetAttribute("text"), "");
  EXPECT_EQ(root.FirstChild("user_note").GetAttribute("note"), "a\r\nb\r\n");

  TUserData again = Bound("c1.xml");
  again.Marks = {{1, "stale"}};
  again.NoteLines = {"stale"};
  again.Load();
  EXPECT_EQ(again.Marks, data.Marks);
  EXPECT_EQ(again.NoteLines, data.NoteLines);
}

TEST_F(UserDataTest, ReadsAHandWrittenFile) {
  FDir.Write("hand.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<keluserdata>\n"
             "  <user_mark>\n"
             "    <mark time=\"1:5:30\" text=\"hand\"/>\n"
             "    <mark time=\"00:00:01.7\" text=\"seven ms\"/>\n"
             "  </user_mark>\n"
             "  <user_note note=\"one&#13;&#10;&#13;&#10;three&#10;four&#13;five\"/>\n"
             "</keluserdata>\n");
  TUserData data = Bound("hand.xml");
  data.Load();
  EXPECT_EQ(data.Marks, (std::vector<RUserMark>{{3930000, "hand"}, {1007, "seven ms"}}));
  EXPECT_EQ(data.NoteLines, (std::vector<std::string>{"one", "", "three", "four", "five"}));
}

TEST_F(UserDataTest, ContentItDoesNotKnowSurvivesASave) {
  FDir.Write("extra.xml",
             "<keluserdata ver=\"2.0\" owner=\"me\">"
             "<settings volume=\"3\"><x/></settings>"
             "<user_mark kind=\"k\"><mark time=\"0:0:1\" text=\"old\"/><comment>keep</comment></user_mark>"
             "<user_note note=\"\" colour=\"red\"/>"
             "</keluserdata>");
  TUserData data = Bound("extra.xml");
  data.Load();
  data.Marks.push_back({2000, "new"});
  data.Save();
  lecture::TXmlDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(data.FileName));
  auto root = doc.DocumentElement();
  EXPECT_EQ(root.GetAttribute("owner"), "me");
  ASSERT_TRUE(root.FirstChild("settings"));
  EXPECT_EQ(root.FirstChild("settings").GetAttribute("volume"), "3");
  EXPECT_TRUE(root.FirstChild("settings").FirstChild("x"));
  auto userMark = root.FirstChild("user_mark");
  EXPECT_EQ(userMark.GetAttribute("kind"), "k");
  EXPECT_EQ(userMark.FirstChild("comment").Text(), "keep");
  EXPECT_EQ(userMark.Children("mark").size(), 2u);
  EXPECT_EQ(root.FirstChild("user_note").GetAttribute("colour"), "red");
}

TEST_F(UserDataTest, TheResumePlaceKeepsToItsOwnElement) {
  TUserData data = Bound("resume.xml");
  data.Marks = {{65000, "m"}};
  data.NoteLines = {"n"};
  data.ResumeTime = 725250;
  data.Save();
  lecture::TXmlDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(data.FileName));
  auto root = doc.DocumentElement();
  EXPECT_EQ(root.FirstChild(TUserData::ResumeElement).GetAttribute("time"), "00:12:05.250");
  EXPECT_EQ(root.FirstChild("user_mark").Children("mark").size(), 1u);

  TUserData again = Bound("resume.xml");
  again.Load();
  EXPECT_EQ(again.ResumeTime, 725250u);
  EXPECT_EQ(again.Marks, data.Marks);
  // A change of the marks carries the place along; none removes the element.
  again.Marks.clear();
  again.Save();
  again.Load();
  EXPECT_EQ(again.ResumeTime, 725250u);
  again.ResumeTime.reset();
  again.Save();
  ASSERT_TRUE(doc.LoadFromFile(data.FileName));
  EXPECT_FALSE(doc.DocumentElement().FirstChild(TUserData::ResumeElement));

  // A place that is no clock text is no place; the marks still read.
  FDir.Write("odd.xml",
             "<keluserdata><user_mark><mark time=\"0:0:1\" text=\"a\"/></user_mark><user_note note=\"\"/>"
             "<lecture_resume time=\"soon\"/></keluserdata>");
  TUserData odd = Bound("odd.xml");
  odd.ResumeTime = 5;
  odd.Load();
  EXPECT_FALSE(odd.ResumeTime);
  EXPECT_EQ(odd.Marks.size(), 1u);
}

// Two windows on one courseware, each with its own store: neither loses what the other saved,
// whichever saves last, and each takes the other's changes in when it refreshes.
TEST_F(UserDataTest, TwoStoresOnOneFileKeepEachOthersChanges) {
  FDir.Write("both.xml",
             "<keluserdata ver=\"2.0\"><user_mark><mark time=\"00:00:10.000\" text=\"a\"/>"
             "<mark time=\"00:00:20.000\" text=\"b\"/></user_mark><user_note note=\"shared&#13;&#10;\"/>"
             "</keluserdata>");
  TUserData left = Bound("both.xml"), right = Bound("both.xml");
  left.Load();
  right.Load();
  auto file = [&] {
    TUserData read = Bound("both.xml");
    read.Load();
    return read;
  };

  left.Marks.insert(left.Marks.begin() + 1, {15000, "left"});
  left.NoteLines.push_back("left line");
  left.Save();
  // The right window has not seen that: it removes b, adds a mark and a line of its own.
  right.Marks = {{10000, "a"}, {30000, "right"}};
  right.NoteLines.push_back("right line");
  right.ResumeTime = 7000;
  right.Save();
  const std::vector<RUserMark> all = {{10000, "a"}, {15000, "left"}, {30000, "right"}};
  const std::vector<std::string> lines = {"shared", "left line", "right line"};
  EXPECT_EQ(file().Marks, all);
  EXPECT_EQ(file().NoteLines, lines);
  EXPECT_EQ(right.Marks, all) << "the saving store holds what it wrote";

  // The left window takes it in; a change of its own not saved yet stays through that.
  left.Marks.push_back({40000, "not saved yet"});
  EXPECT_TRUE(left.Refresh());
  EXPECT_EQ(left.Marks, (std::vector<RUserMark>{
                            {10000, "a"}, {15000, "left"}, {30000, "right"}, {40000, "not saved yet"}}));
  EXPECT_EQ(left.NoteLines, lines);
  EXPECT_FALSE(left.Refresh()) << "nothing new the second time";

  // It removes the right window's mark; the place the right window kept stays.
  left.Marks.erase(left.Marks.begin() + 2);
  left.Save();
  EXPECT_EQ(file().Marks, (std::vector<RUserMark>{{10000, "a"}, {15000, "left"}, {40000, "not saved yet"}}));
  EXPECT_EQ(file().ResumeTime, 7000u);
  EXPECT_TRUE(right.Refresh());
  EXPECT_EQ(right.Marks, file().Marks);
}

// The number of processes and threads waiting for a lock on the file with this inode, as the
// kernel lists them; -1 when it does not list locks here.
int LockWaiters(const std::filesystem::path& lockFile) {
  std::ifstream locks("/proc/locks");
  struct stat st {};
  if (!locks || ::stat(lockFile.c_str(), &st) != 0) return -1;
  // "1: -> FLOCK  ADVISORY  WRITE 4242 08:01:1234567 0 EOF" for a waiter on inode 1234567.
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  int waiters = 0;
  for (std::string line; std::getline(locks, line);)
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) ++waiters;
  return waiters;
}

// A save reads the file only once the writer before it is done: what that writer wrote under the
// lock is merged, not written over.
TEST_F(UserDataTest, ASaveWaitsForTheLockAndBuildsOnWhatTheHolderWrote) {
  TUserData data = Bound("locked.xml");
  data.Save();
  data.Load();
  const std::filesystem::path lockFile = data.FileName + TUserData::LockSuffix;
  auto held = std::make_unique<lecture::TFileLock>(lockFile.string());
  if (LockWaiters(lockFile) < 0) GTEST_SKIP() << "the kernel lists no locks here";
  data.Marks = {{1000, "mine"}};

  std::exception_ptr failure;
  std::thread saver([&] {
    try {
      data.Save();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  bool waiting = false;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       !waiting && std::chrono::steady_clock::now() < until;)
    if (!(waiting = LockWaiters(lockFile) > 0)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Another writer changes the file while it holds the lock.
  FDir.Write("locked.xml",
             "<keluserdata ver=\"2.0\"><user_mark><mark time=\"00:00:02.000\" text=\"other\"/></user_mark>"
             "<user_note note=\"\"/></keluserdata>");
  held.reset();
  saver.join();
  ASSERT_TRUE(waiting) << "the save never waited for the lock";
  ASSERT_FALSE(failure);
  TUserData after = Bound("locked.xml");
  after.Load();
  EXPECT_EQ(after.Marks, (std::vector<RUserMark>{{1000, "mine"}, {2000, "other"}}));
}

TEST(ResumeStartTest, ComesBackUnlessNearTheEnd) {
  const struct {
    std::optional<std::uint32_t> Stored;
    std::uint32_t Length;
    std::uint32_t Start;
  } cases[] = {
      {std::nullopt, 600000, 0}, {125000, 600000, 125000},
      {569999, 600000, 569999},                          // the tail of 10 min is 5 %: 30 s
      {570000, 600000, 0},       {49999, 60000, 49999},  // the tail of 1 min is 10 s
      {50000, 60000, 0},         {90000, 60000, 0},      // beyond the end
      {4000, 8000, 0},                                   // a lecture shorter than the tail
      {7000, 0, 7000},                                   // length unknown
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResumeStart(c.Stored, c.Length), c.Start)
        << (c.Stored ? std::to_string(*c.Stored) : "none") << " of " << c.Length;
}

TEST_F(UserDataTest, UnreadableFilesAreKeptAsNumberedCopiesAndStartedOver) {
  struct RCase {
    const char* Name;
    std::string Content;
    std::vector<RUserMark> Marks;  // what Load finds, and what the new file holds
  };
  const RCase cases[] = {
      {"not XML", "<keluserdata><user_mark>", {}},
      {"empty file", "", {}},
      {"no note part",
       "<keluserdata><user_mark><mark time=\"0:0:2\" text=\"t\"/></user_mark></keluserdata>",
       {{2000, "t"}}},
      {"no mark part", "<keluserdata><user_note note=\"n\"/></keluserdata>", {}},
  };
  // Each damage in turn: the copies of the earlier ones stay as they were.
  std::vector<std::string> told;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const RCase& c = cases[i];
    SCOPED_TRACE(c.Name);
    FDir.Write("bad.xml", c.Content);
    TUserData data = Bound("bad.xml");
    data.OnDamagedCopy = [&](const std::string& copy) { told.push_back(copy); };
    data.Marks = {{1, "from before"}};
    data.Load();
    EXPECT_TRUE(data.Damaged());
    EXPECT_EQ(data.Marks, c.Marks);
    data.Save();
    const std::string copy = (FDir.Path() / "bad.xml.damaged").string() + (i ? "." + std::to_string(i) : "");
    EXPECT_EQ(told, std::vector<std::string>{copy}) << "the copy is named to the one told";
    told.clear();
    for (std::size_t j = 0; j <= i; ++j) {
      const std::string earlier =
          (FDir.Path() / "bad.xml.damaged").string() + (j ? "." + std::to_string(j) : "");
      EXPECT_EQ(lecture::ReadWholeFile(earlier), cases[j].Content) << earlier;
    }
    TUserData again = Bound("bad.xml");
    again.Load();
    EXPECT_FALSE(again.Damaged());
    EXPECT_EQ(again.Marks, c.Marks);
    lecture::TXmlDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(data.FileName));
    EXPECT_EQ(doc.DocumentElement().GetAttribute("ver"), "2.0") << "started over from the template";
    // A file that reads keeps no further copy.
    again.Save();
    EXPECT_FALSE(
        std::filesystem::exists(copy.substr(0, copy.find(".damaged") + 8) + "." + std::to_string(i + 1)));
  }
}

// A mark whose time reads as none 32-bit milliseconds hold would be another time if read: it is
// left out of the list and stays in the file as written; the edge of the range still reads.
TEST_F(UserDataTest, MarksAtTimesNoMarkCanHaveAreRefusedAndKeptAsWritten) {
  FDir.Write("range.xml",
             "<keluserdata><user_mark>"
             "<mark time=\"99999999:99:99.999\" text=\"far\"/>"
             "<mark time=\"00:01:00.000\" text=\"fine\"/>"
             "<mark time=\"1193:02:47.296\" text=\"one past\"/>"
             "<mark time=\"1193:02:47.295\" text=\"last\"/>"
             "<mark time=\"0:-1:0\" text=\"negative\"/>"
             "</user_mark><user_note note=\"\"/><lecture_resume time=\"5000:0:0\"/></keluserdata>");
  TUserData data = Bound("range.xml");
  data.Load();
  EXPECT_EQ(data.Marks, (std::vector<RUserMark>{{60000, "fine"}, {4294967295u, "last"}}));
  EXPECT_EQ(data.RefusedMarks,
            (std::vector<RRefusedMark>{
                {"99999999:99:99.999", "far"}, {"1193:02:47.296", "one past"}, {"0:-1:0", "negative"}}));
  EXPECT_FALSE(data.ResumeTime) << "no place to come back to beyond the range either";
  EXPECT_FALSE(data.Damaged());

  data.Marks.erase(data.Marks.begin());
  data.Marks.push_back({2000, "new"});
  data.Save();
  lecture::TXmlDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(data.FileName));
  std::vector<std::string> written;
  for (auto& mark : doc.DocumentElement().FirstChild("user_mark").Children("mark"))
    written.push_back(mark.AttributeText("time") + " " + mark.AttributeText("text"));
  EXPECT_EQ(written,
            (std::vector<std::string>{"99999999:99:99.999 far", "1193:02:47.296 one past", "0:-1:0 negative",
                                      "1193:02:47.295 last", "00:00:02.000 new"}));
}

TEST_F(UserDataTest, ANewFileStartsFromTheTemplate) {
  TUserData data = Bound(".xml");  // the name an empty courseware identifier gives
  data.Load();
  EXPECT_TRUE(data.Marks.empty());
  data.Save();
  lecture::TXmlDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(data.FileName));
  auto root = doc.DocumentElement();
  EXPECT_EQ(root.NodeName(), "keluserdata");
  EXPECT_EQ(root.GetAttribute("ver"), "2.0");
  EXPECT_EQ(root.FirstChild("user_mark").ChildNodeCount(), 0);
  EXPECT_EQ(root.FirstChild("user_note").GetAttribute("note"), "");
  EXPECT_FALSE(std::filesystem::exists(data.FileName + ".damaged"));
}

TEST_F(UserDataTest, AMarkThatIsNotOneFailsTheLoad) {
  const char* cases[] = {
      "<keluserdata><user_mark><mark time=\"12:30\" text=\"t\"/></user_mark><user_note "
      "note=\"\"/></keluserdata>",
      "<keluserdata><user_mark><mark time=\"a:b:c\" text=\"t\"/></user_mark><user_note "
      "note=\"\"/></keluserdata>",
      "<keluserdata><user_mark><mark text=\"t\"/></user_mark><user_note note=\"\"/></keluserdata>",
      "<keluserdata><user_mark><mark time=\"0:0:1\"/></user_mark><user_note note=\"\"/></keluserdata>",
  };
  for (const char* content : cases) {
    SCOPED_TRACE(content);
    FDir.Write("m.xml", content);
    TUserData data = Bound("m.xml");
    data.Marks = {{1, "from before"}};
    EXPECT_ANY_THROW(data.Load());
    EXPECT_TRUE(data.Marks.empty()) << "nothing of another courseware is left behind";
  }
}

// The size limit refuses the write half-way, as a full disk would.
TEST_F(UserDataTest, AFailedSaveLeavesTheOldFileWhole) {
  TUserData data = Bound("keep.xml");
  data.Marks = {{1000, "precious"}};
  data.Save();
  const std::string before = lecture::ReadWholeFile(data.FileName);
  data.NoteLines = {std::string(20000, 'x')};

  bool failed = false;
  {
    lecture::test::TFileSizeLimit limit(4096);
    ASSERT_TRUE(limit.Set());
    try {
      data.Save();
    } catch (const std::exception&) {
      failed = true;
    }
  }

  EXPECT_TRUE(failed) << "the failure is reported";
  EXPECT_EQ(lecture::ReadWholeFile(data.FileName), before);
  std::set<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(FDir.Path())) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"keep.xml", "keep.xml.lock"})) << "no temporary file is left";

  // The change is still here, and the next save that succeeds writes it.
  data.Save();
  TUserData again = Bound("keep.xml");
  again.Load();
  EXPECT_EQ(again.NoteLines, data.NoteLines);
}

// A store not yet bound to a courseware's file has nowhere to write; it says so and keeps its lists.
TEST_F(UserDataTest, ASaveWithoutAFileFailsAndKeepsTheLists) {
  TUserData data;
  data.Marks = {{1000, "kept"}};
  data.NoteLines = {"kept"};
  EXPECT_THROW(data.Save(), EUserDataUnbound);
  EXPECT_EQ(data.Marks, (std::vector<RUserMark>{{1000, "kept"}}));
  EXPECT_EQ(data.NoteLines, std::vector<std::string>{"kept"});
}

TEST(NoteLinesTest, LineEndsOfEveryKind) {
  struct RCase {
    std::string Note;
    std::vector<std::string> Lines;
  };
  const RCase cases[] = {
      {"", {}},       {"a\r\nb\r\n", {"a", "b"}}, {"a\r\nb", {"a", "b"}}, {"a\rb\nc", {"a", "b", "c"}},
      {"\r\n", {""}}, {"a\n\nb", {"a", "", "b"}}, {"a\n\r", {"a", ""}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(SplitNoteLines(c.Note), c.Lines);
  }
  EXPECT_EQ(JoinNoteLines({"a", "b"}), "a\r\nb\r\n");
  EXPECT_EQ(JoinNoteLines({}), "");
}

// The identifier comes from the courseware: only a plain name becomes the file name, anything
// that could lead out of the folder (or alias another file) becomes a digest name.
TEST(UserDataFileNameTest, PlainIdentifiersNameTheFileOthersAreDigested) {
  const std::string longest(kMaxPlainIdBytes, '7');
  struct {
    std::string Id;
    bool Plain;
  } cases[] = {
      {"20261213001", true},    {"", true},  // the empty identifier gives ".xml", inside the folder
      {"lesson one_2.0", true}, {"视频课", true},
      {longest, true},          {longest + "7", false},
      {"../escape", false},     {"..", false},
      {"a/b", false},           {"/etc/passwd", false},
      {"a\\b", false},          {"c:\\x", false},
      {"tab\there", false},     {std::string("nul\0byte", 8), false},
      {"del\x7f", false},       {"sha256-0000", false},  // a plain name never looks like a digest name
  };
  std::set<std::string> names;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Id);
    const std::string name = UserDataFileName(c.Id);
    names.insert(name);
    if (c.Plain) {
      EXPECT_EQ(name, c.Id + ".xml");
    } else {
      EXPECT_EQ(name.size(), 7u + 64u + 4u) << name;
      EXPECT_EQ(name.rfind("sha256-", 0), 0u) << name;
      EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 7), 71u) << name;
      EXPECT_EQ(name, UserDataFileName(c.Id)) << "the same identifier finds the same file again";
    }
  }
  EXPECT_EQ(names.size(), std::size(cases)) << "distinct identifiers, distinct files";
}

}  // namespace
}  // namespace kalvora
