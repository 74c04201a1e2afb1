#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/platform/AtomicFile.h"
#include "tests/support/TempDir.h"

namespace lecture {
namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  std::size_t Entries() const {
    return std::distance(std::filesystem::directory_iterator(FFolder), std::filesystem::directory_iterator());
  }
  test::TTempDir FTemp;
  std::string FFolder = FTemp.Path().string();
};

TEST_F(AtomicFileTest, CreatesAndReplacesKeepingTheMode) {
  std::string path = FFolder + "/data.xml";
  WriteFileAtomically(path, "first");
  EXPECT_EQ(ReadWholeFile(path), "first");
  ::chmod(path.c_str(), 0600);
  WriteFileAtomically(path, std::string(100000, 'x'));
  EXPECT_EQ(ReadWholeFile(path), std::string(100000, 'x'));
  struct stat st {};
  ::stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  WriteFileAtomically(path, "");
  EXPECT_EQ(ReadWholeFile(path), "");
  EXPECT_EQ(Entries(), 1u) << "no temporary file is left";
}

// A write that the system refuses half-way (here: the file size limit, the same refusal a full
// disk gives) must leave the old file exactly as it was.
TEST_F(AtomicFileTest, AFailedWriteLeavesTheOldFileWhole) {
  std::string path = FFolder + "/data.xml";
  WriteFileAtomically(path, "precious");
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  try {
    WriteFileAtomically(path, std::string(10000, 'y'));
  } catch (const EFileWrite& e) {
    error = e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_EQ(ReadWholeFile(path), "precious");
  EXPECT_EQ(Entries(), 1u) << "the temporary file is removed";
}

TEST_F(AtomicFileTest, AMissingFolderIsReported) {
  EXPECT_THROW(WriteFileAtomically(FFolder + "/no/such/folder/x", "data"), EFileWrite);
}

}  // namespace
}  // namespace lecture
