#include "common/platform/StaticHttpServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace lecture {

TServedEntry::~TServedEntry() {
  if (FFd >= 0) ::close(FFd);
}

TServedEntry::TServedEntry(TServedEntry&& other) noexcept
    : FKind(other.FKind), FFd(other.FFd), FSize(other.FSize) {
  other.FFd = -1;
}

TServedEntry& TServedEntry::operator=(TServedEntry&& other) noexcept {
  if (this != &other) {
    if (FFd >= 0) ::close(FFd);
    FKind = other.FKind;
    FFd = other.FFd;
    FSize = other.FSize;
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
  if (S_ISDIR(st.st_mode)) return TServedEntry(TServedKind::Folder, fd, 0);
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return TServedEntry(TServedKind::Missing);
  }
  // Regular files never block; reads go on in the normal way.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return TServedEntry(TServedKind::File, fd, static_cast<std::uint64_t>(st.st_size));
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

struct RStaticServerCallbacks {
  static MHD_Result Answer(void* cls, MHD_Connection* connection, const char* url, const char* method,
                           const char* version, const char* upload, std::size_t* uploadSize, void** state);
};

namespace {

MHD_Result Queue(MHD_Connection* connection, unsigned status, MHD_Response* response, const std::string& type,
                 RServedRequest& log) {
  if (!response) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type.c_str());
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  // The live documents change while they are served: nothing may be kept without asking again.
  MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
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
  return Queue(connection, status, r, type, log);
}

}  // namespace

MHD_Result RStaticServerCallbacks::Answer(void* cls, MHD_Connection* connection, const char* url,
                                          const char* method, const char*, const char*, std::size_t*,
                                          void**) {
  auto* self = static_cast<TStaticHttpServer*>(cls);
  RServedRequest log{method ? method : "", url ? url : "", 0, 0};
  MHD_Result rc = [&]() -> MHD_Result {
    if (log.Method != MHD_HTTP_METHOD_GET && log.Method != MHD_HTTP_METHOD_HEAD) {
      MHD_Response* r = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
      if (r) MHD_add_response_header(r, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
      return Queue(connection, MHD_HTTP_METHOD_NOT_ALLOWED, r, kPlainType, log);
    }
    TServedEntry entry = OpenServed(self->FRootFd, log.Path);
    if (entry.Kind() == TServedKind::Refused)
      return QueueText(connection, MHD_HTTP_FORBIDDEN, "forbidden\n", log);
    if (entry.Kind() == TServedKind::Missing)
      return QueueText(connection, MHD_HTTP_NOT_FOUND, "not found\n", log);
    std::string name = log.Path;
    if (entry.Kind() == TServedKind::Folder) {
      if (name.back() != '/') {
        // Relative addresses in a folder's page resolve against the folder only with the slash.
        MHD_Response* r = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
        if (r) MHD_add_response_header(r, MHD_HTTP_HEADER_LOCATION, (PercentEncodePath(name) + "/").c_str());
        return Queue(connection, MHD_HTTP_MOVED_PERMANENTLY, r, kPlainType, log);
      }
      TServedEntry index = OpenServed(self->FRootFd, name + "index.html");
      if (index.Kind() != TServedKind::File)
        return QueueText(connection, MHD_HTTP_OK, FolderListing(entry.Fd(), name), log,
                         "text/html; charset=utf-8");
      entry = std::move(index);
      name += "index.html";
    }
    const std::uint64_t size = entry.Size();
    RByteRange range;
    TRangeAnswer kind = ParseRange(
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_RANGE), size, range);
    if (kind == TRangeAnswer::Unsatisfiable) {
      MHD_Response* r = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
      if (r) {
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_RANGE,
                                ("bytes */" + std::to_string(size)).c_str());
        MHD_add_response_header(r, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
      }
      return Queue(connection, MHD_HTTP_RANGE_NOT_SATISFIABLE, r, kPlainType, log);
    }
    std::uint64_t first = kind == TRangeAnswer::Partial ? range.First : 0;
    std::uint64_t length = kind == TRangeAnswer::Partial ? range.Last - range.First + 1 : size;
    MHD_Response* r;
    if (length == 0) {
      r = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
    } else {
      // The library sends straight from the file and closes it when done.
      r = MHD_create_response_from_fd_at_offset64(length, entry.Fd(), first);
      if (r) entry.Release();
    }
    if (r) {
      MHD_add_response_header(r, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
      if (kind == TRangeAnswer::Partial) {
        std::string cr = "bytes " + std::to_string(range.First) + "-" + std::to_string(range.Last) + "/" +
                         std::to_string(size);
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_RANGE, cr.c_str());
      }
    }
    log.Bytes = length;
    return Queue(connection, kind == TRangeAnswer::Partial ? MHD_HTTP_PARTIAL_CONTENT : MHD_HTTP_OK, r,
                 ContentTypeOf(name), log);
  }();
  if (self->FOnRequest && log.Status != 0) self->FOnRequest(log);
  return rc;
}

TStaticHttpServer::TStaticHttpServer(const std::filesystem::path& root, const std::string& bind,
                                     std::uint16_t port)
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
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&addr), addrLen) != 0 || ::listen(s, 64) != 0) {
    std::string why = std::strerror(errno);
    if (s >= 0) ::close(s);
    ::close(FRootFd);
    throw EHttpServer("cannot listen on " + bind + ":" + std::to_string(port) + ": " + why);
  }
  addrLen = sizeof addr;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &addrLen);
  FPort = ntohs(v6 ? a6->sin6_port : a4->sin_port);

  // A few threads poll many connections; files go out with sendfile, so a slow reader of a large
  // video holds no thread.
  unsigned flags = MHD_USE_AUTO_INTERNAL_THREAD | (v6 ? MHD_USE_IPv6 : 0);
  FDaemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &RStaticServerCallbacks::Answer, this,
                             MHD_OPTION_LISTEN_SOCKET, s, MHD_OPTION_THREAD_POOL_SIZE, 4u,
                             MHD_OPTION_CONNECTION_LIMIT, 256u, MHD_OPTION_CONNECTION_TIMEOUT, 120u,
                             MHD_OPTION_END);
  if (!FDaemon) {
    ::close(s);
    ::close(FRootFd);
    throw EHttpServer("cannot start the HTTP server on " + bind + ":" + std::to_string(port));
  }
}

TStaticHttpServer::~TStaticHttpServer() {
  MHD_stop_daemon(FDaemon);
  ::close(FRootFd);
}

std::string TStaticHttpServer::Url() const {
  std::string host = FBind.find(':') != std::string::npos ? "[" + FBind + "]" : FBind;
  return "http://" + host + ":" + std::to_string(FPort) + "/";
}

}  // namespace lecture
