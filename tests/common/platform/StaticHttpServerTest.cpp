#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "common/platform/HttpClient.h"
#include "common/platform/StaticHttpServer.h"
#include "tests/support/RawHttp.h"
#include "tests/support/TempDir.h"

namespace lecture {
namespace {

namespace fs = std::filesystem;
using test::RawHttp;

std::string Bytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 256);
  return s;
}

// A served folder beside a secret that must never leave, with links leading in and out.
class StaticHttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FTemp.Write("secret.txt", "the secret");
    FTemp.Write("outside/other.txt", "also secret");
    FTemp.Write("site/page.html", "<p>page</p>");
    FTemp.Write("site/video.mp4", Bytes(100000));
    FTemp.Write("site/empty.txt", "");
    FTemp.Write("site/with index/index.html", "<p>index</p>");
    FTemp.Write("site/plain/b.txt", "b");
    FTemp.Write("site/plain/a & <b>.jpg", "a");
    FTemp.Write("site/plain/.hidden", "h");
    FTemp.Write("site/%2e%2e/literal.txt", "a folder really named %2e%2e");
    fs::create_symlink("page.html", Root() / "inside-link.html");
    fs::create_symlink("../secret.txt", Root() / "out-link.txt");
    fs::create_symlink(FTemp.Path() / "outside", Root() / "out-folder");
    fs::create_symlink("/", Root() / "system");
    ::mkfifo((Root() / "pipe.txt").c_str(), 0644);
  }
  fs::path Root() const { return FTemp.Path() / "site"; }

  test::TTempDir FTemp;
};

TEST_F(StaticHttpServerTest, ServesFilesWithTheirTypesAndFoldersAsIndexOrList) {
  TStaticHttpServer server(Root());
  EXPECT_EQ(server.Url(), "http://127.0.0.1:" + std::to_string(server.Port()) + "/");
  struct {
    const char* Target;
    int Status;
    std::string Body;
    const char* Type;
  } cases[] = {
      {"/page.html", 200, "<p>page</p>", "text/html; charset=utf-8"},
      {"/video.mp4", 200, Bytes(100000), "video/mp4"},
      {"/empty.txt", 200, "", "text/plain; charset=utf-8"},
      {"/inside-link.html", 200, "<p>page</p>", "text/html; charset=utf-8"},
      {"/with%20index/", 200, "<p>index</p>", "text/html; charset=utf-8"},
      {"/./page.html", 200, "<p>page</p>", "text/html; charset=utf-8"},
      {"//page.html", 200, "<p>page</p>", "text/html; charset=utf-8"},
      {"/page.html?x=1", 200, "<p>page</p>", "text/html; charset=utf-8"},
      {"/%252e%252e/literal.txt", 200, "a folder really named %2e%2e", "text/plain; charset=utf-8"},
      {"/none.html", 404, "not found\n", "text/plain; charset=utf-8"},
      {"/pipe.txt", 404, "not found\n", "text/plain; charset=utf-8"},
  };
  for (const auto& c : cases) {
    auto a = RawHttp(server.Port(), "GET", c.Target);
    EXPECT_EQ(a.Status, c.Status) << c.Target;
    EXPECT_EQ(a.Body, c.Body) << c.Target;
    EXPECT_EQ(a.Header("content-type"), c.Type) << c.Target;
    EXPECT_EQ(a.Header("x-content-type-options"), "nosniff") << c.Target;
  }

  auto moved = RawHttp(server.Port(), "GET", "/with%20index");
  EXPECT_EQ(moved.Status, 301);
  EXPECT_EQ(moved.Header("location"), "/with%20index/");

  auto list = RawHttp(server.Port(), "GET", "/plain/");
  EXPECT_EQ(list.Status, 200);
  EXPECT_NE(list.Body.find("<a href=\"a%20&amp;%20%3Cb%3E.jpg\">a &amp; &lt;b&gt;.jpg</a>"),
            std::string::npos)
      << list.Body;
  EXPECT_NE(list.Body.find("<a href=\"b.txt\">b.txt</a>"), std::string::npos);
  EXPECT_EQ(list.Body.find("hidden"), std::string::npos);

  // What a real client sees, through the platform's own HTTP client.
  EXPECT_EQ(HttpGet(server.Url() + "video.mp4"), Bytes(100000));
}

TEST_F(StaticHttpServerTest, AnswersRangesSoThatMediaCanSeek) {
  TStaticHttpServer server(Root());
  const std::string video = Bytes(100000);
  struct {
    const char* Range;
    int Status;
    std::size_t First, Length;
    const char* ContentRange;
  } cases[] = {
      {"bytes=0-99", 206, 0, 100, "bytes 0-99/100000"},
      {"bytes=99990-", 206, 99990, 10, "bytes 99990-99999/100000"},
      {"bytes=-5", 206, 99995, 5, "bytes 99995-99999/100000"},
      {"bytes=50000-200000", 206, 50000, 50000, "bytes 50000-99999/100000"},
      {"bytes=-200000", 206, 0, 100000, "bytes 0-99999/100000"},
      {"bytes=100000-", 416, 0, 0, "bytes */100000"},
      {"bytes=0-1,5-6", 200, 0, 100000, ""},
      {"bytes=9-3", 200, 0, 100000, ""},
      {"lines=1-2", 200, 0, 100000, ""},
      {"bytes=x-", 200, 0, 100000, ""},
  };
  for (const auto& c : cases) {
    auto a = RawHttp(server.Port(), "GET", "/video.mp4", std::string("Range: ") + c.Range + "\r\n");
    EXPECT_EQ(a.Status, c.Status) << c.Range;
    EXPECT_EQ(a.Body, video.substr(c.First, c.Length)) << c.Range;
    EXPECT_EQ(a.Header("content-range"), c.ContentRange) << c.Range;
    EXPECT_EQ(a.Header("accept-ranges"), "bytes") << c.Range;
  }
  auto head = RawHttp(server.Port(), "HEAD", "/video.mp4");
  EXPECT_EQ(head.Status, 200);
  EXPECT_EQ(head.Header("content-length"), "100000");
  EXPECT_EQ(head.Body, "");
  auto post = RawHttp(server.Port(), "POST", "/video.mp4", "Content-Length: 0\r\n");
  EXPECT_EQ(post.Status, 405);
  EXPECT_EQ(post.Header("allow"), "GET, HEAD");
}

TEST_F(StaticHttpServerTest, RefusesEveryWayOutOfTheFolder) {
  TStaticHttpServer server(Root());
  const char* targets[] = {
      "/../secret.txt",        "/plain/../../secret.txt",
      "/%2e%2e/secret.txt",    "/%2E%2E/%2e%2e/secret.txt",
      "/..%2fsecret.txt",      "/plain%2f..%2f..%2fsecret.txt",
      "/.%2e/secret.txt",      "/out-link.txt",
      "/out-folder/other.txt", "/out-folder/",
      "/system/etc/passwd",    "/%2e%2e%2f%2e%2e%2f%2e%2e%2fetc/passwd",
      "../secret.txt",
  };
  for (const char* t : targets) {
    auto a = RawHttp(server.Port(), "GET", t);
    EXPECT_TRUE(a.Status == 403 || a.Status == 400) << t << " answered " << a.Status;
    EXPECT_EQ(a.Body.find("secret"), std::string::npos) << t;
    EXPECT_EQ(a.Body.find("root:"), std::string::npos) << t;
  }
}

TEST_F(StaticHttpServerTest, BothWaysOfKeepingToTheFolderAgree) {
  int root = ::open(Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(root, 0);
  struct {
    const char* Path;
    TServedKind Kind;
  } cases[] = {
      {"/page.html", TServedKind::File},
      {"/inside-link.html", TServedKind::File},
      {"/", TServedKind::Folder},
      {"/plain", TServedKind::Folder},
      {"/none", TServedKind::Missing},
      {"/pipe.txt", TServedKind::Missing},
      {"/../secret.txt", TServedKind::Refused},
      {"/out-link.txt", TServedKind::Refused},
      {"/out-folder/other.txt", TServedKind::Refused},
      {"/system/etc", TServedKind::Refused},
      {"page.html", TServedKind::Refused},
  };
  for (TBeneathCheck how : {TBeneathCheck::Kernel, TBeneathCheck::AfterOpen}) {
    for (const auto& c : cases) {
      TServedEntry e = OpenServed(root, c.Path, how);
      EXPECT_EQ(e.Kind(), c.Kind) << c.Path << (how == TBeneathCheck::Kernel ? " (kernel)" : " (after open)");
      EXPECT_EQ(e.Fd() >= 0, c.Kind == TServedKind::File || c.Kind == TServedKind::Folder) << c.Path;
    }
  }
  ::close(root);
}

TEST(StaticHttpServer, ListensOnLoopbackByDefaultAndSaysWhyItCannotListen) {
  test::TTempDir temp;
  TStaticHttpServer first(temp.Path());
  EXPECT_EQ(first.Url().rfind("http://127.0.0.1:", 0), 0u);
  struct {
    std::string Bind;
    std::uint16_t Port;
    const char* Message;
  } cases[] = {
      {"127.0.0.1", first.Port(), "cannot listen on 127.0.0.1:"},
      {"localhost", 0, "'localhost' is not an IPv4 or IPv6 address"},
      {"192.0.2.1", 0, "cannot listen on 192.0.2.1:0"},
  };
  for (const auto& c : cases) {
    try {
      TStaticHttpServer second(temp.Path(), c.Bind, c.Port);
      ADD_FAILURE() << c.Bind << " accepted";
    } catch (const EHttpServer& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(TStaticHttpServer(temp.Path() / "none"), EHttpServer);
}

TEST(StaticHttpServer, ReportsEachAnsweredRequest) {
  test::TTempDir temp;
  temp.Write("a.txt", "0123456789");
  TStaticHttpServer server(temp.Path());
  std::mutex lock;
  std::vector<RServedRequest> seen;
  server.OnRequest([&](const RServedRequest& r) {
    std::lock_guard guard(lock);
    seen.push_back(r);
  });
  RawHttp(server.Port(), "GET", "/a.txt");
  RawHttp(server.Port(), "GET", "/a.txt", "Range: bytes=2-4\r\n");
  RawHttp(server.Port(), "GET", "/b.txt");
  std::lock_guard guard(lock);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].Method, "GET");
  EXPECT_EQ(seen[0].Path, "/a.txt");
  EXPECT_EQ(seen[0].Status, 200u);
  EXPECT_EQ(seen[0].Bytes, 10u);
  EXPECT_EQ(seen[1].Status, 206u);
  EXPECT_EQ(seen[1].Bytes, 3u);
  EXPECT_EQ(seen[2].Status, 404u);
}

}  // namespace
}  // namespace lecture
