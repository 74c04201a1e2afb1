/*
 * Checks the three-way merges of a user's marks and note lines. Each case gives the common base,
 * my side, their side and the exact merged list. A SCOPED_TRACE carries the case name, so a
 * failing row names itself. The last test builds notes large enough to pass kMaxMergeCells and
 * checks only a weaker promise there: every line that either side wrote anew appears in the
 * result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recorded/userdata/UserDataMerge.h"

namespace kalvora {
namespace {

using TMarks = std::vector<RUserMark>;
using TLines = std::vector<std::string>;

// Marks named by their second, to keep the table short.
RUserMark M(std::uint32_t second, const char* title) {
  // Seconds become milliseconds, so M(15, "theirs") is the mark at 15000 ms.
  return {second * 1000, title};
}

// When both sides changed, the merged marks come in time order, and at an equal time theirs comes
// before mine, as in the "same mark changed on both sides" row. When only one side changed, its
// list comes back as it is.
TEST(MergeMarksTest, KeepsTheChangesOfBothSides) {
  struct RCase {
    const char* Name;
    TMarks Base, Mine, Theirs, Merged;
  };
  const RCase cases[] = {
      {"both add: theirs goes in by time",
       {M(10, "a")},
       {M(10, "a"), M(20, "mine")},
       {M(10, "a"), M(15, "theirs")},
       {M(10, "a"), M(15, "theirs"), M(20, "mine")}},
      {"I remove what they kept, they add",
       {M(10, "a"), M(20, "b")},
       {M(10, "a")},
       {M(10, "a"), M(20, "b"), M(30, "t")},
       {M(10, "a"), M(30, "t")}},
      {"they remove what I kept, I add",
       {M(10, "a"), M(20, "b")},
       {M(10, "a"), M(20, "b"), M(25, "m")},
       {M(20, "b")},
       {M(20, "b"), M(25, "m")}},
      {"the same mark changed on both sides: both versions stay",
       {M(10, "a")},
       {M(10, "mine")},
       {M(10, "theirs")},
       {M(10, "theirs"), M(10, "mine")}},
      {"the same mark changed alike on both sides",
       {M(10, "a"), M(20, "b")},
       {M(10, "new"), M(20, "b")},
       {M(10, "new"), M(20, "b"), M(5, "t")},
       {M(5, "t"), M(10, "new"), M(20, "b")}},
      {"both add the same mark: once",
       {},
       {M(10, "same")},
       {M(10, "same"), M(40, "t")},
       {M(10, "same"), M(40, "t")}},
      {"both remove the same mark",
       {M(10, "a"), M(20, "b")},
       {M(10, "a"), M(30, "m")},
       {M(10, "a")},
       {M(10, "a"), M(30, "m")}},
      {"a mark standing twice, one removed here",
       {M(10, "a"), M(10, "a")},
       {M(10, "a"), M(50, "m")},
       {M(10, "a"), M(10, "a"), M(40, "t")},
       {M(10, "a"), M(40, "t"), M(50, "m")}},
      // One side alone changed something: its list as it is, out of time order included.
      {"only they changed",
       {M(10, "a"), M(20, "b")},
       {M(10, "a"), M(20, "b")},
       {M(50, "moved"), M(20, "b")},
       {M(50, "moved"), M(20, "b")}},
      {"only I changed",
       {M(10, "a")},
       {M(50, "moved"), M(10, "a")},
       {M(10, "a")},
       {M(50, "moved"), M(10, "a")}},
  };
  for (auto& c : cases) {
    // All rows share one EXPECT_EQ, so the trace is the only thing that tells which row failed.
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(MergeMarks(c.Base, c.Mine, c.Theirs), c.Merged);
  }
}

// Lines keep their places instead of being sorted. In "lines in the middle", m stays after 1 and t
// stays before 3, which gives 1, m, 2, t, 3. Where both sides touched the same spot, theirs goes
// before mine.
TEST(MergeLinesTest, KeepsTheLinesOfBothSides) {
  struct RCase {
    const char* Name;
    TLines Base, Mine, Theirs, Merged;
  };
  const RCase cases[] = {
      {"both add a line at the end",
       {"note"},
       {"note", "mine"},
       {"note", "theirs"},
       {"note", "theirs", "mine"}},
      {"I remove a line they kept, they add one",
       {"x", "y", "z"},
       {"x", "z"},
       {"x", "y", "z", "t"},
       {"x", "z", "t"}},
      {"each changes another line", {"a", "b", "c"}, {"A", "b", "c"}, {"a", "b", "C"}, {"A", "b", "C"}},
      {"the same line changed differently",
       {"a", "b"},
       {"a", "mine"},
       {"a", "theirs"},
       {"a", "theirs", "mine"}},
      {"I remove the line they changed: theirs stays",
       {"a", "b", "c"},
       {"a", "c"},
       {"a", "B", "c"},
       {"a", "B", "c"}},
      {"they remove the line I changed: mine stays",
       {"a", "b", "c"},
       {"a", "B", "c"},
       {"a", "c"},
       {"a", "B", "c"}},
      {"both add the same line among others",
       {},
       {"same", "mine"},
       {"same", "theirs"},
       {"same", "theirs", "mine"}},
      {"I empty the note while they add", {"a"}, {}, {"a", "t"}, {"t"}},
      {"lines in the middle on both sides",
       {"1", "2", "3"},
       {"1", "m", "2", "3"},
       {"1", "2", "t", "3"},
       {"1", "m", "2", "t", "3"}},
      {"blank lines count as lines", {"a", ""}, {"a", "", "m"}, {"", "a", ""}, {"", "a", "", "m"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(MergeLines(c.Base, c.Mine, c.Theirs), c.Merged);
  }
}

// Notes too long to be compared line against line in bounded memory still lose no line.
TEST(MergeLinesTest, ALongNoteBeyondTheTableKeepsEveryLine) {
  // With 2100 base lines and mine one line longer, the product is 2099 × 2100 = 4,407,900 cells,
  // which the assertion below requires to exceed kMaxMergeCells.
  TLines base;
  for (int i = 0; i < 2100; ++i) base.push_back("line " + std::to_string(i));
  TLines mine = base, theirs = base;
  mine.front() = "changed first";
  mine.push_back("mine");
  theirs.back() = "changed last";
  theirs.insert(theirs.begin(), "theirs");
  // If kMaxMergeCells ever grew past that product, this would fail rather than quietly test the
  // ordinary path.
  ASSERT_GT((base.size() - 1) * (mine.size() - 1), kMaxMergeCells) << "the case must lie beyond the table";
  const TLines merged = MergeLines(base, mine, theirs);
  // Only membership is checked here, not order, so "changed first", "mine", "theirs" and "changed
  // last" must each appear somewhere in the result.
  for (const TLines* side : {&mine, &theirs})
    for (auto& line : *side) {
      // A line one side removed may go; every line either side wrote anew stays.
      if (std::find(base.begin(), base.end(), line) != base.end()) continue;
      EXPECT_NE(std::find(merged.begin(), merged.end(), line), merged.end()) << line;
    }
}

}  // namespace
}  // namespace kalvora
