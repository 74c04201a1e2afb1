/*
 * Exercises the platform HTTP client against a local test server: how EncodeUrl percent-encodes,
 * how HttpGet succeeds and follows redirects, and how failures surface as EHttpError. An
 * EHttpError carries either the HTTP status, or zero plus a reason text. The two small builders
 * below each change a single field of RHttpOptions, so each case states only the limit it tests.
 * The server records the request target it receives. That lets a test compare the encoded form on
 * the wire with the decoded path the server resolved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/platform/HttpClient.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"

namespace lecture {
namespace {

using test::RHttpAnswer;
using test::TTestHttpServer;

// Options with only the body-size ceiling changed. The failure cases show HttpGet refuses a body
// over it, whether the size is announced or only found while reading chunks.
RHttpOptions Ceiling(std::size_t bytes) {
  RHttpOptions o;
  o.MaxBodyBytes = bytes;
  return o;
}

RHttpOptions Timeout(long ms) {
  RHttpOptions o;
  o.TotalTimeoutMs = ms;
  return o;
}

TEST(EncodeUrl, EncodesPathDocumentAndQueryButKeepsReservedCharacters) {
  struct RCase {
    std::string In, Out;
  };
  // Spaces and non-ASCII text become %XX of their UTF-8 bytes. Reserved characters such as ; = & +
  // # @ and : stay. An existing %20 is kept, while a lone % becomes %25. The empty string maps to
  // itself.
  std::vector<RCase> cases = {
      {"http://h/a b/c d.xml", "http://h/a%20b/c%20d.xml"},
      {"http://h:8080/课件/x.kcw?name=张 三&id=7",
       "http://h:8080/%E8%AF%BE%E4%BB%B6/x.kcw?name=%E5%BC%A0%20%E4%B8%89&id=7"},
      {"http://h/p;q=1/x.kcw?a=b&c=d+e#frag", "http://h/p;q=1/x.kcw?a=b&c=d+e#frag"},
      {"http://h/already%20done/100%", "http://h/already%20done/100%25"},
      {"http://h/\"<>{}|\\^`", "http://h/%22%3C%3E%7B%7D%7C%5C%5E%60"},
      {"http://user@h", "http://user@h"},
      {"http://h?x=a b", "http://h?x=a%20b"},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(EncodeUrl(c.In), c.Out) << c.In;
}

TEST(HttpGet, ReadsFilesAndSendsTheEncodedAddress) {
  test::TTempDir dir;
  dir.Write("c 1/课件.xml", "<courseware/>");
  TTestHttpServer server(dir.Path());
  EXPECT_EQ(HttpGet(server.Url("/c 1/课件.xml?x=a b")), "<courseware/>");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Target is the raw request-target as sent, Path the server's decoded view; both must name the
  // same file.
  EXPECT_EQ(requests[0].Target, "/c%201/%E8%AF%BE%E4%BB%B6.xml?x=a%20b");
  EXPECT_EQ(requests[0].Path, "/c 1/课件.xml");
}

TEST(HttpGet, FollowsRedirects) {
  TTestHttpServer server;
  server.SetAnswer("/old", RHttpAnswer(302).WithLocation("/new"));
  server.SetBody("/new", "moved");
  EXPECT_EQ(HttpGet(server.Url("/old")), "moved");
}

TEST(HttpGet, FailuresCarryStatusOrReason) {
  struct RCase {
    const char* Name;
    RHttpAnswer Answer;
    RHttpOptions Options;
    int Status;
    std::string Says;
  };
  std::string big(100000, 'x');
  // Status is the HTTP code when the server answered, and 0 when the transfer itself failed; then
  // the message must name the reason. For a body cut short, the message names the method and URL.
  std::vector<RCase> cases = {
      {"not found", RHttpAnswer(404, "no"), RHttpOptions(), 404, "404"},
      {"server error", RHttpAnswer(500, "boom"), RHttpOptions(), 500, "500"},
      {"cut short", RHttpAnswer(200, big).WithCutAt(1000), RHttpOptions(), 0, "GET http://127.0.0.1"},
      {"slower than the total time-out", RHttpAnswer(200, "late").WithDelay(5000), Timeout(200), 0,
       "timed out"},
      {"known size over the ceiling", RHttpAnswer(200, big), Ceiling(4096), 0, "larger than 4096"},
      {"unknown size over the ceiling", RHttpAnswer(200, big).WithChunks(), Ceiling(4096), 0,
       "larger than 4096"},
  };
  // One server serves every case; each iteration replaces the answer at /x before asking.
  TTestHttpServer server;
  for (auto& c : cases) {
    server.SetAnswer("/x", c.Answer);
    try {
      HttpGet(server.Url("/x"), c.Options);
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const EHttpError& e) {
      EXPECT_EQ(e.Status(), c.Status) << c.Name;
      EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << c.Name << ": " << e.what();
    }
  }
}

TEST(HttpGet, BodiesUpToTheCeilingArriveWhole) {
  TTestHttpServer server;
  std::string body(4096, 'y');
  server.SetAnswer("/x", RHttpAnswer(200, body).WithChunks());
  EXPECT_EQ(HttpGet(server.Url("/x"), Ceiling(4096)), body);
}

TEST(HttpGet, RefusesOtherSchemesAndUnreachableServers) {
  // The port of a server destroyed at the end of the block below, so nothing is expected to listen
  // there when the loop connects.
  std::uint16_t closedPort;
  {
    TTestHttpServer gone;
    closedPort = gone.Port();
  }
  for (const std::string& url : std::vector<std::string>{
           "file:///etc/passwd", "http://127.0.0.1:" + std::to_string(closedPort) + "/x"}) {
    EXPECT_THROW(HttpGet(url), EHttpError) << url;
  }
}

}  // namespace
}  // namespace lecture
