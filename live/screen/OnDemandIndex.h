#pragma once
// The index of an on-demand lecture: the screen resources of the recording in time order, read once
// from a GHX or XML document, the rows of the index list made from it, and the 100 ms step that
// shows the entry whose span holds the media position. UI thread only.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "live/screen/Session.h"

namespace tovik {

// One entry of the index.
struct TOBCKelInfo {
  std::string Caption;
  std::uint32_t Time = 0;  // start on the media time line, ms, compared unsigned
  std::string Location;    // relative to BaseUrl, except for type "URL"
  std::int32_t Index = 0;  // position in the index
  std::string ResourceType;
};

// Forms of the index document (and so of its pictures): none read yet, GHX, XML.
enum : std::int32_t { ifNone = 0, ifGhx = 1, ifXml = 2 };

// The index of the last on-demand session; it stays until the next index replaces it.
extern std::vector<TOBCKelInfo> IndexEntries;
// How many entries of IndexEntries the step looks at; while an index is being filled, only those
// filled so far.
extern std::int32_t EntryCount;
extern std::int32_t IndexForm;
// Whether the entries' times never decrease, which lets the step search instead of scanning.
extern bool IndexSorted;

// An index document that cannot be read: damaged, not XML, an entry without its attributes.
class EIndexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// No real index comes near this, read or inflated.
inline constexpr std::size_t kMaxIndexBytes = 64u << 20;

// The form an address names by its last three characters, any case: "GHX" 1, "XML" 2, else 0.
std::int32_t IndexFormOfAddress(const std::string& address);

// The entries of an index document in the given form. GHX is a 32-bit little-endian length and
// zlib data inflating to that many bytes of XML, whose bytes below 32 read as blanks. Each child
// element of the root is an entry; its attributes by position: 1st caption, 3rd time (decimal ms),
// 4th location, 6th type. Throws EIndexError.
std::vector<TOBCKelInfo> ParseOnDemandIndex(std::string bytes, std::int32_t form);

// One row of the index list: its text, and the entry's time in decimal ms as its first sub-item.
struct RIndexRow {
  std::string Text;
  std::string Time;
  bool operator==(const RIndexRow&) const = default;
};

// The rows of the index list: an entry whose trimmed caption is empty or "###", or equals the
// trimmed caption of the entry just before it, gets none; the others read "hh:mm:ss:caption".
std::vector<RIndexRow> IndexRows(const std::vector<TOBCKelInfo>& entries);

// The row of the index list that stands for entry: its own, or that of the last entry before it
// that has one (an entry without a row repeats it or is no chapter); -1 when none does.
std::int32_t IndexRowOf(const std::vector<TOBCKelInfo>& entries, std::int32_t entry);

// Whole seconds as hours, minutes and seconds, each at least two digits: 83 -> "00:01:23".
std::string FormatHms(std::uint32_t seconds);

// Reads the index at address (a file path, "file:///" or "http://" address) into IndexEntries and
// the index list, letting the UI run while it is fetched and while the entries are filled. Throws
// when it cannot be read; the list then stays empty.
void LoadOnDemandIndex(ISessionHost& host, const std::string& address);

// The entry that the step would show at position among the first count entries: the last one whose
// time lies before the position, among equal times the later one; -1 when the position is not past
// the first entry's time or equals the time of the entry after the last one before it.
std::int32_t DueIndexEntry(const TOBCKelInfo* entries, std::int32_t count, bool sorted,
                           std::uint32_t position);

// The step of the 100 ms timer while an on-demand session plays: updates the position display and
// shows the due entry when it is not the one last shown.
void OnDemandScreenStep(ISessionHost& host);

// Makes entry the current resource: a picture is loaded and drawn, a page announced to the screen.
// With a pump, a picture fetched over HTTP is fetched while its messages are processed.
void ShowIndexEntry(const TOBCKelInfo& entry, lecture::IMessagePump* pump = nullptr);

}  // namespace tovik
