/*
 * Runs a libmicrohttpd daemon on a loopback port the system picks. Each request passes through
 * three callbacks: LogUri keeps the undecoded target, Dispatch gets a reply from Answer and sends
 * it, and Completed frees whatever LogUri kept. Answer records the request, then tries the
 * handler, the scripted answers by decoded path and the served folder, ending with 404. FLock
 * guards the state shared by the test thread and the connection threads. FStop and FStopping let
 * the destructor end delayed answers early.
 */
#include "tests/support/TestHttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "common/platform/StaticHttpServer.h"

namespace lecture::test {

namespace {

// The request target before decoding, kept per connection until the request is answered.
struct RState {
  std::string Target;
};

struct RCutBody {
  std::string Body;
  std::size_t CutAt;
};

// Feeds a cut or chunked body from pos up to CutAt. For example, with a 10-byte body and CutAt 4,
// the first call copies 4 bytes. The call at pos 4 then returns END_WITH_ERROR.
ssize_t ReadCut(void* cls, uint64_t pos, char* buf, size_t max) {
  auto* cut = static_cast<RCutBody*>(cls);
  if (pos >= cut->CutAt) {
    // A whole body of unknown size ends normally; a cut one drops the connection.
    return cut->CutAt == cut->Body.size() ? MHD_CONTENT_READER_END_OF_STREAM
                                          : MHD_CONTENT_READER_END_WITH_ERROR;
  }
  std::size_t n = std::min<std::size_t>(max, cut->CutAt - pos);
  std::memcpy(buf, cut->Body.data() + pos, n);
  return static_cast<ssize_t>(n);
}

void FreeCut(void* cls) {
  delete static_cast<RCutBody*>(cls);
}

// A file of the served folder, kept inside it by the same rules as the program's server.
bool ReadServedFile(const std::filesystem::path& root, const std::string& path, std::string& out) {
  // An entry whose kind is not File gives false, so the request falls through to 404.
  lecture::TServedEntry entry = lecture::OpenServed(root, path);
  if (entry.Kind() != lecture::TServedKind::File) return false;
  // The file is read to its reported size. Ending early, or an error other than EINTR, counts as
  // failure.
  out.resize(entry.Size());
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::read(entry.Fd(), out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

struct RServerCallbacks {
  static MHD_Result Dispatch(void* cls, MHD_Connection* connection, const char* url, const char* method,
                             const char* version, const char* upload, std::size_t* uploadSize, void** state);
  static void* LogUri(void* cls, const char* uri, MHD_Connection* connection);
  static void Completed(void* cls, MHD_Connection* connection, void** state, MHD_RequestTerminationCode code);
};

TTestHttpServer::TTestHttpServer(std::filesystem::path root) : FRoot(std::move(root)) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = 0;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // One thread per connection, so that a delayed answer does not hold up the others.
  FDaemon = MHD_start_daemon(MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD, 0, nullptr,
                             nullptr, &RServerCallbacks::Dispatch, this, MHD_OPTION_SOCK_ADDR, &addr,
                             MHD_OPTION_URI_LOG_CALLBACK, &RServerCallbacks::LogUri, this,
                             MHD_OPTION_NOTIFY_COMPLETED, &RServerCallbacks::Completed, this, MHD_OPTION_END);
  if (!FDaemon) throw std::runtime_error("cannot start the test HTTP server");
  const MHD_DaemonInfo* info = MHD_get_daemon_info(FDaemon, MHD_DAEMON_INFO_BIND_PORT);
  FPort = info ? info->port : 0;
}

// FStop is set under the lock before the notify, so a Dispatch waiting out a delay sees it and
// answers before the daemon is stopped.
TTestHttpServer::~TTestHttpServer() {
  {
    std::lock_guard lock(FLock);
    FStop = true;
  }
  FStopping.notify_all();
  MHD_stop_daemon(FDaemon);
}

std::string TTestHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(FPort) + path;
}

void TTestHttpServer::SetRoot(std::filesystem::path root) {
  std::lock_guard lock(FLock);
  FRoot = std::move(root);
}

void TTestHttpServer::SetAnswer(const std::string& path, RHttpAnswer answer) {
  std::lock_guard lock(FLock);
  FAnswers[path] = std::move(answer);
}

void TTestHttpServer::RemoveAnswer(const std::string& path) {
  std::lock_guard lock(FLock);
  FAnswers.erase(path);
}

void TTestHttpServer::SetHandler(std::function<std::optional<RHttpAnswer>(const RHttpRequest&)> handler) {
  std::lock_guard lock(FLock);
  FHandler = std::move(handler);
}

std::vector<RHttpRequest> TTestHttpServer::Requests() const {
  std::lock_guard lock(FLock);
  return FRequests;
}

std::size_t TTestHttpServer::RequestCount(const std::string& path) const {
  std::lock_guard lock(FLock);
  std::size_t n = 0;
  for (auto& r : FRequests) n += r.Path == path;
  return n;
}

void* RServerCallbacks::LogUri(void*, const char* uri, MHD_Connection*) {
  // The URI before decoding; it reaches Dispatch through the per-request state pointer.
  return new RState{uri ? uri : ""};
}

void RServerCallbacks::Completed(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
  delete static_cast<RState*>(*state);
  *state = nullptr;
}

RHttpAnswer TTestHttpServer::Answer(const RHttpRequest& request) {
  std::function<std::optional<RHttpAnswer>(const RHttpRequest&)> handler;
  {
    std::lock_guard lock(FLock);
    FRequests.push_back(request);
    handler = FHandler;
  }
  // Outside the lock: a handler may reconfigure the server.
  if (handler) {
    if (auto answer = handler(request)) return *answer;
  }
  // The lock is taken again because the handler may have changed FAnswers or FRoot.
  std::lock_guard lock(FLock);
  auto it = FAnswers.find(request.Path);
  if (it != FAnswers.end()) return it->second;
  if (!FRoot.empty()) {
    RHttpAnswer file;
    file.ContentType = lecture::ContentTypeOf(request.Path);
    if (ReadServedFile(FRoot, request.Path, file.Body)) return file;
  }
  return RHttpAnswer(404, "not found");
}

MHD_Result RServerCallbacks::Dispatch(void* cls, MHD_Connection* connection, const char* url, const char*,
                                      const char*, const char*, std::size_t*, void** state) {
  auto* self = static_cast<TTestHttpServer*>(cls);
  // Dispatch takes ownership of LogUri's state, and clearing *state stops Completed from freeing
  // it a second time. Without a kept state, the decoded url serves as the target.
  std::unique_ptr<RState> kept(static_cast<RState*>(*state));
  *state = nullptr;
  RHttpAnswer answer = self->Answer(RHttpRequest{kept ? kept->Target : url, url});
  if (answer.DelayMs > 0) {
    std::unique_lock lock(self->FLock);
    self->FStopping.wait_for(lock, std::chrono::milliseconds(answer.DelayMs), [self] { return self->FStop; });
  }
  MHD_Response* response;
  // A callback is needed only when the body must end early or have no announced length. A CutAt at
  // or past the body size sends the whole body from a buffer.
  if ((answer.CutAt && *answer.CutAt < answer.Body.size()) || answer.Chunked) {
    // Example: a 10-byte body with CutAt 4 announces 10 and sends 4 bytes. Chunked without CutAt
    // sends all 10 with no length and ends normally.
    std::uint64_t size = answer.Chunked ? MHD_SIZE_UNKNOWN : answer.Body.size();
    std::size_t cutAt = answer.CutAt ? std::min(*answer.CutAt, answer.Body.size()) : answer.Body.size();
    auto* cut = new RCutBody{std::move(answer.Body), cutAt};
    response = MHD_create_response_from_callback(size, 4096, &ReadCut, cut, &FreeCut);
  } else {
    // MUST_COPY is needed because answer is a local that goes away before the body is sent.
    response = MHD_create_response_from_buffer(answer.Body.size(), answer.Body.data(), MHD_RESPMEM_MUST_COPY);
  }
  MHD_add_response_header(response, "Content-Type", answer.ContentType.c_str());
  if (!answer.Location.empty()) MHD_add_response_header(response, "Location", answer.Location.c_str());
  MHD_Result rc = MHD_queue_response(connection, static_cast<unsigned>(answer.Status), response);
  MHD_destroy_response(response);
  return rc;
}

}  // namespace lecture::test
