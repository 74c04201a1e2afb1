#pragma once
// Blocking HTTP GET of a whole body into memory. The callers run on the UI thread, so every call is
// bounded: a connect time-out, a total time-out and a ceiling on the body size.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace lecture {

struct RHttpOptions {
  long ConnectTimeoutMs = 10000;
  long TotalTimeoutMs = 60000;
  std::size_t MaxBodyBytes = 256u << 20;
  long MaxRedirects = 10;
};

// A failed GET: Status is the HTTP status of an error answer (4xx, 5xx), 0 when the transfer itself
// failed (then the message is curl's).
class EHttpError : public std::runtime_error {
 public:
  EHttpError(const std::string& message, int status) : std::runtime_error(message), FStatus(status) {}
  int Status() const { return FStatus; }

 private:
  int FStatus;
};

// Percent-encodes the path, document name, query parameters and fragment of an address: spaces,
// control characters, non-ASCII bytes and characters that are never legal in an address are
// encoded; reserved characters ("/", "?", "&", "=", ...) and escapes already present ("%20") are
// kept. The scheme and host are left unchanged.
std::string EncodeUrl(const std::string& url);

// GETs the encoded url, following redirects; throws EHttpError on any failure, including an answer
// whose status is not 2xx and a body beyond MaxBodyBytes. Only http and https are allowed, for the
// address and for redirects.
std::string HttpGet(const std::string& url, const RHttpOptions& options = {});

// The program is ending: every GET in progress fails within about 0.1 s and later ones fail at
// once, so that nothing is left waiting on the network (a timed run must end on time whatever the
// network does). ResumeFetches undoes it, for tests.
void AbandonFetches();
void ResumeFetches();
bool FetchesAbandoned();

}  // namespace lecture
