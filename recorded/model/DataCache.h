#pragma once
// Turns the relative resource names of an opened courseware into the addresses that the web page
// and media components open, by how the courseware was delivered. It holds only base addresses.
#include <cstdint>
#include <string>

namespace kalvora {

// Where a courseware comes from. Kept as a plain byte: hosts may hand any value, and values other
// than these three open nothing and resolve to nothing.
using TDataTransferType = std::uint8_t;
inline constexpr TDataTransferType DT_LOCAL = 0;
inline constexpr TDataTransferType DT_HTTP_COD = 1;
inline constexpr TDataTransferType DT_HTTP_LIVE = 2;

struct RDataTransfer {
  TDataTransferType DataTransferType = DT_LOCAL;
  std::string LocalFolder;  // DT_LOCAL: the courseware's folder, ending in the separator
  std::string HttpFolder;   // HTTP types: the courseware address through its last "/"
  std::string MediaRoot;    // HTTP types: base of the media (on demand) or the live stream address
};

// The file-system separator of local paths. Rules written for "\" use this one; names of local
// coursewares may still contain "\", which is read as a separator.
inline constexpr char kPathSeparator = '/';

// The rules are the type codes of the resources that use them: slide pages (and their animation
// steps) use the page rule, videos and plain HTML pages the media rule.
inline constexpr int kPageRule = 4;
inline constexpr int kMediaRule = 6;

class TDataCache {
 public:
  RDataTransfer Transfer;

  // The address of name under rule; empty for any other rule.
  std::string ResolveAddress(int rule, const std::string& name) const;
  // What the media rule puts before the name of a video on demand: its folder with the separator
  // (empty without one, and for a live courseware, whose video is always the live stream).
  std::string MediaPrefix() const;
};

// The folder of a local courseware: its path through the last file-system separator (empty when it
// has none). A ":" is an ordinary file-name character here, not a drive mark.
std::string LocalFolderOf(const std::string& path);

}  // namespace kalvora
