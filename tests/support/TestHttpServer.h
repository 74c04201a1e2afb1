#pragma once
// A real HTTP server on 127.0.0.1 for tests, on a port the system picks. It serves the files of a
// folder and scripted answers (status, body, delay, a body cut short, a redirect), and it records
// every request. It may be reconfigured from the test thread while it serves.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace lecture::test {

struct RHttpAnswer {
  RHttpAnswer(int status = 200, std::string body = {}) : Status(status), Body(std::move(body)) {}
  RHttpAnswer&& WithLocation(std::string l) && {
    Location = std::move(l);
    return std::move(*this);
  }
  RHttpAnswer&& WithDelay(unsigned ms) && {
    DelayMs = ms;
    return std::move(*this);
  }
  RHttpAnswer&& WithCutAt(std::size_t n) && {
    CutAt = n;
    return std::move(*this);
  }
  RHttpAnswer&& WithChunks() && {
    Chunked = true;
    return std::move(*this);
  }

  int Status = 200;
  std::string Body;
  std::string ContentType = "application/octet-stream";
  std::string Location;              // sent as a Location header when not empty (redirects)
  unsigned DelayMs = 0;              // wait before answering (interrupted when the server stops)
  std::optional<std::size_t> CutAt;  // announce the whole body but close after this many bytes
  bool Chunked = false;              // send without a length, as a body of unknown size
};

struct RHttpRequest {
  std::string Target;  // the request target exactly as sent: encoded path and query
  std::string Path;    // the path as the server decoded it
};

class TTestHttpServer {
 public:
  // Files are served from root when it is not empty.
  explicit TTestHttpServer(std::filesystem::path root = {});
  ~TTestHttpServer();
  TTestHttpServer(const TTestHttpServer&) = delete;
  TTestHttpServer& operator=(const TTestHttpServer&) = delete;

  std::uint16_t Port() const { return FPort; }
  // "http://127.0.0.1:PORT" followed by path (which should begin with "/").
  std::string Url(const std::string& path = "/") const;

  void SetRoot(std::filesystem::path root);
  // The answer for one decoded path; it takes precedence over files.
  void SetAnswer(const std::string& path, RHttpAnswer answer);
  void SetBody(const std::string& path, std::string body) {
    SetAnswer(path, RHttpAnswer{200, std::move(body)});
  }
  void RemoveAnswer(const std::string& path);
  // Decides every answer itself when set (before scripted answers and files); nullopt passes on.
  void SetHandler(std::function<std::optional<RHttpAnswer>(const RHttpRequest&)> handler);

  std::vector<RHttpRequest> Requests() const;
  std::size_t RequestCount(const std::string& path) const;

 private:
  friend struct RServerCallbacks;
  RHttpAnswer Answer(const RHttpRequest& request);

  mutable std::mutex FLock;
  std::condition_variable FStopping;
  bool FStop = false;
  std::filesystem::path FRoot;
  std::map<std::string, RHttpAnswer> FAnswers;
  std::function<std::optional<RHttpAnswer>(const RHttpRequest&)> FHandler;
  std::vector<RHttpRequest> FRequests;
  MHD_Daemon* FDaemon = nullptr;
  std::uint16_t FPort = 0;
};

}  // namespace lecture::test
