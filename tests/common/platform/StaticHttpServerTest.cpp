/*
 * Tests TStaticHttpServer, a file server confined to one folder, mostly through raw HTTP exchanges
 * from the test support helpers. It covers content types, index pages and listings, byte ranges,
 * and the refusal of every path leading out of the folder. It also covers the two containment
 * checks of OpenServed, listen errors, request reports, malformed requests, keep-alive, cache
 * validators, and limits on slow, idle and same-address clients. The fixture puts a secret file
 * beside the served folder, with links pointing in and out, so refusal tests can check that no
 * secret text comes back. The later tests build their own folders and drive sockets by hand where
 * timing matters.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "common/platform/HttpClient.h"
#include "common/platform/StaticHttpServer.h"
#include "tests/support/RawHttp.h"
#include "tests/support/TempDir.h"

namespace lecture {
namespace {

namespace fs = std::filesystem;
using test::RawExchange;
using test::RawHttp;
using Clock = std::chrono::steady_clock;

// Deterministic binary content with NUL bytes; the i / 256 term shifts the pattern in each block
// of 256, so slices at different offsets differ.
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
    // 100000 bytes, large enough for the range cases to ask for slices near either end.
    FTemp.Write("site/video.mp4", Bytes(100000));
    FTemp.Write("site/empty.txt", "");
    FTemp.Write("site/with index/index.html", "<p>index</p>");
    FTemp.Write("site/plain/b.txt", "b");
    FTemp.Write("site/plain/a & <b>.jpg", "a");
    FTemp.Write("site/plain/.hidden", "h");
    // A real folder whose name is the escape text; only a target that escapes the percent signs
    // again reaches it.
    FTemp.Write("site/%2e%2e/literal.txt", "a folder really named %2e%2e");
    // Links: one inside, one to the secret by a relative path, one to the outside folder by an
    // absolute path, one to the file-system root. The FIFO named like a text file must be treated
    // as missing rather than opened.
    fs::create_symlink("page.html", Root() / "inside-link.html");
    fs::create_symlink("../secret.txt", Root() / "out-link.txt");
    fs::create_symlink(FTemp.Path() / "outside", Root() / "out-folder");
    fs::create_symlink("/", Root() / "system");
    ::mkfifo((Root() / "pipe.txt").c_str(), 0644);
  }
  // The served folder; everything else under the temporary path is off limits.
  fs::path Root() const { return FTemp.Path() / "site"; }

  test::TTempDir FTemp;
};

TEST_F(StaticHttpServerTest, ServesFilesWithTheirTypesAndFoldersAsIndexOrList) {
  TStaticHttpServer server(Root());
  EXPECT_EQ(server.Url(), "http://127.0.0.1:" + std::to_string(server.Port()) + "/");
  // Besides plain files, the cases show that ./ and doubled slashes collapse and a query is
  // ignored. %252e decodes once to the literal folder name, and a FIFO counts as missing. Errors
  // come as plain text.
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
    // Every answer, errors included, carries nosniff.
    EXPECT_EQ(a.Header("x-content-type-options"), "nosniff") << c.Target;
  }

  // A folder asked for without its trailing slash is redirected to the slash form, keeping the
  // escape in the Location.
  auto moved = RawHttp(server.Port(), "GET", "/with%20index");
  EXPECT_EQ(moved.Status, 301);
  EXPECT_EQ(moved.Header("location"), "/with%20index/");

  auto list = RawHttp(server.Port(), "GET", "/plain/");
  EXPECT_EQ(list.Status, 200);
  // In the listing, names are percent-escaped in the href and HTML-escaped in the link text; dot
  // files are left out.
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
  // Single ranges only. Open-ended and suffix forms work, ends past the file are clamped, and a
  // start at or past the size gives 416 with the star form. Multiple, reversed, non-byte or
  // unparsable ranges are ignored, and the whole file comes with 200.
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
  // HEAD reports the full length without sending a body.
  auto head = RawHttp(server.Port(), "HEAD", "/video.mp4");
  EXPECT_EQ(head.Status, 200);
  EXPECT_EQ(head.Header("content-length"), "100000");
  EXPECT_EQ(head.Body, "");
  // Methods other than GET and HEAD get 405 with an Allow header naming both.
  auto post = RawHttp(server.Port(), "POST", "/video.mp4", "Content-Length: 0\r\n");
  EXPECT_EQ(post.Status, 405);
  EXPECT_EQ(post.Header("allow"), "GET, HEAD");
}

TEST_F(StaticHttpServerTest, RefusesEveryWayOutOfTheFolder) {
  TStaticHttpServer server(Root());
  // Dot segments in plain, upper-case and encoded forms, encoded slashes, links leading out, a
  // link to the system root, and a target without a leading slash.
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
    // Lines of the system password file start with a user name and a colon, such as root:, so no
    // such text may appear.
    EXPECT_EQ(a.Body.find("root:"), std::string::npos) << t;
  }
}

TEST_F(StaticHttpServerTest, BothWaysOfKeepingToTheFolderAgree) {
  // OpenServed takes the served folder as an open directory descriptor and resolves each path
  // beneath it.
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
  // Both TBeneathCheck modes must give the same kind for every case, and a descriptor only for
  // files and folders.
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
  // rfind from position 0 checks that the URL starts with the loopback prefix.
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
  // A root folder that does not exist is refused at construction.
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
  // The report holds the status actually sent and the number of body bytes: 10 for the whole file.
  EXPECT_EQ(seen[0].Status, 200u);
  EXPECT_EQ(seen[0].Bytes, 10u);
  EXPECT_EQ(seen[1].Status, 206u);
  // The range 2-4 of the ten-byte file is three bytes.
  EXPECT_EQ(seen[1].Bytes, 3u);
  EXPECT_EQ(seen[2].Status, 404u);
}

// Status lines in what came back: a request gets exactly one answer.
std::size_t StatusLines(const std::string& raw) {
  std::size_t n = 0;
  // Counts each occurrence of HTTP/1., so a second answer appended to the first shows up as 2.
  for (std::size_t at = raw.find("HTTP/1."); at != std::string::npos; at = raw.find("HTTP/1.", at + 1)) ++n;
  return n;
}

// A minimal HTTP/1.1 request with a Host header; extra header lines passed in must end in CRLF
// themselves.
std::string Get(const std::string& target, const std::string& headers = {}) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

// The statuses nginx gives the same bytes (tests/apps/serve_nginx.sh asks a real nginx).
TEST(StaticHttpServer, AnswersMalformedRequestsOnceWithTheStatusNginxGives) {
  test::TTempDir temp;
  temp.Write("a.txt", "hello");
  TStaticHttpServer server(temp.Path());
  std::mutex lock;
  std::vector<std::string> log;
  server.OnRequest([&](const RServedRequest& r) {
    std::lock_guard guard(lock);
    log.push_back(RequestLogLine(r));
  });
  // Each asks for the connection to be closed, so that the whole answer is what comes back.
  auto Closing = [](const std::string& target, const std::string& headers = {}) {
    return Get(target, "Connection: close\r\n" + headers);
  };
  struct {
    const char* Name;
    std::string Bytes;
    int Status;
    bool Early = false;  // the library answers by itself before the request line is whole
  } cases[] = {
      {"%00 in the path", Closing("/a.txt%00.jpg"), 400},
      {"a raw NUL in the path", Closing(std::string("/a.txt\0.jpg", 11)), 400},
      {"%01 in the path", Closing("/a%01.txt"), 400},
      {"a raw control byte", Closing("/a\x01.txt"), 400},
      {"an escape sequence", Closing("/a%1b[31m.txt"), 400},
      {"%0a forging a log line", Closing("/x%0aGET%20/forged%20200%201"), 400},
      {"a raw line feed in the path", Closing("/x\nGET /forged"), 400, true},
      {"a malformed escape", Closing("/a%zz.txt"), 400},
      {"a length that is no number", Closing("/a.txt", "Content-Length: abc\r\n"), 400},
      {"a negative length", Closing("/a.txt", "Content-Length: -1\r\n"), 400},
      {"a length past 64 bits", Closing("/a.txt", "Content-Length: 99999999999999999999999\r\n"), 400},
      {"two lengths", Closing("/a.txt", "Content-Length: 1\r\nContent-Length: 2\r\n") + "ab", 400},
      {"a length beside chunks",
       Closing("/a.txt", "Content-Length: 1\r\nTransfer-Encoding: chunked\r\n") + "0\r\n\r\n", 400},
      {"a target that is no path", Closing("a.txt"), 400},
      {"the absolute form", Closing("http://lecture.example:8080/a.txt"), 200},
  };
  for (const auto& c : cases) {
    // As each request asks the server to close, the reply read here is the whole answer; exactly
    // one status line must be present.
    std::string raw = RawExchange(server.Port(), c.Bytes, 2000);
    auto answer = test::ParseRawAnswer(raw);
    EXPECT_EQ(answer.Status, c.Status) << c.Name << ":\n" << raw;
    EXPECT_EQ(StatusLines(raw), 1u) << c.Name << ":\n" << raw;
    if (!c.Early)
      EXPECT_EQ(answer.Header("cache-control"), c.Status == 200 ? "no-cache" : "no-store") << c.Name;
    if (c.Status == 200) EXPECT_EQ(answer.Body, "hello") << c.Name;
  }
  std::lock_guard guard(lock);
  for (const std::string& line : log) {
    // No logged line may hold CR, LF, NUL or ESC, whatever the request held.
    EXPECT_EQ(line.find_first_of(std::string("\r\n\0\x1b", 4)), std::string::npos) << line;
    EXPECT_EQ(line.find("GET /forged"), std::string::npos) << line;
  }
  // The %0a request is logged with its target still escaped, so it stays on one line.
  EXPECT_NE(std::find(log.begin(), log.end(), "GET /x%0aGET%20/forged%20200%201 400 12"), log.end());
}

TEST(StaticHttpServer, KeepsTheConnectionForTheNextRequest) {
  test::TTempDir temp;
  temp.Write("a.txt", "first");
  temp.Write("b.txt", "second");
  TStaticHttpServer server(temp.Path());
  // Two requests sent at once on one connection, and a third after a pause in which the server
  // must not have closed it.
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(server.Port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Reads until the answers hold the expected text.
  auto exchange = [&](const std::string& request, const std::string& until) {
    ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    std::string raw;
    char buf[4096];
    pollfd p{s, POLLIN, 0};
    // Reads until the marker text arrives, the peer closes, or 10 s pass with no data.
    while (raw.find(until) == std::string::npos && ::poll(&p, 1, 10000) > 0) {
      ssize_t n = ::recv(s, buf, sizeof buf, 0);
      if (n <= 0) break;
      raw.append(buf, static_cast<std::size_t>(n));
    }
    return raw;
  };
  std::string both = exchange(Get("/a.txt") + Get("/b.txt"), "second");
  EXPECT_EQ(StatusLines(both), 2u) << both;
  EXPECT_NE(both.find("first"), std::string::npos);
  // Neither answer may announce Connection: close, which would end the connection before the third
  // request.
  EXPECT_EQ(both.find("Connection: close"), std::string::npos) << both;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Sent on the same socket after the pause; a 200 shows the server kept the connection open.
  std::string third = exchange(Get("/a.txt"), "first");
  EXPECT_EQ(test::ParseRawAnswer(third).Status, 200) << third;
  EXPECT_EQ(test::ParseRawAnswer(third).Body, "first");
  ::close(s);
}

TEST(StaticHttpServer, TellsCachesWhatEachKindOfFileAllows) {
  test::TTempDir temp;
  temp.Write("live/screen.xml", "<screen fileid=\"3\"/>");
  temp.Write("live/resource/screen/inc3.dat", "time=1#\r\nurl=resource/screen/3.jpg#\r\n");
  temp.Write("live/resource/screen/3.jpg", "jpeg");
  temp.Write("LivingBr.xml", "<living/>");
  temp.Write("lesson.mp4", Bytes(1000));
  TStaticHttpServer server(temp.Path());
  // By path: files under live/resource are immutable for a year. Other files and listings are
  // no-cache, with ETag and Last-Modified on files only. Errors and redirects are no-store without
  // validators.
  const std::string immutable = "public, max-age=31536000, immutable";
  struct {
    const char* Target;
    int Status;
    std::string CacheControl;
    bool Validators;
  } cases[] = {
      {"/live/screen.xml", 200, "no-cache", true},
      {"/live/resource/screen/inc3.dat", 200, immutable, true},
      {"/live/resource/screen/3.jpg", 200, immutable, true},
      {"/LivingBr.xml", 200, "no-cache", true},
      {"/lesson.mp4", 200, "no-cache", true},
      {"/live/", 200, "no-cache", false},
      {"/live/resource/screen/inc4.dat", 404, "no-store", false},
      {"/live", 301, "no-store", false},
  };
  for (const auto& c : cases) {
    auto a = RawHttp(server.Port(), "GET", c.Target);
    EXPECT_EQ(a.Status, c.Status) << c.Target;
    EXPECT_EQ(a.Header("cache-control"), c.CacheControl) << c.Target;
    EXPECT_EQ(!a.Header("etag").empty(), c.Validators) << c.Target;
    EXPECT_EQ(!a.Header("last-modified").empty(), c.Validators) << c.Target;
    if (!c.Validators) continue;
    // Asked again with what the cache holds: 304 without a body, the same validators.
    for (const std::string& condition :
         {"If-None-Match: " + a.Header("etag"), "If-Modified-Since: " + a.Header("last-modified")}) {
      // Each validator alone must produce a 304 that repeats the ETag and the cache rule.
      auto again = RawHttp(server.Port(), "GET", c.Target, condition + "\r\n");
      EXPECT_EQ(again.Status, 304) << c.Target << " " << condition;
      EXPECT_EQ(again.Body, "") << c.Target;
      EXPECT_EQ(again.Header("etag"), a.Header("etag")) << c.Target;
      EXPECT_EQ(again.Header("cache-control"), c.CacheControl) << c.Target;
    }
  }

  // The live index replaced whole, as the channel writes it: the old tag no longer matches.
  auto index = RawHttp(server.Port(), "GET", "/live/screen.xml");
  temp.Write("live/screen.new", "<screen fileid=\"4\"/>");
  // rename replaces the directory entry whole, so the old ETag must stop matching and the new body
  // come back with 200.
  fs::rename(temp.Path() / "live/screen.new", temp.Path() / "live/screen.xml");
  auto changed =
      RawHttp(server.Port(), "GET", "/live/screen.xml", "If-None-Match: " + index.Header("etag") + "\r\n");
  EXPECT_EQ(changed.Status, 200);
  EXPECT_EQ(changed.Body, "<screen fileid=\"4\"/>");
  EXPECT_NE(changed.Header("etag"), index.Header("etag"));

  // Ranges go on, under If-Range too.
  auto video = RawHttp(server.Port(), "GET", "/lesson.mp4");
  // A matching If-Range tag keeps the range: 206 with bytes 10 to 19.
  auto part = RawHttp(server.Port(), "GET", "/lesson.mp4",
                      "Range: bytes=10-19\r\nIf-Range: " + video.Header("etag") + "\r\n");
  EXPECT_EQ(part.Status, 206);
  EXPECT_EQ(part.Body, Bytes(1000).substr(10, 10));
  EXPECT_EQ(part.Header("cache-control"), "no-cache");
  // A tag that does not match makes the server drop the range and send all 1000 bytes with 200.
  auto whole = RawHttp(server.Port(), "GET", "/lesson.mp4", "Range: bytes=10-19\r\nIf-Range: \"old\"\r\n");
  EXPECT_EQ(whole.Status, 200);
  EXPECT_EQ(whole.Body.size(), 1000u);
}

// A loopback socket from its own source address (all of 127/8 is this machine), so that every
// client counts as a client of its own. Non-blocking; -1 when it cannot be made.
int ConnectFrom(std::uint32_t source, std::uint16_t port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) return -1;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(source);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding to a distinct 127.x.y.z address before connect gives the socket its own source;
  // EINPROGRESS is the normal answer of a non-blocking connect.
  if (::bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
    ::close(s);
    return -1;
  }
  return s;
}

// Enough descriptors for a few hundred connections at both ends.
void RaiseDescriptorLimit() {
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  // Raises only the soft limit, to at most 8192 and never past the hard limit. Results are not
  // checked; the test below skips if the server reports too few connections.
  if (files.rlim_cur < 8192 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = std::min<rlim_t>(8192, files.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
}

// What the server promises under load: whatever 300 clients trickling their heads a byte every
// 3 s and 256 idle connections do, each normal request is answered within a second.
TEST(StaticHttpServer, AnswersNormalRequestsWhileSlowAndIdleClientsHoldConnections) {
#if defined(__SANITIZE_THREAD__)
  // Under the thread sanitizer every one of the 556 connection threads runs many times slower, so
  // the one-second answer this test holds the server to says nothing about the server; its threads
  // are checked for races by the other tests of this file.
  GTEST_SKIP() << "a bound on answer time, not measurable under the thread sanitizer";
#endif
#if defined(__SANITIZE_ADDRESS__)
  // Under the address sanitizer each of the 556 connection threads carries its own shadow and
  // fake stacks: beside the sanitizer stage's other tests, the server once held none of them
  // within 30 s, which says how the sanitizer copes with 556 threads, not what the server does.
  // The normal build holds the server to the bound.
  GTEST_SKIP() << "a bound on answer time for 556 threads, not measurable under the address sanitizer";
#endif
  RaiseDescriptorLimit();
  test::TTempDir temp;
  temp.Write("a.txt", "hello");
  TStaticHttpServer server(temp.Path());
  if (server.ConnectionLimit() < 600u)
    GTEST_SKIP() << "the process may open too few files for 600 connections (RLIMIT_NOFILE)";
  std::vector<int> slow, idle;
  // Each slow client gets its own source address, while the idle ones share one address per 32
  // connections, eight addresses in all.
  for (std::uint32_t i = 0; i < 300; ++i) slow.push_back(ConnectFrom(0x7f010001 + i, server.Port()));
  for (std::uint32_t i = 0; i < 256; ++i) idle.push_back(ConnectFrom(0x7f020001 + i / 32, server.Port()));
  for (int s : slow) ASSERT_GE(s, 0);
  for (int s : idle) ASSERT_GE(s, 0);
  const auto held = Clock::now() + std::chrono::seconds(30);
  // Waits up to 30 s for the server to report all 556 accepted; the non-blocking connects may
  // still be finishing.
  while (server.OpenConnections() < 556 && Clock::now() < held)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GE(server.OpenConnections(), 556u);

  // One thread trickles the slow heads, a byte to each every 3 s, while the normal requests run.
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    const std::string head = "GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // Sends the next byte of the head to every slow socket, then waits 3 s in 100 ms steps so that
    // done is noticed quickly.
    for (std::size_t at = 0; !done && at < head.size(); ++at) {
      for (int s : slow) ::send(s, &head[at], 1, MSG_NOSIGNAL);
      for (int i = 0; i < 30 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  // Ten normal requests from fresh loopback connections, 300 ms apart, each held to under a
  // second.
  for (int i = 0; i < 10; ++i) {
    const auto start = Clock::now();
    auto a = RawHttp(server.Port(), "GET", "/a.txt");
    const auto took = Clock::now() - start;
    EXPECT_EQ(a.Status, 200) << "request " << i;
    EXPECT_LT(took, std::chrono::seconds(1))
        << "request " << i << " took " << std::chrono::duration<double>(took).count() << " s";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // Stops the trickle before the sockets it writes to are closed.
  done = true;
  trickle.join();
  for (int s : slow) ::close(s);
  for (int s : idle) ::close(s);
}

// Whether the server has closed s: the end of the stream (or a reset) within a generous bound.
bool ClosedWithin(int s, std::chrono::seconds bound) {
  const auto end = Clock::now() + bound;
  char buf[4096];
  while (Clock::now() < end) {
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      ssize_t n = ::recv(s, buf, sizeof buf, 0);
      // A read of zero is the orderly end, and any error but EAGAIN, such as a reset, also counts.
      // Any data read is discarded.
      if (n == 0 || (n < 0 && errno != EAGAIN)) return true;
    }
  }
  return false;
}

TEST(StaticHttpServer, CutsOffHeadsThatComeTooSlowlyAndBoundsEachClient) {
  test::TTempDir temp;
  temp.Write("a.txt", "hello");
  RServerLimits limits;
  // A 1 s budget for a whole request head, and at most four connections per source address.
  limits.HeadTimeout = std::chrono::milliseconds(1000);
  limits.PerClient = 4;
  TStaticHttpServer server(temp.Path(), "127.0.0.1", 0, limits);

  // A head trickled a byte every 200 ms keeps the connection busy, but not for ever.
  int trickler = ConnectFrom(0x7f030001, server.Port());
  int idle = ConnectFrom(0x7f030002, server.Port());
  ASSERT_GE(trickler, 0);
  ASSERT_GE(idle, 0);
  std::atomic<bool> closed{false};
  std::thread trickle([&] {
    const std::string head = Get("/a.txt");
    for (std::size_t at = 0; !closed && at < head.size(); ++at) {
      ::send(trickler, &head[at], 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  // At 200 ms a byte, the 40-byte head would need 8 s, far past the 1 s budget, so the server must
  // cut the connection.
  closed = ClosedWithin(trickler, std::chrono::seconds(5));
  EXPECT_TRUE(closed) << "the trickled head was never cut off";
  // The idle connection sends nothing and must be closed under the same head budget.
  EXPECT_TRUE(ClosedWithin(idle, std::chrono::seconds(5))) << "the idle connection was never closed";
  closed = true;
  trickle.join();
  ::close(trickler);
  ::close(idle);

  // A fifth connection from one address is closed at once; the first four are served.
  std::vector<int> same;
  for (int i = 0; i < 5; ++i) same.push_back(ConnectFrom(0x7f030003, server.Port()));
  // The fifth connection from one address exceeds PerClient and is closed, while the first still
  // gets a 200.
  EXPECT_TRUE(ClosedWithin(same[4], std::chrono::seconds(5)));
  const std::string request = Get("/a.txt");
  ::send(same[0], request.data(), request.size(), MSG_NOSIGNAL);
  pollfd p{same[0], POLLIN, 0};
  ASSERT_GT(::poll(&p, 1, 10000), 0);
  char buf[256];
  ssize_t n = ::recv(same[0], buf, sizeof buf, 0);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0).rfind("HTTP/1.1 200", 0), 0u);
  for (int s : same) ::close(s);
  // And a fresh client is served as before.
  EXPECT_EQ(RawHttp(server.Port(), "GET", "/a.txt").Body, "hello");
}

TEST(StaticHttpServer, EndsTheAnswerAtOnceWhenItsFileShrinks) {
  test::TTempDir temp;
  const fs::path file = temp.Path() / "big.mp4";
  {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 256 << 20), 0);  // sparse: costs no disk
    ::close(fd);
  }
  TStaticHttpServer server(temp.Path());
  int s = ConnectFrom(INADDR_LOOPBACK, server.Port());
  ASSERT_GE(s, 0);
  // The socket is non-blocking, so the test waits until the connect has finished before sending.
  pollfd w{s, POLLOUT, 0};
  ASSERT_GT(::poll(&w, 1, 10000), 0);
  const std::string request = Get("/big.mp4");
  ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
  // Read the first MiB, then cut the file to 2 MiB under the server's feet.
  std::size_t got = 0;
  char buf[65536];
  // Reads one MiB of the 256 MiB answer, so the transfer is under way before the file shrinks.
  while (got < (1u << 20)) {
    pollfd p{s, POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 10000), 0);
    ssize_t n = ::recv(s, buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    got += static_cast<std::size_t>(n);
  }
  // Shrinks the file to 2 MiB mid-answer; the server must close the connection within a second.
  ASSERT_EQ(::truncate(file.c_str(), 2 << 20), 0);
  const auto cut = Clock::now();
  bool ended = false;
  while (!ended && Clock::now() - cut < std::chrono::seconds(5)) {
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    ssize_t n = ::recv(s, buf, sizeof buf, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
    // A zero read or a hard error means the server ended the answer; data still arriving is
    // counted.
    if (n == 0 || (n < 0 && errno != EAGAIN)) ended = true;
  }
  const auto took = Clock::now() - cut;
  ::close(s);
  EXPECT_TRUE(ended) << "the answer went on after the file shrank";
  EXPECT_LT(took, std::chrono::seconds(1)) << std::chrono::duration<double>(took).count() << " s";
  // Fewer than the announced 256 MiB arrived, so the answer really was cut short.
  EXPECT_LT(got, std::size_t{256} << 20);
}

}  // namespace
}  // namespace lecture
