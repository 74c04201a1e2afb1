#pragma once
// Serves the files of one folder over HTTP: coursewares, media, pictures and the live documents of
// a broadcast. Nothing outside the folder is ever served: a ".." step in the path (encoded or not)
// and a symbolic link leading out are refused. Files go out with their content type, an ETag and a
// Last-Modified date, conditional requests get 304, and Range requests are answered so that a
// media engine can seek in a served video. Cache-Control follows HttpCaching.h.
//
// It is meant to face a classroom's network as it is: slow and idle clients are cut off, the
// connections of one client address and of all together are bounded, and a request that is not
// well formed gets one 400 answer.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/platform/HttpCaching.h"

struct MHD_Daemon;

namespace lecture {

class EHttpServer : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class THeadDeadlines;

// What a request path names inside the served folder.
enum class TServedKind { File, Folder, Missing, Refused };

// An open file or folder of the served folder; the descriptor is closed with the object.
class TServedEntry {
 public:
  TServedEntry(TServedKind kind = TServedKind::Missing, int fd = -1, const RFileStamp& stamp = {})
      : FKind(kind), FFd(fd), FStamp(stamp) {}
  ~TServedEntry();
  TServedEntry(TServedEntry&& other) noexcept;
  TServedEntry& operator=(TServedEntry&& other) noexcept;
  TServedEntry(const TServedEntry&) = delete;
  TServedEntry& operator=(const TServedEntry&) = delete;

  TServedKind Kind() const { return FKind; }
  int Fd() const { return FFd; }
  std::uint64_t Size() const { return FStamp.Size; }
  // Size, inode and modification time, as the file was when it was opened.
  const RFileStamp& Stamp() const { return FStamp; }
  // Hands the descriptor over to the caller.
  int Release();

 private:
  TServedKind FKind;
  int FFd;
  RFileStamp FStamp;
};

// Opens what the decoded request path names below the folder open as rootFd. A ".." step, a path
// that is not absolute, and a symbolic link leading out of the folder are Refused; what is neither
// a regular file nor a folder (a FIFO, a device) is Missing, and opening it never blocks.
TServedEntry OpenServed(int rootFd, const std::string& decodedPath);
// How the folder is kept to: by the kernel while it resolves the path (openat2 beneath the
// folder), or, where the kernel has no openat2, by looking after the open where the opened object
// really is. The overload above takes the first and falls back to the second.
enum class TBeneathCheck { Kernel, AfterOpen };
TServedEntry OpenServed(int rootFd, const std::string& decodedPath, TBeneathCheck how);
// The same for a folder given by name (the test server's way in).
TServedEntry OpenServed(const std::filesystem::path& root, const std::string& decodedPath);

// The Content-Type for a file name, by its extension; unknown ones are application/octet-stream.
std::string ContentTypeOf(const std::string& name);

// One byte range of a body of size bytes: First..Last, both included.
struct RByteRange {
  std::uint64_t First = 0;
  std::uint64_t Last = 0;
};
enum class TRangeAnswer { Whole, Partial, Unsatisfiable };
// Reads a Range header for a body of size bytes. A header that is absent, malformed, not in bytes
// or asks for several ranges gets the whole body; a single range starting past the end is
// Unsatisfiable.
TRangeAnswer ParseRange(const char* header, std::uint64_t size, RByteRange& range);

struct RServedRequest {
  std::string Method;  // "-" when the request was refused before its method was known to us
  std::string Path;    // decoded; the target as sent when it could not be decoded
  unsigned Status = 0;
  std::uint64_t Bytes = 0;  // body bytes answered (the range's length for a partial answer)
};

// "METHOD PATH STATUS BYTES" with method and path escaped by EscapeForLog: one line, four fields,
// whatever the client sent.
std::string RequestLogLine(const RServedRequest& request);

// What one client, and all of them together, may take of the server.
struct RServerLimits {
  // The request head must be in within this time from the connection's start, or on a kept-alive
  // connection from the end of the answer before; a client that trickles its head byte by byte is
  // cut off all the same.
  std::chrono::milliseconds HeadTimeout{10000};
  // A connection without any traffic for this long is closed: a client that stops reading its
  // answer, or stops sending a request body. A paused player stops reading its video, so this is
  // not short; its engine asks again from where it was when it plays on.
  unsigned IdleSeconds = 60;
  // Connections from one client address; more are closed at once. Students behind one NAT
  // share an address, so this is not as small as a browser's six.
  unsigned PerClient = 64;
  // Connections in all; lowered to what the process's file descriptor limit allows (three per
  // connection: the socket, the watch's duplicate and the file being sent).
  unsigned Connections = 1024;
};

class TStaticHttpServer {
 public:
  // Serves root on bind:port (an IPv4 or IPv6 address; port 0 lets the system pick one). Throws
  // EHttpServer saying why when the folder cannot be opened or the address cannot be listened on.
  TStaticHttpServer(const std::filesystem::path& root, const std::string& bind = "127.0.0.1",
                    std::uint16_t port = 0, const RServerLimits& limits = {});
  ~TStaticHttpServer();
  TStaticHttpServer(const TStaticHttpServer&) = delete;
  TStaticHttpServer& operator=(const TStaticHttpServer&) = delete;

  std::uint16_t Port() const { return FPort; }
  // "http://ADDRESS:PORT/" (an IPv6 address in brackets).
  std::string Url() const;
  // Called on a server thread once per answered request (for a request log); set before requests
  // arrive.
  void OnRequest(std::function<void(const RServedRequest&)> handler) { FOnRequest = std::move(handler); }
  // The connection limit in force (RServerLimits::Connections, or less for want of descriptors).
  unsigned ConnectionLimit() const { return FConnectionLimit; }
  // Connections open at the moment.
  unsigned OpenConnections() const;

 private:
  friend struct RStaticServerCallbacks;
  void Report(const RServedRequest& request) const;

  int FRootFd = -1;
  unsigned FConnectionLimit = 0;
  std::unique_ptr<THeadDeadlines> FHeads;
  std::string FBind;
  std::uint16_t FPort = 0;
  MHD_Daemon* FDaemon = nullptr;
  std::function<void(const RServedRequest&)> FOnRequest;
};

}  // namespace lecture
