/*
 * Checks the demonstration cache, which makes a version's content once in a folder named after the
 * version and reuses it on later calls. A make that throws leaves no folder behind, and another
 * run that finishes first has its content used. A new version removes older versions and abandoned
 * working folders but keeps a working folder that is still fresh, symlinks and the live
 * demonstration's recording. Bad version names and a root that cannot be made raise errors, and
 * the root is found from XDG_CACHE_HOME or HOME.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "apps/lecture/demo/DemoCache.h"
#include "tests/support/TempDir.h"

namespace lecture {
namespace {

namespace fs = std::filesystem;

// Sorted so that comparisons do not depend on the order the directory lists its entries in.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void Put(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

TEST(DemoCache, MakesTheContentOnceAndThenUsesIt) {
  test::TTempDir dir;
  TDemoCache cache(dir.Path() / "lecture" / "demo");
  int makes = 0;
  auto make = [&](const fs::path& folder) {
    ++makes;
    Put(folder / "lesson.kcw", "made");
  };
  bool made = false;
  // Sets made to true only when this call ran make.
  fs::path first = cache.Prepare("v1-abc", make, &made);
  EXPECT_TRUE(made);
  EXPECT_EQ(first, dir.Path() / "lecture" / "demo" / "v1-abc");
  fs::path second = cache.Prepare("v1-abc", make, &made);
  EXPECT_FALSE(made);
  EXPECT_EQ(second, first);
  EXPECT_EQ(makes, 1);
  // Only the finished version folder is left in the root, with no working folder beside it.
  EXPECT_EQ(Names(cache.Root()), std::vector<std::string>{"v1-abc"});
}

TEST(DemoCache, TakingTheContentLeavesTheLiveDemonstrationsRecording) {
  // Another demonstration started while demo live recorded removed the recording under it.
  test::TTempDir dir;
  const char* before = std::getenv("XDG_CACHE_HOME");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  setenv("XDG_CACHE_HOME", dir.Path().c_str(), 1);
  TDemoCache cache(DemoCacheRoot());
  cache.Prepare("v1-abc", [](const fs::path& folder) { Put(folder / "lesson.kcw", "made"); });
  Put(DemoRecordingFolder() / "pictures" / "0001.jpg", "picture");
  // The content is already there, so the empty make is not needed.
  cache.Prepare("v1-abc", [](const fs::path&) {});
  cache.Prepare("v2-def", [](const fs::path& folder) { Put(folder / "lesson.kcw", "made"); });
  EXPECT_TRUE(fs::exists(DemoRecordingFolder() / "pictures" / "0001.jpg"));
  // The root holds only the new version, and the recording file above still exists.
  EXPECT_EQ(Names(cache.Root()), std::vector<std::string>{"v2-def"});
  // Puts back the previous XDG_CACHE_HOME, or removes it if it was unset.
  if (saved)
    setenv("XDG_CACHE_HOME", saved->c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
}

TEST(DemoCache, AMakeThatFailsHalfWayLeavesNothingALaterRunWouldTake) {
  test::TTempDir dir;
  TDemoCache cache(dir.Path());
  auto failing = [](const fs::path& folder) {
    Put(folder / "lesson.kcw", "half");
    throw std::runtime_error("disk full");
  };
  EXPECT_THROW(
      {
        try {
          cache.Prepare("v1-abc", failing);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "disk full");
          // Rethrows so that EXPECT_THROW also sees the original exception after its message has
          // been checked.
          throw;
        }
      },
      std::runtime_error);
  // The half-written folder is gone, so the next call must make the content again and gets
  // "whole".
  EXPECT_TRUE(Names(dir.Path()).empty());

  int makes = 0;
  cache.Prepare("v1-abc", [&](const fs::path& folder) {
    ++makes;
    Put(folder / "lesson.kcw", "whole");
  });
  EXPECT_EQ(makes, 1);
  std::ifstream in(dir.Path() / "v1-abc" / "lesson.kcw");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "whole");
}

TEST(DemoCache, ANewVersionClearsOlderContentAndRunsThatDiedButNotRunsUnderWay) {
  test::TTempDir dir;
  test::TTempDir outside;
  Put(outside.Path() / "keep.txt", "not the cache's");
  Put(dir.Path() / "v1-old" / "lesson.kcw", "old");
  Put(dir.Path() / ".making-v1-old-dead00" / "lesson.kcw", "died");
  // Backdated by two hours so the cache treats this run as dead; the v2 working folder below is
  // fresh and counts as still under way.
  fs::last_write_time(dir.Path() / ".making-v1-old-dead00",
                      fs::file_time_type::clock::now() - std::chrono::hours(2));
  Put(dir.Path() / ".making-v2-new-busy00" / "lesson.kcw", "another run is making it now");
  // The link points outside the cache; the check on keep.txt shows nothing was deleted through it.
  fs::create_directory_symlink(outside.Path(), dir.Path() / "link");

  TDemoCache(dir.Path()).Prepare("v2-new", [](const fs::path& folder) { Put(folder / "lesson.kcw", "new"); });
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{".making-v2-new-busy00", "link", "v2-new"}));
  EXPECT_TRUE(fs::exists(outside.Path() / "keep.txt"));
}

TEST(DemoCache, WhenAnotherRunFinishesFirstItsContentIsUsed) {
  test::TTempDir dir;
  bool made = true;
  fs::path ready = TDemoCache(dir.Path())
                       .Prepare(
                           "v1-abc",
                           [&](const fs::path& folder) {
                             Put(folder / "lesson.kcw", "mine");
                             // Writing the final folder while make runs stands for another run
                             // finishing first; that content wins, made stays false, and this
                             // run's own working folder is removed.
                             Put(dir.Path() / "v1-abc" / "lesson.kcw", "theirs");
                           },
                           &made);
  EXPECT_FALSE(made);
  std::ifstream in(ready / "lesson.kcw");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "theirs");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"v1-abc"});
}

TEST(DemoCache, RefusesVersionNamesThatAreNotPlainFolderNames) {
  test::TTempDir dir;
  TDemoCache cache(dir.Path());
  // Empty, hidden, nested and parent names are each rejected before anything is made.
  for (const char* bad : {"", ".hidden", "a/b", ".."})
    EXPECT_THROW(cache.Prepare(bad, [](const fs::path&) {}), std::invalid_argument) << bad;
}

TEST(DemoCache, SaysWhyTheCacheFolderCannotBeMade) {
  test::TTempDir dir;
  // A regular file stands where a parent folder must go, so the cache folder cannot be made, and
  // the error has to name that folder.
  Put(dir.Path() / "file", "a file where the cache folder would go");
  TDemoCache cache(dir.Path() / "file" / "demo");
  try {
    cache.Prepare("v1-abc", [](const fs::path&) {});
    FAIL() << "no error";
  } catch (const EDemoCache& e) {
    EXPECT_NE(std::string(e.what()).find((dir.Path() / "file" / "demo").string()), std::string::npos)
        << e.what();
  }
}

// Sets or clears an environment variable for the life of the object.
class TEnv {
 public:
  // Saves the old value first; an empty optional unsets the variable.
  TEnv(const char* name, std::optional<std::string> value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
  }
  // Restores the saved value, or unsets the variable if it was unset before.
  ~TEnv() { FOld ? ::setenv(FName, FOld->c_str(), 1) : ::unsetenv(FName); }

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

TEST(DemoCache, LivesInTheUsersCacheFolder) {
  struct {
    std::optional<std::string> Xdg, Home;
    // A relative or empty XDG_CACHE_HOME is ignored in favour of HOME/.cache; with neither
    // variable usable, DemoCacheRoot throws.
    const char* Root;  // nullptr: no folder can be told
  } cases[] = {
      {"/x/cache", "/home/li", "/x/cache/lecture/demo"},
      {"relative/cache", "/home/li", "/home/li/.cache/lecture/demo"},
      {"", "/home/li", "/home/li/.cache/lecture/demo"},
      {std::nullopt, "/home/li", "/home/li/.cache/lecture/demo"},
      {std::nullopt, std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    // Both variables are set for this case only and restored when the iteration ends.
    TEnv xdg("XDG_CACHE_HOME", c.Xdg), home("HOME", c.Home);
    if (c.Root)
      EXPECT_EQ(DemoCacheRoot(), fs::path(c.Root)) << c.Xdg.value_or("(unset)");
    else
      EXPECT_THROW(DemoCacheRoot(), EDemoCache);
  }
}

}  // namespace
}  // namespace lecture
