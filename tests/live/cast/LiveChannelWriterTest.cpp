/*
 * Tests the writer that publishes a live screen channel as files: a screen.xml index, incN.dat
 * increments and resource/screen/N.jpg pictures. The first test reads them as a viewer would,
 * through LoadLiveIndex and a TLoadIncThread against an HTTP server rooted at the writer's folder.
 * The other two inspect the folder itself for pruning, exact file text, resumed numbering and
 * refused entries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/platform/AtomicFile.h"
#include "common/platform/HttpClient.h"
#include "live/cast/LiveChannelWriter.h"
#include "live/screen/LiveTimeline.h"
#include "live/screen/ScreenChannel.h"
#include "tests/live/screen/SessionTestFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"

namespace tovik {
namespace {

namespace fs = std::filesystem;
using test::SessionTest;

// Picture(n) is four JPEG marker bytes plus 100 + n copies of n, so each n gives a different size
// and content.
std::vector<std::uint8_t> Picture(int n) {
  std::vector<std::uint8_t> p{0xFF, 0xD8, 0xFF, 0xE0};
  p.insert(p.end(), 100 + n, static_cast<std::uint8_t>(n));
  return p;
}

// Sorted, since directory iteration order is unspecified.
std::vector<std::string> Files(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct REntryView {
  std::uint32_t Time;
  std::string Location, Type;
  bool operator==(const REntryView&) const = default;
};

std::vector<REntryView> Resources() {
  // Locked because in the first test a running TLoadIncThread appends to ResourceList while this
  // copy is taken.
  std::lock_guard lock(ResourceListLock);
  std::vector<REntryView> out;
  for (std::size_t i = 0; i < ResourceList.Count(); ++i)
    out.push_back({ResourceList[i].Time, ResourceList[i].Location, ResourceList[i].ResourceType});
  return out;
}

TEST_F(SessionTest, TheViewerSeedsFromTheIndexAndFollowsTheIncrementsWritten) {
  lecture::test::TTempDir dir;
  TLiveChannelWriter writer(dir.Path());
  lecture::test::TTestHttpServer server(dir.Path());
  const std::string index = server.Url("/screen.xml");

  // Before the first picture a viewer finds an empty index and waits for increment 0.
  NextIncrementNumber = 5;
  // The 5 set just before shows that the load resets NextIncrementNumber rather than keeping the
  // old value.
  LoadLiveIndex(index);
  EXPECT_EQ(test::ResourceCount(), 0u);
  EXPECT_EQ(NextIncrementNumber, 0);

  // AddPicture returns the increment number it assigned.
  EXPECT_EQ(writer.AddPicture(1000, Picture(0).data(), Picture(0).size()), 0);
  EXPECT_EQ(writer.AddPicture(1500, Picture(1).data(), Picture(1).size()), 1);
  CreateSessionResources(Host);
  // The count after this reload is 3, not 2 + 3, so this create-and-load pair rebuilds the list
  // from the index instead of adding to it.
  LoadLiveIndex(index);
  EXPECT_EQ(Resources(), (std::vector<REntryView>{{1000, "resource/screen/0.jpg", "SCR"},
                                                  {1500, "resource/screen/1.jpg", "SCR"}}));
  EXPECT_EQ(NextIncrementNumber, 1) << "starts again at the newest increment";

  // A slide page last: the viewer takes the number from fileid.
  EXPECT_EQ(writer.AddEntry({2000, "slides/1.htm", "", "Ppt"}), 2);
  CreateSessionResources(Host);
  LoadLiveIndex(index);
  EXPECT_EQ(test::ResourceCount(), 3u);
  EXPECT_EQ(NextIncrementNumber, 2);

  // The increment loader follows what is written after it started.
  BaseUrl.Set(server.Url("/"));
  {
    TLoadIncThread loader;
    ASSERT_TRUE(test::WaitUntil([] { return NextIncrementNumber == 3; }));
    writer.AddPicture(2500, Picture(3).data(), Picture(3).size());
    // Five, not four: the loader appends increment 2 even though the index already listed it, so
    // the slide appears twice and picture 3 makes the fifth entry.
    ASSERT_TRUE(test::WaitUntil([] { return test::ResourceCount() == 5; }));
  }
  EXPECT_EQ(NextIncrementNumber, 4);
  auto seen = Resources();
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[3], (REntryView{2000, "slides/1.htm", "Ppt"}));
  EXPECT_EQ(seen[4], (REntryView{2500, "resource/screen/3.jpg", "SCR"}));
  std::string bytes = lecture::HttpGet(BaseUrl.Get() + seen[4].Location);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), Picture(3));
}

TEST(LiveChannelWriter, KeepsOnlyTheNewestFilesAndNoHalfWrittenOnes) {
  lecture::test::TTempDir dir;
  TLiveChannelWriter writer(dir.Path(), 3);
  for (int i = 0; i < 5; ++i) writer.AddPicture(1000 * i, Picture(i).data(), Picture(i).size());
  writer.AddEntry({9000, "http://example.org/page.htm", "", "URL"});
  // Six entries are numbered 0 to 5, and only increments 3 to 5 stay; each picture file goes with
  // its increment.
  EXPECT_EQ(Files(dir.Path() / "resource/screen"),
            (std::vector<std::string>{"3.jpg", "4.jpg", "inc3.dat", "inc4.dat", "inc5.dat"}));
  EXPECT_EQ(Files(dir.Path()), (std::vector<std::string>{"resource", "screen.xml"}));
  // Each line ends in '#' and CRLF, which is why the last test refuses '#' and line breaks in
  // entries.
  EXPECT_EQ(lecture::ReadWholeFile((dir.Path() / "resource/screen/inc4.dat").string()),
            "time=4000#\r\nurl=resource/screen/4.jpg#\r\ncurl=#\r\ntype=SCR#\r\n");
  // fileid is 5, the newest increment's number.
  EXPECT_EQ(lecture::ReadWholeFile((dir.Path() / "screen.xml").string()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<screen fileid=\"5\">\n"
            "  <item time=\"3000\" url=\"resource/screen/3.jpg\" curl=\"\" type=\"SCR\" />\n"
            "  <item time=\"4000\" url=\"resource/screen/4.jpg\" curl=\"\" type=\"SCR\" />\n"
            "  <item time=\"9000\" url=\"http://example.org/page.htm\" curl=\"\" type=\"URL\" />\n"
            "</screen>\n");
  std::uint64_t files = 0;
  for (auto& e : fs::recursive_directory_iterator(dir.Path()))
    if (e.is_regular_file()) files += e.file_size();
  // Pruned files and rewritten indexes leave less on disk than was written, so only an upper bound
  // is checked.
  EXPECT_LE(files, writer.BytesWritten());
}

TEST(LiveChannelWriter, GoesOnNumberingAfterAnEarlierRunAndRefusesWhatAnIncrementCannotCarry) {
  lecture::test::TTempDir dir;
  {
    TLiveChannelWriter first(dir.Path(), 2);
    for (int i = 0; i < 3; ++i) first.AddPicture(i, Picture(i).data(), Picture(i).size());
  }
  dir.Write("resource/screen/notes.txt", "left alone");
  TLiveChannelWriter second(dir.Path(), 2);
  // Numbering resumes after the highest increment already in the folder.
  EXPECT_EQ(second.NextNumber(), 3);
  EXPECT_EQ(second.AddPicture(7, Picture(3).data(), Picture(3).size()), 3);
  EXPECT_EQ(Files(dir.Path() / "resource/screen"),
            (std::vector<std::string>{"2.jpg", "3.jpg", "inc2.dat", "inc3.dat", "notes.txt"}));

  const RLiveEntry bad[] = {
      {1, "a#b.htm", "", "HTML"}, {1, "a.htm", "x\ny", "HTML"}, {1, "a.htm", "", "HT#ML"}};
  for (const auto& e : bad) EXPECT_THROW(second.AddEntry(e), std::invalid_argument) << e.Location;
  // Refused entries use up no number.
  EXPECT_EQ(second.NextNumber(), 4);
  EXPECT_THROW(TLiveChannelWriter(dir.Path(), 0), std::invalid_argument);
  dir.Write("file", "x");
  EXPECT_THROW(TLiveChannelWriter(dir.Path() / "file"), lecture::EFileError);
}

}  // namespace
}  // namespace tovik
