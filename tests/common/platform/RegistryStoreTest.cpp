/*
 * Tests TRegistryStore, a file-backed store of registry-style keys and values, with a fresh
 * temporary folder per test. It covers case-insensitive lookups of strings and DWORDs, subtree
 * deletion, line numbers in errors for malformed text, and concurrent writers in separate
 * processes. It also checks how the default file path follows environment variables. Writes go
 * through Edit or single-value helpers such as WriteDword and DeleteKey. Reads go through Load,
 * which returns a TRegistryData that the tests load again after each change.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/platform/RegistryStore.h"

namespace lecture {
namespace {

class RegistryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so the template must be a writable array rather than a
    // string literal.
    char tmpl[] = "/tmp/lecture-reg-XXXXXX";
    FFolder = ::mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(FFolder); }
  std::string FFolder;
};

TEST_F(RegistryStoreTest, KeysAndValuesIgnoreLetterCaseAndSurviveTheFile) {
  TRegistryStore store(FFolder + "/sub/dir/registry.reg");  // folders are made on the first write
  EXPECT_FALSE(store.ReadString("HKEY_CLASSES_ROOT\\X"));
  store.Edit([](TRegistryData& d) {
    // The path holds quotes and a backslash, so the file format must escape and restore them. The
    // empty value name is read back below with the key alone.
    d.Write("HKEY_CLASSES_ROOT\\CLSID\\{AB}\\InprocServer32", "", std::string("/lib/a \"b\" \\c.so"));
    d.Write("HKEY_CLASSES_ROOT\\CLSID\\{AB}\\InprocServer32", "ThreadingModel", std::string("Apartment"));
    d.Write("HKEY_CLASSES_ROOT\\CLSID\\{AB}", "MiscStatus", std::uint32_t(0x12000));
    d.Write("HKEY_CURRENT_USER\\Software\\Note", "Text", std::string("two\nlines 视频"));
  });
  TRegistryData d = store.Load();
  EXPECT_EQ(d.ReadString("hkey_classes_root\\clsid\\{ab}\\inprocserver32"), "/lib/a \"b\" \\c.so");
  // A trailing backslash on the key and a lower-case value name still find the value.
  EXPECT_EQ(d.ReadString("HKEY_CLASSES_ROOT\\CLSID\\{AB}\\InprocServer32\\", "threadingmodel"), "Apartment");
  EXPECT_EQ(d.ReadDword("HKEY_CLASSES_ROOT\\CLSID\\{AB}", "MiscStatus"), 0x12000u);
  EXPECT_EQ(d.ReadString("HKEY_CURRENT_USER\\Software\\Note", "Text"), "two\nlines 视频");
  EXPECT_FALSE(d.ReadDword("HKEY_CURRENT_USER\\Software\\Note", "Text")) << "a text is no number";
  EXPECT_EQ(d.SubKeys("HKEY_CLASSES_ROOT\\clsid"), std::vector<std::string>{"{AB}"});
  EXPECT_TRUE(d.KeyExists("HKEY_CURRENT_USER\\Software"));

  // Deleting CLSID removes its whole subtree but leaves the parent key and the other root's
  // values.
  store.DeleteKey("hkey_classes_root\\CLSID");
  d = store.Load();
  EXPECT_FALSE(d.KeyExists("HKEY_CLASSES_ROOT\\CLSID\\{AB}\\InprocServer32"));
  EXPECT_TRUE(d.KeyExists("HKEY_CLASSES_ROOT"));
  EXPECT_EQ(d.ReadString("HKEY_CURRENT_USER\\Software\\Note", "Text"), "two\nlines 视频");
}

TEST_F(RegistryStoreTest, MalformedFilesAreReportedWithTheirLine) {
  // Each text breaks one rule: a value before any key, an unclosed string, a dword that is not
  // hex, one with too many digits for 32 bits, an unclosed key, and an unquoted value name.
  const char* cases[] = {
      "\"Orphan\"=\"value\"\n",
      "[HKEY_A]\n@=\"unterminated\n",
      "[HKEY_A]\n\"A\"=dword:xyz\n",
      "[HKEY_A]\n\"A\"=dword:123456789\n",
      "[HKEY_A\n",
      "[HKEY_A]\nA=\"b\"\n",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    std::string path = FFolder + "/bad.reg";
    // The temporary stream is flushed and closed at the end of this statement, before Load reads
    // the file.
    std::ofstream(path, std::ios::trunc) << text;
    try {
      TRegistryStore(path).Load();
      ADD_FAILURE() << "accepted";
    } catch (const ERegistry& e) {
      EXPECT_NE(std::string(e.what()).find("line"), std::string::npos) << e.what();
    }
  }
}

TEST_F(RegistryStoreTest, ProcessesWritingAtOnceLoseNothing) {
  std::string path = FFolder + "/registry.reg";
  constexpr int Writers = 4, Values = 25;
  std::vector<pid_t> children;
  // Four forked children each write 25 values under their own key, one WriteDword per value. Every
  // value surviving in the final load shows no concurrent write overwrote another.
  for (int w = 0; w < Writers; ++w) {
    pid_t pid = ::fork();
    if (pid == 0) {
      TRegistryStore store(path);
      for (int i = 0; i < Values; ++i)
        store.WriteDword("HKEY_TEST\\W" + std::to_string(w), "V" + std::to_string(i), i);
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  TRegistryData d = TRegistryStore(path).Load();
  for (int w = 0; w < Writers; ++w)
    EXPECT_EQ(d.ValueNames("HKEY_TEST\\W" + std::to_string(w)).size(), std::size_t(Values));
}

TEST_F(RegistryStoreTest, DefaultPathFollowsTheEnvironment) {
  struct RCase {
    const char* Registry;
    const char* Xdg;
    const char* Home;
    std::string Expected;
  };
  // The store's own variable wins. Otherwise XDG_CONFIG_HOME is used if it is absolute, and
  // otherwise HOME/.config. A relative XDG value counts as unset.
  const RCase cases[] = {
      {"/x/reg.reg", "/cfg", "/home/u", "/x/reg.reg"},
      {nullptr, "/cfg", "/home/u", "/cfg/lecture/registry.reg"},
      {nullptr, "relative", "/home/u", "/home/u/.config/lecture/registry.reg"},
      {nullptr, nullptr, "/home/u", "/home/u/.config/lecture/registry.reg"},
  };
  auto set = [](const char* name, const char* value) { value ? ::setenv(name, value, 1) : ::unsetenv(name); };
  // HOME and XDG_CONFIG_HOME are saved here and restored after the loop, so the test's changes do
  // not outlast it.
  std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  std::string keepXdg = oldXdg ? oldXdg : "";
  for (auto& c : cases) {
    set(TRegistryStore::EnvironmentVariable, c.Registry);
    set("XDG_CONFIG_HOME", c.Xdg);
    set("HOME", c.Home);
    EXPECT_EQ(TRegistryStore::DefaultPath(), c.Expected);
  }
  ::unsetenv(TRegistryStore::EnvironmentVariable);
  set("XDG_CONFIG_HOME", oldXdg ? keepXdg.c_str() : nullptr);
  ::setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace
}  // namespace lecture
