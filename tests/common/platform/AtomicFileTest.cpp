#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <vector>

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

// Copies of a file kept one after the other: each takes the next free number, and none is ever
// written over, not even a name some other program took.
TEST_F(AtomicFileTest, NumberedCopiesNeverReplaceOneAnother) {
  const std::string path = FFolder + "/data.xml";
  std::filesystem::create_directory(path + ".kept.2");  // taken by someone else, and no file at that
  std::vector<std::string> made;
  for (const char* content : {"first", "second", "third", ""}) {
    WriteFileAtomically(path, content);
    made.push_back(KeepNumberedCopy(path, ".kept"));
    EXPECT_EQ(ReadWholeFile(made.back()), content);
  }
  EXPECT_EQ(made,
            (std::vector<std::string>{path + ".kept", path + ".kept.1", path + ".kept.3", path + ".kept.4"}));
  EXPECT_EQ(ReadWholeFile(path + ".kept"), "first") << "the first copy is as it was";

  std::string error;
  try {
    KeepNumberedCopy(FFolder + "/missing.xml", ".kept");
  } catch (const EFileWrite& e) {
    error = e.what();
  }
  EXPECT_NE(error.find("missing.xml"), std::string::npos) << error;
  EXPECT_THROW(KeepNumberedCopy(path + ".kept.2", ".kept"), EFileWrite) << "a folder is no file to copy";
  EXPECT_FALSE(std::filesystem::exists(path + ".kept.2.kept")) << "nothing is left of a copy not made";
}

TEST_F(AtomicFileTest, AMissingFolderIsReported) {
  EXPECT_THROW(WriteFileAtomically(FFolder + "/no/such/folder/x", "data"), EFileWrite);
}

// Renaming over what is not a regular file would destroy it: links are followed to their file,
// special files are written in place and stay what they were.
TEST_F(AtomicFileTest, LinksAreFollowedAndSpecialFilesWrittenInPlace) {
  namespace fs = std::filesystem;
  const fs::path dir = FTemp.Path();
  // A link to a file: the file gets the content, the link stays a link.
  WriteFileAtomically((dir / "target.xml").string(), "old");
  fs::create_symlink("target.xml", dir / "link.xml");
  WriteFileAtomically((dir / "link.xml").string(), "new");
  EXPECT_TRUE(fs::is_symlink(dir / "link.xml"));
  EXPECT_EQ(ReadWholeFile((dir / "target.xml").string()), "new");
  // A link to a file not made yet, through a second link: the file is made where the chain ends.
  fs::create_directory(dir / "sub");
  fs::create_symlink("sub/later.xml", dir / "dangling.xml");
  fs::create_symlink(dir / "dangling.xml", dir / "chain.xml");
  WriteFileAtomically((dir / "chain.xml").string(), "made");
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.xml"));
  EXPECT_EQ(ReadWholeFile((dir / "sub/later.xml").string()), "made");
  // A character device, reached through a link: written, and still the device.
  fs::create_symlink("/dev/null", dir / "null");
  WriteFileAtomically((dir / "null").string(), "into the void");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // A FIFO: its reader gets the bytes, and the FIFO stays.
  const std::string fifo = (dir / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto reader = std::async(std::launch::async, [&] {
    std::ifstream in(fifo, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  WriteFileAtomically(fifo, "through the pipe");
  EXPECT_EQ(reader.get(), "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fifo));
  // A folder is refused.
  EXPECT_THROW(WriteFileAtomically((dir / "sub").string(), "x"), EFileWrite);
  EXPECT_TRUE(fs::is_directory(dir / "sub"));
  for (auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST_F(AtomicFileTest, AProgramsOwnOutputReplacesWhateverHasItsName) {
  namespace fs = std::filesystem;
  const fs::path dir = FTemp.Path();
  WriteFileAtomically((dir / "bystander.txt").string(), "keep");
  const std::string fifo = (dir / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(dir / "bystander.txt", dir / "link.xml");
  fs::create_symlink("/dev/null", dir / "null.xml");
  fs::create_symlink(dir / "missing.txt", dir / "dangling.xml");
  for (const char* name : {"link.xml", "null.xml", "dangling.xml", "pipe", "fresh.xml"}) {
    ReplaceFileAtomically((dir / name).string(), name);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name))) << name;
    EXPECT_EQ(ReadWholeFile((dir / name).string()), name);
  }
  EXPECT_EQ(ReadWholeFile((dir / "bystander.txt").string()), "keep");
  EXPECT_FALSE(fs::exists(dir / "missing.txt"));
  fs::create_directory(dir / "sub");
  EXPECT_THROW(ReplaceFileAtomically((dir / "sub").string(), "x"), EFileWrite);
  for (auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST_F(AtomicFileTest, AReplacedFileKeepsItsOwnerAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  std::string path = FFolder + "/owned.xml";
  WriteFileAtomically(path, "first");
  ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  WriteFileAtomically(path, "second");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 8765u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadWholeFile(path), "second");
}

TEST_F(AtomicFileTest, OnlyRegularFilesWithinTheBoundAreRead) {
  namespace fs = std::filesystem;
  const fs::path dir = FTemp.Path();
  WriteFileAtomically((dir / "small").string(), "12345");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // nobody writes: opening must not wait
  struct {
    std::string Path;
    std::uint64_t Max;
    const char* Says;  // empty: read
  } cases[] = {
      {(dir / "small").string(), 5, ""},
      {(dir / "small").string(), 4, "5 bytes, more than the 4"},
      {(dir / "folder").string(), 100, "a folder"},
      {(dir / "fifo").string(), 100, "a FIFO"},
      {"/dev/zero", 100, "a character device"},
      {(dir / "missing").string(), 100, "No such file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    std::string error;
    try {
      EXPECT_EQ(ReadWholeFile(c.Path, c.Max), "12345");
    } catch (const EFileError& e) {
      error = e.what();
    }
    if (*c.Says == '\0') {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(c.Says), std::string::npos) << error;
      EXPECT_NE(error.find(c.Path), std::string::npos) << error;
    }
  }
}

TEST_F(AtomicFileTest, AnInputFileIsReadAsAStreamThatKnowsItsSizeAndEndsAtTheBound) {
  std::string path = FFolder + "/data";
  std::string content(200000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  WriteFileAtomically(path, content);
  TInputFile file(path, 300000);
  std::istream& in = file.Stream();
  char head[10];
  in.read(head, sizeof head);
  // A reader asks how much is left by seeking, as the container reader does.
  EXPECT_EQ(in.tellg(), 10);
  in.seekg(0, std::ios::end);
  EXPECT_EQ(in.tellg(), 200000);
  in.seekg(10);
  std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(std::string(head, 10) + rest, content);
  EXPECT_EQ(file.ReadAll(), content);

  // A file that grows beyond the bound after it was opened is not read past it.
  TInputFile growing(path, 200000);
  {
    std::ofstream more(path, std::ios::binary | std::ios::app);
    more << "more";
  }
  try {
    growing.ReadAll();
    ADD_FAILURE() << "a file grown beyond its bound was read";
  } catch (const EFileError& e) {
    EXPECT_NE(std::string(e.what()).find("grew beyond"), std::string::npos) << e.what();
  }
  std::string streamed((std::istreambuf_iterator<char>(growing.Stream())), std::istreambuf_iterator<char>());
  EXPECT_EQ(streamed.size(), 200000u);
}

TEST_F(AtomicFileTest, WritingOverTheInputIsRefusedByAnyName) {
  std::string path = FFolder + "/in.xml";
  WriteFileAtomically(path, "input");
  std::filesystem::create_symlink(path, FFolder + "/alias.xml");
  TInputFile in(path, 100);
  EXPECT_THROW(RefuseOverwritingInput(in, path), EFileError);
  EXPECT_THROW(RefuseOverwritingInput(in, FFolder + "/alias.xml"), EFileError);
  EXPECT_THROW(RefuseOverwritingInput(in, FFolder + "/./in.xml"), EFileError);
  EXPECT_NO_THROW(RefuseOverwritingInput(in, FFolder + "/out.xml"));
  EXPECT_EQ(ReadWholeFile(path), "input");
}

}  // namespace
}  // namespace lecture
