#pragma once
// What the static server tells caches (browsers, proxies, CDNs) about a served file, and how it
// reads their conditional requests.
//
// The live screen channel is the reason for the policy: its increment files and pictures
// ("resource/screen/incN.dat", "resource/screen/N.jpg") are written once under a new number and
// never change, so they may be kept for a year; the live index and everything else may change at
// any time and is asked about again on every use (cheap with the ETag: a 304 without a body); and
// an error is never kept, because the increment a viewer polls for is a 404 until it is written.
#include <cstdint>
#include <string>
#include <string_view>

namespace lecture {

// What identifies one version of a file: a file replaced whole (as the channel writes them) gets a
// new inode, one rewritten in place a new modification time.
struct RFileStamp {
  std::uint64_t Size = 0;
  std::uint64_t Inode = 0;
  std::int64_t ModifiedSeconds = 0;  // since the epoch
  std::int64_t ModifiedNanos = 0;
};

enum class TCacheKind { Revalidated, Immutable };

// Immutable for the increment files and pictures of a live channel, by their names; Revalidated
// for every other decoded path.
TCacheKind CacheKindOf(std::string_view path);

// The Cache-Control value of an answer: for a file's 200, 206 or 304 by its kind ("public,
// max-age=31536000, immutable" or "no-cache"), and "no-store" for every other status.
const char* CacheControlFor(TCacheKind kind, unsigned status);

// A strong entity tag, quotes included.
std::string EntityTagOf(const RFileStamp& stamp);

// An IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT").
std::string HttpDate(std::int64_t unixSeconds);
// Reads an HTTP date in any of its three forms (IMF-fixdate, RFC 850, asctime); false for
// anything else.
bool ParseHttpDate(std::string_view text, std::int64_t& unixSeconds);

// Whether a GET or HEAD may be answered 304 given its If-None-Match and If-Modified-Since headers
// (null when absent): If-None-Match decides when present (weak comparison, "*" matches); otherwise
// a valid If-Modified-Since not before the file's modification second does.
bool NotModified(const char* ifNoneMatch, const char* ifModifiedSince, const RFileStamp& stamp);

// Whether a Range may be answered under If-Range (null when absent): only when it names this very
// version, by its entity tag (strong comparison) or its exact Last-Modified date.
bool RangeStillApplies(const char* ifRange, const RFileStamp& stamp);

}  // namespace lecture
