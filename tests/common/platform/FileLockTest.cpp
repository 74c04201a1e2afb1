/*
 * Checks the file lock. While a TFileLock exists, a separate open of the same path cannot take an
 * exclusive lock. Once it is destroyed the lock is free again and the lock file stays on disk. A
 * lock in a folder that does not exist throws an error naming the path.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "common/platform/AtomicFile.h"
#include "common/platform/FileLock.h"
#include "tests/support/TempDir.h"

namespace lecture {
namespace {

// Whether another open file description could lock path now, as another program would try.
bool FreeForOthers(const std::string& path) {
  // A path that cannot be opened counts as not free.
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  // A fresh open gives a new open file description, so this conflicts with a held lock even within
  // the same process. LOCK_NB makes it fail at once instead of waiting.
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

TEST(FileLockTest, HeldUntilLetGoAndTheLockFileStays) {
  test::TTempDir dir;
  const std::string path = (dir.Path() / "marks.xml.lock").string();
  auto lock = std::make_unique<TFileLock>(path);
  EXPECT_TRUE(std::filesystem::is_regular_file(path)) << "made when missing";
  EXPECT_FALSE(FreeForOthers(path));
  lock.reset();
  EXPECT_TRUE(FreeForOthers(path));
  EXPECT_TRUE(std::filesystem::exists(path));
  // Taken again over the file left from before.
  lock = std::make_unique<TFileLock>(path);
  EXPECT_FALSE(FreeForOthers(path));
}

TEST(FileLockTest, ALockFileThatCannotBeMadeIsReportedByName) {
  test::TTempDir dir;
  const std::string path = (dir.Path() / "no/such/folder/marks.xml.lock").string();
  std::string error;
  try {
    TFileLock lock(path);
  } catch (const EFileError& e) {
    error = e.what();
  }
  // rfind from position 0 tests for a prefix: the message starts with "cannot lock", the path and
  // ": ", followed by the reason.
  EXPECT_EQ(error.rfind("cannot lock " + path + ": ", 0), 0u) << error;
}

}  // namespace
}  // namespace lecture
