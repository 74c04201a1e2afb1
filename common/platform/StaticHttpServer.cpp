#include "common/platform/StaticHttpServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "common/platform/HeadDeadlines.h"
#include "common/platform/RequestTarget.h"

namespace lecture {

TServedEntry::~TServedEntry() {
  if (FFd >= 0) ::close(FFd);
}

TServedEntry::TServedEntry(TServedEntry&& other) noexcept
    : FKind(other.FKind), FFd(other.FFd), FStamp(other.FStamp) {
  other.FFd = -1;
}

TServedEntry& TServedEntry::operator=(TServedEntry&& other) noexcept {
  if (this != &other) {
    if (FFd >= 0) ::close(FFd);
    FKind = other.FKind;
    FFd = other.FFd;
    FStamp = other.FStamp;
    other.FFd = -1;
  }
  return *this;
}

int TServedEntry::Release() {
  int fd = FFd;
  FFd = -1;
  return fd;
}

namespace {

// The path below the served folder, or false for a path that is not absolute or steps up.
bool RelativeServedPath(const std::string& decoded, std::string& relative) {
  if (decoded.empty() || decoded[0] != '/') return false;
  relative.clear();
  std::size_t start = 1;
  while (start <= decoded.size()) {
    std::size_t end = decoded.find('/', start);
    if (end == std::string::npos) end = decoded.size();
    std::string_view step(decoded.data() + start, end - start);
    if (step == "..") return false;
    if (!step.empty() && step != ".") {
      if (!relative.empty()) relative += '/';
      relative += step;
    }
    start = end + 1;
  }
  if (relative.empty()) relative = ".";
  return true;
}

// The kernel resolves the path and refuses (EXDEV) any step, symbolic links included, that leaves
// the folder. O_NONBLOCK keeps a FIFO from holding the server thread.
int OpenBeneathByKernel(int rootFd, const std::string& relative) {
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how));
}

std::string RealPathOfFd(int fd) {
  char link[64], target[PATH_MAX + 1];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = ::readlink(link, target, PATH_MAX);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// Where openat2 is not available: open, then look where the opened object really is.
int OpenBeneathByCheck(int rootFd, const std::string& relative) {
  int fd = ::openat(rootFd, relative.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  std::string root = RealPathOfFd(rootFd), real = RealPathOfFd(fd);
  std::string prefix = root == "/" ? root : root + "/";
  if (root.empty() || (real != root && real.compare(0, prefix.size(), prefix) != 0)) {
    ::close(fd);
    errno = EXDEV;
    return -1;
  }
  return fd;
}

std::atomic<bool> GKernelBeneath{true};  // until the kernel says it has no openat2

}  // namespace

TServedEntry OpenServed(int rootFd, const std::string& decodedPath, TBeneathCheck how) {
  std::string relative;
  if (decodedPath.find('\0') != std::string::npos || !RelativeServedPath(decodedPath, relative))
    return TServedEntry(TServedKind::Refused);
  int fd = how == TBeneathCheck::Kernel ? OpenBeneathByKernel(rootFd, relative)
                                        : OpenBeneathByCheck(rootFd, relative);
  if (fd < 0) return TServedEntry(errno == EXDEV ? TServedKind::Refused : TServedKind::Missing);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return TServedEntry(TServedKind::Missing);
  }
  if (S_ISDIR(st.st_mode)) return TServedEntry(TServedKind::Folder, fd);
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return TServedEntry(TServedKind::Missing);
  }
  // Regular files never block; reads go on in the normal way.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  RFileStamp stamp;
  stamp.Size = static_cast<std::uint64_t>(st.st_size);
  stamp.Inode = static_cast<std::uint64_t>(st.st_ino);
  stamp.ModifiedSeconds = st.st_mtim.tv_sec;
  stamp.ModifiedNanos = st.st_mtim.tv_nsec;
  return TServedEntry(TServedKind::File, fd, stamp);
}

TServedEntry OpenServed(int rootFd, const std::string& decodedPath) {
  if (GKernelBeneath) {
    TServedEntry entry = OpenServed(rootFd, decodedPath, TBeneathCheck::Kernel);
    if (entry.Kind() != TServedKind::Missing || (errno != ENOSYS && errno != EPERM)) return entry;
    GKernelBeneath = false;
  }
  return OpenServed(rootFd, decodedPath, TBeneathCheck::AfterOpen);
}

TServedEntry OpenServed(const std::filesystem::path& root, const std::string& decodedPath) {
  int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return TServedEntry(TServedKind::Missing);
  TServedEntry entry = OpenServed(rootFd, decodedPath);
  ::close(rootFd);
  return entry;
}

std::string ContentTypeOf(const std::string& name) {
  static const std::map<std::string, std::string> types = {
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"xml", "text/xml"},
      {"txt", "text/plain; charset=utf-8"},
      {"dat", "text/plain"},
      {"css", "text/css"},
      {"js", "text/javascript"},
      {"json", "application/json"},
      {"srt", "application/x-subrip"},
      {"vtt", "text/vtt"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"png", "image/png"},
      {"gif", "image/gif"},
      {"bmp", "image/bmp"},
      {"svg", "image/svg+xml"},
      {"ico", "image/x-icon"},
      {"webp", "image/webp"},
      {"mp4", "video/mp4"},
      {"m4v", "video/mp4"},
      {"mkv", "video/x-matroska"},
      {"webm", "video/webm"},
      {"ogv", "video/ogg"},
      {"avi", "video/x-msvideo"},
      {"wmv", "video/x-ms-wmv"},
      {"asf", "video/x-ms-asf"},
      {"mov", "video/quicktime"},
      {"mpg", "video/mpeg"},
      {"ts", "video/mp2t"},
      {"mp3", "audio/mpeg"},
      {"m4a", "audio/mp4"},
      {"aac", "audio/aac"},
      {"ogg", "audio/ogg"},
      {"oga", "audio/ogg"},
      {"wav", "audio/wav"},
      {"wma", "audio/x-ms-wma"},
      {"flac", "audio/flac"},
      {"pdf", "application/pdf"},
  };
  std::size_t slash = name.rfind('/');
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return "application/octet-stream";
  std::string ext = name.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  auto it = types.find(ext);
  return it == types.end() ? "application/octet-stream" : it->second;
}

namespace {

bool ParseDecimal(std::string_view text, std::uint64_t& out) {
  if (text.empty() || text.size() > 19) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

TRangeAnswer ParseRange(const char* header, std::uint64_t size, RByteRange& range) {
  if (!header) return TRangeAnswer::Whole;
  std::string_view h = Trim(header);
  if (h.substr(0, 6) != "bytes=") return TRangeAnswer::Whole;
  h = Trim(h.substr(6));
  if (h.find(',') != std::string_view::npos) return TRangeAnswer::Whole;
  std::size_t dash = h.find('-');
  if (dash == std::string_view::npos) return TRangeAnswer::Whole;
  std::string_view first = Trim(h.substr(0, dash)), last = Trim(h.substr(dash + 1));
  std::uint64_t a = 0, b = 0;
  if (first.empty()) {
    // The final b bytes.
    if (!ParseDecimal(last, b)) return TRangeAnswer::Whole;
    if (b == 0 || size == 0) return TRangeAnswer::Unsatisfiable;
    range.First = b >= size ? 0 : size - b;
    range.Last = size - 1;
    return TRangeAnswer::Partial;
  }
  if (!ParseDecimal(first, a)) return TRangeAnswer::Whole;
  if (last.empty()) {
    b = UINT64_MAX;
  } else if (!ParseDecimal(last, b) || b < a) {
    return TRangeAnswer::Whole;
  }
  if (a >= size) return TRangeAnswer::Unsatisfiable;
  range.First = a;
  range.Last = std::min(b, size - 1);
  return TRangeAnswer::Partial;
}

namespace {

std::string HtmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string PercentEncodePath(const std::string& s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || std::strchr("/-._~!$&'()*+,;=:@", c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// A folder without index.html is shown as a list of its entries (hidden ones left out).
constexpr std::size_t kMaxListed = 10000;

std::string FolderListing(int folderFd, const std::string& path) {
  std::vector<std::string> names;
  int fd = ::dup(folderFd);
  DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (!dir) {
    if (fd >= 0) ::close(fd);
  } else {
    while (dirent* e = ::readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      std::string name = e->d_name;
      struct stat st {};
      if (::fstatat(folderFd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) name += '/';
      names.push_back(std::move(name));
      if (names.size() >= kMaxListed) break;
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  std::string title = HtmlEscape(path);
  std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
                     "</title></head>\n<body><h1>" + title + "</h1>\n<ul>\n";
  for (const std::string& n : names)
    html += "<li><a href=\"" + HtmlEscape(PercentEncodePath(n)) + "\">" + HtmlEscape(n) + "</a></li>\n";
  html += "</ul></body></html>\n";
  return html;
}

constexpr const char* kPlainType = "text/plain; charset=utf-8";

}  // namespace

std::string RequestLogLine(const RServedRequest& r) {
  return EscapeForLog(r.Method) + " " + EscapeForLog(r.Path) + " " + std::to_string(r.Status) + " " +
         std::to_string(r.Bytes);
}

struct RStaticServerCallbacks {
  static MHD_Result Answer(void* cls, MHD_Connection* connection, const char* url, const char* method,
                           const char* version, const char* upload, std::size_t* uploadSize, void** state);
  static void* RequestStarted(void* cls, const char* target, MHD_Connection* connection);
  static void RequestEnded(void* cls, MHD_Connection* connection, void** state, MHD_RequestTerminationCode);
  static void ConnectionChanged(void* cls, MHD_Connection* connection, void** socketState,
                                MHD_ConnectionNotificationCode code);
  static void LibraryMessage(void* cls, const char* format, va_list args);
};

namespace {

// One request, from its request line to its end.
struct RRequestState {
  MHD_Connection* Connection;
  const char* TargetStart;  // in the library's buffer of the request line
  std::string Target;       // as the client sent it: the library's decoded path ends at a NUL
  bool HeadIn = false;
};

// The request the calling thread serves. Every connection has a thread of its own (see the
// constructor), so this is the connection the library works on when it reports something.
thread_local RRequestState* GServing = nullptr;

MHD_Result Queue(MHD_Connection* connection, unsigned status, MHD_Response* response, const std::string& type,
                 const char* cacheControl, RServedRequest& log) {
  if (!response) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type.c_str());
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, cacheControl);
  MHD_Result rc = MHD_queue_response(connection, status, response);
  MHD_destroy_response(response);
  log.Status = status;
  return rc;
}

MHD_Result QueueText(MHD_Connection* connection, unsigned status, const std::string& text,
                     RServedRequest& log, const std::string& type = kPlainType) {
  MHD_Response* r =
      MHD_create_response_from_buffer(text.size(), const_cast<char*>(text.data()), MHD_RESPMEM_MUST_COPY);
  log.Bytes = text.size();
  return Queue(connection, status, r, type, CacheControlFor(TCacheKind::Revalidated, status), log);
}

MHD_Result QueueEmpty(MHD_Connection* connection, unsigned status, RServedRequest& log,
                      const std::vector<std::pair<const char*, std::string>>& headers,
                      const char* cacheControl) {
  MHD_Response* r = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
  if (r)
    for (const auto& [name, value] : headers) MHD_add_response_header(r, name, value.c_str());
  return Queue(connection, status, r, kPlainType, cacheControl, log);
}

// A file's bytes from an offset, read as they are sent rather than handed to sendfile: a file that
// shrinks under the server then ends the answer, and the connection, at once, where the library's
// own file answer waits for bytes that never come until the connection times out.
struct RFileBody {
  int Fd;
  std::uint64_t First;
};

ssize_t ReadFileBody(void* cls, std::uint64_t pos, char* buf, std::size_t max) {
  auto* body = static_cast<RFileBody*>(cls);
  for (;;) {
    ssize_t n = ::pread(body->Fd, buf, max, static_cast<off_t>(body->First + pos));
    if (n > 0) return n;
    if (n < 0 && errno == EINTR) continue;
    return MHD_CONTENT_READER_END_WITH_ERROR;
  }
}

void FreeFileBody(void* cls) {
  auto* body = static_cast<RFileBody*>(cls);
  ::close(body->Fd);
  delete body;
}

constexpr std::size_t kBodyBlock = 64 * 1024;

// The library cuts the target at a raw NUL and says nothing; the version that follows the target
// in its buffer of the request line shows whether anything was cut.
bool TargetCut(const RRequestState& request, const char* version) {
  const char* end = request.TargetStart ? request.TargetStart + request.Target.size() : nullptr;
  return end && version && version > end + 1 && version - end < 65536 && version[-1] == '\0';
}

MHD_Result CountHeader(void* cls, MHD_ValueKind, const char* key, const char*) {
  auto* counts = static_cast<std::pair<unsigned, unsigned>*>(cls);
  if (::strcasecmp(key, MHD_HTTP_HEADER_CONTENT_LENGTH) == 0) ++counts->first;
  if (::strcasecmp(key, MHD_HTTP_HEADER_TRANSFER_ENCODING) == 0) ++counts->second;
  return MHD_YES;
}

// Two lengths, or a length beside a transfer coding, let a proxy in front and this server see
// different requests in the same bytes: such a head is refused, as nginx refuses it.
bool AmbiguousLength(MHD_Connection* connection) {
  std::pair<unsigned, unsigned> counts{0, 0};
  MHD_get_connection_values(connection, MHD_HEADER_KIND, &CountHeader, &counts);
  return counts.first > 1 || (counts.first > 0 && counts.second > 0);
}

bool HasBody(MHD_Connection* connection) {
  const char* length =
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) ||
         (length && std::string_view(length) != "0");
}

const char* Header(MHD_Connection* connection, const char* name) {
  return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
}

}  // namespace

void* RStaticServerCallbacks::RequestStarted(void*, const char* target, MHD_Connection* connection) {
  auto* state = new RRequestState{connection, target, target ? target : ""};
  GServing = state;
  return state;
}

void RStaticServerCallbacks::RequestEnded(void* cls, MHD_Connection* connection, void** state,
                                          MHD_RequestTerminationCode) {
  auto* request = static_cast<RRequestState*>(*state);
  if (GServing == request) GServing = nullptr;
  delete request;
  *state = nullptr;
  // A kept-alive connection now waits for its next head.
  static_cast<TStaticHttpServer*>(cls)->FHeads->Wait(connection);
}

void RStaticServerCallbacks::ConnectionChanged(void* cls, MHD_Connection* connection, void**,
                                               MHD_ConnectionNotificationCode code) {
  auto* self = static_cast<TStaticHttpServer*>(cls);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info) self->FHeads->Add(connection, info->connect_fd);
  } else {
    self->FHeads->Remove(connection);
  }
}

// libmicrohttpd 0.9.75 answers a request whose head it cannot use (a Content-Length that is no
// number or too large) by itself, without asking the server, and it builds that answer twice: the
// client gets its status line and headers two times over, a second answer inside the first one's
// body. The library says so in its log before it builds anything, on the thread that serves the
// connection; the server then sends the one answer itself and closes its side, so the library's
// copies go nowhere.
void RStaticServerCallbacks::LibraryMessage(void* cls, const char* format, va_list args) {
  static constexpr std::string_view kOwnAnswer = "Error processing request (HTTP response code is %u";
  RRequestState* request = GServing;
  if (!request || std::string_view(format).substr(0, kOwnAnswer.size()) != kOwnAnswer) return;
  va_list copy;
  va_copy(copy, args);
  unsigned status = va_arg(copy, unsigned);
  va_end(copy);
  // Its 413 is for a length past 64 bits: a number the server cannot hold, which nginx calls a bad
  // request too.
  if (status == MHD_HTTP_CONTENT_TOO_LARGE) status = MHD_HTTP_BAD_REQUEST;
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(request->Connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  if (!info) return;
  const char* reason = MHD_get_reason_phrase_for(status);
  const std::string body = "bad request\n";
  std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + (reason && *reason ? reason : "Error") +
                       "\r\nDate: " + HttpDate(std::time(nullptr)) + "\r\nContent-Type: " + kPlainType +
                       "\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nX-Content-Type-Options: nosniff\r\nCache-Control: " +
                       CacheControlFor(TCacheKind::Revalidated, status) + "\r\nConnection: close\r\n\r\n" +
                       body;
  ::send(info->connect_fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::shutdown(info->connect_fd, SHUT_WR);
  auto* self = static_cast<TStaticHttpServer*>(cls);
  self->Report(RServedRequest{"-", request->Target, status, body.size()});
}

void TStaticHttpServer::Report(const RServedRequest& request) const {
  if (FOnRequest) FOnRequest(request);
}

MHD_Result RStaticServerCallbacks::Answer(void* cls, MHD_Connection* connection, const char*,
                                          const char* method, const char* version, const char*,
                                          std::size_t* uploadSize, void** state) {
  auto* self = static_cast<TStaticHttpServer*>(cls);
  auto* request = static_cast<RRequestState*>(*state);
  if (!request) return MHD_NO;
  if (!request->HeadIn) {
    request->HeadIn = true;
    self->FHeads->Arrived(connection);
    // The library keeps a connection alive only when the answer comes on a later call; a request
    // with a body is answered now, and its connection closed, rather than read.
    if (!HasBody(connection)) return MHD_YES;
  } else if (*uploadSize != 0) {
    *uploadSize = 0;
    return MHD_YES;
  }
  RServedRequest log{method ? method : "", request->Target, 0, 0};
  MHD_Result rc = [&]() -> MHD_Result {
    std::string path;
    if (!DecodeRequestTarget(request->Target, path) || TargetCut(*request, version) ||
        AmbiguousLength(connection))
      return QueueText(connection, MHD_HTTP_BAD_REQUEST, "bad request\n", log);
    log.Path = path;
    if (log.Method != MHD_HTTP_METHOD_GET && log.Method != MHD_HTTP_METHOD_HEAD)
      return QueueEmpty(connection, MHD_HTTP_METHOD_NOT_ALLOWED, log, {{MHD_HTTP_HEADER_ALLOW, "GET, HEAD"}},
                        CacheControlFor(TCacheKind::Revalidated, MHD_HTTP_METHOD_NOT_ALLOWED));
    TServedEntry entry = OpenServed(self->FRootFd, path);
    if (entry.Kind() == TServedKind::Refused)
      return QueueText(connection, MHD_HTTP_FORBIDDEN, "forbidden\n", log);
    if (entry.Kind() == TServedKind::Missing)
      return QueueText(connection, MHD_HTTP_NOT_FOUND, "not found\n", log);
    std::string name = path;
    if (entry.Kind() == TServedKind::Folder) {
      if (name.back() != '/') {
        // Relative addresses in a folder's page resolve against the folder only with the slash.
        return QueueEmpty(connection, MHD_HTTP_MOVED_PERMANENTLY, log,
                          {{MHD_HTTP_HEADER_LOCATION, PercentEncodePath(name) + "/"}},
                          CacheControlFor(TCacheKind::Revalidated, MHD_HTTP_MOVED_PERMANENTLY));
      }
      TServedEntry index = OpenServed(self->FRootFd, name + "index.html");
      if (index.Kind() != TServedKind::File)
        return QueueText(connection, MHD_HTTP_OK, FolderListing(entry.Fd(), name), log,
                         "text/html; charset=utf-8");
      entry = std::move(index);
      name += "index.html";
    }
    const RFileStamp& stamp = entry.Stamp();
    const TCacheKind cache = CacheKindOf(name);
    const std::vector<std::pair<const char*, std::string>> validators = {
        {MHD_HTTP_HEADER_ETAG, EntityTagOf(stamp)},
        {MHD_HTTP_HEADER_LAST_MODIFIED, HttpDate(stamp.ModifiedSeconds)}};
    if (NotModified(Header(connection, MHD_HTTP_HEADER_IF_NONE_MATCH),
                    Header(connection, MHD_HTTP_HEADER_IF_MODIFIED_SINCE), stamp))
      return QueueEmpty(connection, MHD_HTTP_NOT_MODIFIED, log, validators,
                        CacheControlFor(cache, MHD_HTTP_NOT_MODIFIED));
    const std::uint64_t size = stamp.Size;
    RByteRange range;
    TRangeAnswer kind = RangeStillApplies(Header(connection, MHD_HTTP_HEADER_IF_RANGE), stamp)
                            ? ParseRange(Header(connection, MHD_HTTP_HEADER_RANGE), size, range)
                            : TRangeAnswer::Whole;
    if (kind == TRangeAnswer::Unsatisfiable)
      return QueueEmpty(connection, MHD_HTTP_RANGE_NOT_SATISFIABLE, log,
                        {{MHD_HTTP_HEADER_CONTENT_RANGE, "bytes */" + std::to_string(size)},
                         {MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes"}},
                        CacheControlFor(cache, MHD_HTTP_RANGE_NOT_SATISFIABLE));
    std::uint64_t first = kind == TRangeAnswer::Partial ? range.First : 0;
    std::uint64_t length = kind == TRangeAnswer::Partial ? range.Last - range.First + 1 : size;
    MHD_Response* r;
    if (length == 0) {
      r = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
    } else {
      auto* body = new RFileBody{entry.Fd(), first};
      r = MHD_create_response_from_callback(length, kBodyBlock, &ReadFileBody, body, &FreeFileBody);
      if (r)
        entry.Release();
      else
        delete body;
    }
    if (r) {
      for (const auto& [header, value] : validators) MHD_add_response_header(r, header, value.c_str());
      MHD_add_response_header(r, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
      if (kind == TRangeAnswer::Partial) {
        std::string cr = "bytes " + std::to_string(range.First) + "-" + std::to_string(range.Last) + "/" +
                         std::to_string(size);
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_RANGE, cr.c_str());
      }
    }
    log.Bytes = length;
    const unsigned status = kind == TRangeAnswer::Partial ? MHD_HTTP_PARTIAL_CONTENT : MHD_HTTP_OK;
    return Queue(connection, status, r, ContentTypeOf(name), CacheControlFor(cache, status), log);
  }();
  if (log.Status != 0) self->Report(log);
  return rc;
}

TStaticHttpServer::TStaticHttpServer(const std::filesystem::path& root, const std::string& bind,
                                     std::uint16_t port, const RServerLimits& limits)
    : FBind(bind) {
  FRootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (FRootFd < 0) throw EHttpServer("cannot serve " + root.string() + ": " + std::strerror(errno));

  sockaddr_storage addr{};
  socklen_t addrLen = 0;
  bool v6 = false;
  auto* a4 = reinterpret_cast<sockaddr_in*>(&addr);
  auto* a6 = reinterpret_cast<sockaddr_in6*>(&addr);
  if (::inet_pton(AF_INET, bind.c_str(), &a4->sin_addr) == 1) {
    a4->sin_family = AF_INET;
    a4->sin_port = htons(port);
    addrLen = sizeof *a4;
  } else if (::inet_pton(AF_INET6, bind.c_str(), &a6->sin6_addr) == 1) {
    a6->sin6_family = AF_INET6;
    a6->sin6_port = htons(port);
    addrLen = sizeof *a6;
    v6 = true;
  } else {
    ::close(FRootFd);
    throw EHttpServer("'" + bind + "' is not an IPv4 or IPv6 address");
  }

  // The socket is made here so that a refused address is reported with the system's reason.
  int s = ::socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  if (s >= 0) {
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (v6) ::setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  }
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&addr), addrLen) != 0 || ::listen(s, 256) != 0) {
    std::string why = std::strerror(errno);
    if (s >= 0) ::close(s);
    ::close(FRootFd);
    throw EHttpServer("cannot listen on " + bind + ":" + std::to_string(port) + ": " + why);
  }
  addrLen = sizeof addr;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &addrLen);
  FPort = ntohs(v6 ? a6->sin6_port : a4->sin_port);

  // Three descriptors a connection, and some left for the rest of the process.
  rlimit files{};
  FConnectionLimit = limits.Connections;
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
    FConnectionLimit = static_cast<unsigned>(
        std::clamp<rlim_t>((files.rlim_cur > 64 ? files.rlim_cur - 64 : 0) / 3, 16, limits.Connections));
  FHeads = std::make_unique<THeadDeadlines>(limits.HeadTimeout);

  // A thread per connection, each polling its own socket with poll() (select() would fail on
  // descriptors past 1024). Why not a few threads polling all connections: the library's own
  // answers to a request head it cannot use must be caught on the thread that serves that
  // connection (see LibraryMessage), and only here is that thread the connection's alone. The
  // cost is bounded: at most ConnectionLimit() threads with small stacks, slow and idle clients
  // leave within the head timeout, one address holds at most PerClient of them, and a thread
  // waiting on a slow client takes no CPU, so a normal request always finds a thread of its own.
  unsigned flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL |
                   MHD_USE_ERROR_LOG | (v6 ? MHD_USE_IPv6 : 0);
  FDaemon = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &RStaticServerCallbacks::Answer, this, MHD_OPTION_EXTERNAL_LOGGER,
      &RStaticServerCallbacks::LibraryMessage, this, MHD_OPTION_LISTEN_SOCKET, s, MHD_OPTION_CONNECTION_LIMIT,
      FConnectionLimit, MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits.PerClient, MHD_OPTION_CONNECTION_TIMEOUT,
      limits.IdleSeconds, MHD_OPTION_THREAD_STACK_SIZE, static_cast<std::size_t>(512 * 1024),
      MHD_OPTION_URI_LOG_CALLBACK, &RStaticServerCallbacks::RequestStarted, this, MHD_OPTION_NOTIFY_COMPLETED,
      &RStaticServerCallbacks::RequestEnded, this, MHD_OPTION_NOTIFY_CONNECTION,
      &RStaticServerCallbacks::ConnectionChanged, this, MHD_OPTION_END);
  if (!FDaemon) {
    FHeads.reset();
    ::close(s);
    ::close(FRootFd);
    throw EHttpServer("cannot start the HTTP server on " + bind + ":" + std::to_string(port));
  }
}

TStaticHttpServer::~TStaticHttpServer() {
  // The daemon reports its connections closed as it stops: the watch must still be there.
  MHD_stop_daemon(FDaemon);
  FHeads.reset();
  ::close(FRootFd);
}

unsigned TStaticHttpServer::OpenConnections() const {
  const MHD_DaemonInfo* info = MHD_get_daemon_info(FDaemon, MHD_DAEMON_INFO_CURRENT_CONNECTIONS);
  return info ? info->num_connections : 0;
}

std::string TStaticHttpServer::Url() const {
  std::string host = FBind.find(':') != std::string::npos ? "[" + FBind + "]" : FBind;
  return "http://" + host + ":" + std::to_string(FPort) + "/";
}

}  // namespace lecture
