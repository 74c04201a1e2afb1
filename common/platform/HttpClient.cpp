#include "common/platform/HttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

namespace lecture {

namespace {

bool IsHex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Characters that stay as they are after the host: unreserved and reserved ones of an address.
bool KeptAsIs(unsigned char c) {
  if (c >= 'a' && c <= 'z') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr && c != 0;
}

}  // namespace

std::string EncodeUrl(const std::string& url) {
  // The authority ends at the first "/", "?" or "#" after "scheme://".
  std::size_t start = 0;
  auto scheme = url.find("://");
  if (scheme != std::string::npos && url.find_first_of("/?#") >= scheme) {
    start = url.find_first_of("/?#", scheme + 3);
    if (start == std::string::npos) start = url.size();
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = url.substr(0, start);
  out.reserve(url.size() + 16);
  for (std::size_t i = start; i < url.size(); ++i) {
    auto c = static_cast<unsigned char>(url[i]);
    if (KeptAsIs(c)) {
      out += static_cast<char>(c);
    } else if (c == '%' && i + 2 < url.size() && IsHex(url[i + 1]) && IsHex(url[i + 2])) {
      out += '%';  // an escape already made; encoding it again would change the address
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

namespace {

constexpr std::size_t kSmallestBuffer = 64u << 10;

struct RSink {
  std::string Body;
  std::size_t Max;
  bool Overflow = false;
};

std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<RSink*>(user);
  std::size_t n = size * count;
  // Checked here because the size limit of this curl version ignores bodies of unknown length.
  if (n > sink->Max - sink->Body.size()) {
    sink->Overflow = true;
    return 0;
  }
  // The string's own growth would double past the bound (and hold the old and the new block while
  // it copies): grow to halves of the bound instead, so the largest block is the bound itself and a
  // copy never holds more than the bound.
  const std::size_t need = sink->Body.size() + n;
  if (need > sink->Body.capacity()) {
    std::size_t grown = sink->Max;
    while (grown / 2 >= need && grown / 2 >= kSmallestBuffer) grown /= 2;
    sink->Body.reserve(grown);
  }
  sink->Body.append(data, n);
  return n;
}

struct RCurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

std::atomic<bool> Abandoned{false};

// Runs the transfer through a multi handle that is polled at least every 100 ms, so that an
// abandoned transfer ends promptly even while a server says nothing.
CURLcode Perform(CURL* c) {
  CURLM* multi = curl_multi_init();
  if (!multi) return CURLE_OUT_OF_MEMORY;
  curl_multi_add_handle(multi, c);
  CURLcode result = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int left = 0;
      result = CURLE_FAILED_INIT;
      while (CURLMsg* m = curl_multi_info_read(multi, &left))
        if (m->msg == CURLMSG_DONE && m->easy_handle == c) result = m->data.result;
      break;
    }
    if (Abandoned) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    if (curl_multi_poll(multi, nullptr, 0, 100, nullptr) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
  }
  curl_multi_remove_handle(multi, c);
  curl_multi_cleanup(multi);
  return result;
}

}  // namespace

void AbandonFetches() {
  Abandoned = true;
}

void ResumeFetches() {
  Abandoned = false;
}

bool FetchesAbandoned() {
  return Abandoned;
}

std::string HttpGet(const std::string& url, const RHttpOptions& options) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  if (Abandoned) throw EHttpError("GET " + url + ": abandoned, the program is ending", 0);
  std::unique_ptr<CURL, RCurlFree> curl(curl_easy_init());
  if (!curl) throw EHttpError("cannot start an HTTP transfer", 0);
  std::string encoded = EncodeUrl(url);
  RSink sink{{}, options.MaxBodyBytes};
  char error[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, encoded.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, options.MaxRedirects);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, options.ConnectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, options.TotalTimeoutMs);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  if (options.MaxBodyBytes < static_cast<std::size_t>(INT64_MAX))
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.MaxBodyBytes));

  CURLcode rc = Perform(c);
  if (rc == CURLE_ABORTED_BY_CALLBACK)
    throw EHttpError("GET " + encoded + ": abandoned, the program is ending", 0);
  if (sink.Overflow || rc == CURLE_FILESIZE_EXCEEDED)
    throw EHttpError(
        "GET " + encoded + ": body larger than " + std::to_string(options.MaxBodyBytes) + " bytes", 0);
  if (rc != CURLE_OK) {
    std::string why = error[0] ? error : curl_easy_strerror(rc);
    throw EHttpError("GET " + encoded + ": " + why, 0);
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299)
    throw EHttpError("GET " + encoded + ": HTTP status " + std::to_string(status), static_cast<int>(status));
  return std::move(sink.Body);
}

}  // namespace lecture
