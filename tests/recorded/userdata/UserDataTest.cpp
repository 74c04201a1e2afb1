#include "recorded/userdata/UserData.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "common/components/XmlDocument.h"
#include "recorded/model/KelUtils.h"
#include "common/platform/AtomicFile.h"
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

TEST_F(UserDataTest, UnreadableFilesReadAsEmptyAndAreStartedOverButKept) {
  struct RCase {
    const char* Name;
    std::string Content;
    std::vector<RUserMark> Marks;  // what Load finds
  };
  const RCase cases[] = {
      {"not XML", "<keluserdata><user_mark>", {}},
      {"empty file", "", {}},
      {"no note part", "<keluserdata><user_mark><mark time=\"0:0:2\" text=\"t\"/></user_mark></keluserdata>",
       {{2000, "t"}}},
      {"no mark part", "<keluserdata><user_note note=\"n\"/></keluserdata>", {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FDir.Write("bad.xml", c.Content);
    TUserData data = Bound("bad.xml");
    data.Marks = {{1, "from before"}};
    data.Load();
    EXPECT_EQ(data.Marks, c.Marks);
    data.Save();
    EXPECT_EQ(lecture::ReadWholeFile(FDir.Path() / "bad.xml.damaged"), c.Content) << "the old content is kept beside";
    TUserData again = Bound("bad.xml");
    again.Load();
    EXPECT_EQ(again.Marks, c.Marks);
    lecture::TXmlDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(data.FileName));
    EXPECT_EQ(doc.DocumentElement().GetAttribute("ver"), "2.0") << "started over from the template";
  }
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
      "<keluserdata><user_mark><mark time=\"12:30\" text=\"t\"/></user_mark><user_note note=\"\"/></keluserdata>",
      "<keluserdata><user_mark><mark time=\"a:b:c\" text=\"t\"/></user_mark><user_note note=\"\"/></keluserdata>",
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
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir.Path()), std::filesystem::directory_iterator()), 1);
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
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"\r\n", {""}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\n\r", {"a", ""}},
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
