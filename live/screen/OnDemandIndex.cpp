#include "live/screen/OnDemandIndex.h"

#include <algorithm>
#include <cstdio>

#include "common/components/XmlDocument.h"
#include "common/platform/HttpClient.h"
#include "common/platform/UiWait.h"
#include "live/screen/LiveTimeline.h"
#include "live/screen/Picture.h"
#include "live/screen/PictureLoader.h"

namespace tovik {

std::vector<TOBCKelInfo> IndexEntries;
std::int32_t EntryCount = 0;
std::int32_t IndexForm = ifNone;
bool IndexSorted = true;

namespace {

// Counts the loads begun, so that a load that lets the UI run notices when another one replaced it.
unsigned LoadGeneration = 0;

// While the entries are filled the UI runs every so many of them.
constexpr std::size_t kEntriesBetweenMessages = 64;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}

bool IsHttpAddress(const std::string& address) {
  const std::string lower = Lower(address.substr(0, 8));
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// Without blanks and control characters at either end.
std::string Trimmed(const std::string& s) {
  std::size_t first = 0, last = s.size();
  while (first < last && static_cast<unsigned char>(s[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(s[last - 1]) <= ' ') --last;
  return s.substr(first, last - first);
}

// A decimal time of at most 32 bits; a negative one wraps, as the index's writer stored it.
std::uint32_t ParseTime(const std::string& text, std::size_t entry) {
  std::int64_t v = 0;
  if (!ParseInt64(text, v) || v < INT32_MIN || v > UINT32_MAX)
    throw EIndexError("index entry " + std::to_string(entry) + " has no time: \"" + text + "\"");
  return static_cast<std::uint32_t>(v);
}

lecture::RHttpOptions IndexFetchOptions() {
  lecture::RHttpOptions options;
  options.ConnectTimeoutMs = 5000;
  options.TotalTimeoutMs = 30000;
  options.MaxBodyBytes = kMaxIndexBytes;
  return options;
}

// Whether a load that let the UI run is still wanted: no stop and no newer load came meanwhile.
bool StillWanted(unsigned generation) {
  return generation == LoadGeneration && SessionState == ssOnDemand;
}

}  // namespace

std::int32_t IndexFormOfAddress(const std::string& address) {
  std::string ending = Upper(address.size() >= 3 ? address.substr(address.size() - 3) : address);
  if (ending == "GHX") return ifGhx;
  if (ending == "XML") return ifXml;
  return ifNone;
}

std::vector<TOBCKelInfo> ParseOnDemandIndex(std::string bytes, std::int32_t form) {
  if (form == ifGhx) {
    TPictureBytes stream(bytes.begin(), bytes.end());
    if (!InflatePicture(stream, kMaxIndexBytes)) throw EIndexError("the compressed index is damaged");
    bytes.assign(stream.begin(), stream.end());
    for (char& c : bytes)
      if (static_cast<unsigned char>(c) < 32) c = ' ';
  } else if (form != ifXml) {
    throw EIndexError("the index is neither GHX nor XML");
  }
  lecture::TXmlDocument doc;
  try {
    doc.LoadFromBytes(bytes);
  } catch (const lecture::EXmlError& e) {
    throw EIndexError(std::string("the index is not XML: ") + e.what());
  }
  bytes = std::string();
  lecture::TXmlNode root = doc.DocumentElement();
  if (!root) throw EIndexError("the index has no root element");
  std::vector<TOBCKelInfo> entries;
  for (const lecture::TXmlNode& node : root.ChildNodes()) {
    if (!node.IsElement()) continue;
    const std::size_t n = entries.size();
    if (node.AttributeCount() < 6)
      throw EIndexError("index entry " + std::to_string(n) + " has " + std::to_string(node.AttributeCount()) +
                        " attributes; 6 are needed");
    TOBCKelInfo& e = entries.emplace_back();
    e.Caption = node.Attribute(0).second;
    e.Time = ParseTime(node.Attribute(2).second, n);
    e.Location = node.Attribute(3).second;
    e.ResourceType = node.Attribute(5).second;
    e.Index = static_cast<std::int32_t>(n);
  }
  return entries;
}

std::string FormatHms(std::uint32_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600, seconds % 3600 / 60, seconds % 60);
  return text;
}

namespace {

// Calls row(i) for each of the first count entries that gets a row of the index list.
template <typename TRow>
void ForEachRowEntry(const std::vector<TOBCKelInfo>& entries, std::size_t count, TRow row) {
  std::string previous;
  for (std::size_t i = 0; i < std::min(count, entries.size()); ++i) {
    std::string caption = Trimmed(entries[i].Caption);
    bool repeat = i > 0 && caption == previous;
    previous = caption;
    if (caption.empty() || caption == "###" || repeat) continue;
    row(i);
  }
}

}  // namespace

std::vector<RIndexRow> IndexRows(const std::vector<TOBCKelInfo>& entries) {
  std::vector<RIndexRow> rows;
  ForEachRowEntry(entries, entries.size(), [&](std::size_t i) {
    rows.push_back(
        {FormatHms(entries[i].Time / 1000) + ":" + entries[i].Caption, std::to_string(entries[i].Time)});
  });
  return rows;
}

std::int32_t IndexRowOf(const std::vector<TOBCKelInfo>& entries, std::int32_t entry) {
  std::int32_t rows = 0;
  if (entry >= 0) ForEachRowEntry(entries, static_cast<std::size_t>(entry) + 1, [&](std::size_t) { ++rows; });
  return rows - 1;
}

void LoadOnDemandIndex(ISessionHost& host, const std::string& address) {
  if (std::int32_t form = IndexFormOfAddress(address)) IndexForm = form;
  if (IndexForm == ifNone) return;  // no form known yet: nothing is read
  const unsigned generation = ++LoadGeneration;
  const std::int32_t form = IndexForm;
  TPictureBytes bytes = ReadOnDemandAddress(address, kMaxIndexBytes, [&host](const std::string& url) {
    return lecture::HttpGetWhileProcessingMessages(host.Scheduler(), url, IndexFetchOptions());
  });
  if (!StillWanted(generation)) return;
  std::vector<TOBCKelInfo> parsed = ParseOnDemandIndex(std::string(bytes.begin(), bytes.end()), form);
  bytes = TPictureBytes();

  EntryCount = 0;
  IndexSorted = std::is_sorted(parsed.begin(), parsed.end(),
                               [](const TOBCKelInfo& a, const TOBCKelInfo& b) { return a.Time < b.Time; });
  IndexEntries.assign(parsed.size(), TOBCKelInfo());
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    if (i % kEntriesBetweenMessages == 0) {
      host.Scheduler().ProcessMessages();
      if (!StillWanted(generation)) return;
    }
    IndexEntries[i] = std::move(parsed[i]);
    EntryCount = static_cast<std::int32_t>(i);
  }
  EntryCount = static_cast<std::int32_t>(IndexEntries.size());
  host.AddIndexRows(IndexRows(IndexEntries));
}

std::int32_t DueIndexEntry(const TOBCKelInfo* entries, std::int32_t count, bool sorted,
                           std::uint32_t position) {
  if (count <= 0) return -1;
  if (sorted) {
    // The first entry not before the position: the one before it is due, unless the position is
    // exactly that entry's time (nothing changes until the position moves on).
    const TOBCKelInfo* end = entries + count;
    const TOBCKelInfo* at = std::lower_bound(
        entries, end, position, [](const TOBCKelInfo& e, std::uint32_t p) { return e.Time < p; });
    if (at == entries) return -1;
    if (at == end) return count - 1;
    return at->Time > position ? static_cast<std::int32_t>(at - entries) - 1 : -1;
  }
  // Out of order: the first span that holds the position, else the last entry once it has passed.
  for (std::int32_t i = 0; i + 1 < count; ++i)
    if (entries[i].Time < position && position < entries[i + 1].Time) return i;
  return entries[count - 1].Time < position ? count - 1 : -1;
}

void OnDemandScreenStep(ISessionHost& host) {
  try {
    const std::uint32_t position = host.ShowPosition();
    const std::int32_t count =
        std::min<std::int32_t>(EntryCount, static_cast<std::int32_t>(IndexEntries.size()));
    const std::int32_t due = DueIndexEntry(IndexEntries.data(), count, IndexSorted, position);
    if (due < 0 || due == LastShownIndex) return;
    LastShownIndex = due;
    host.SelectIndexRow(IndexRowOf(IndexEntries, due));
    ShowIndexEntry(IndexEntries[static_cast<std::size_t>(due)], &host.Scheduler());
  } catch (...) {
    // The next tick tries again.
  }
}

void ShowIndexEntry(const TOBCKelInfo& entry, lecture::IMessagePump* pump) {
  CurrentResourceType.Set(entry.ResourceType);
  const std::string type = Upper(entry.ResourceType);
  if (type == "SCR") {
    LoadPicture(BaseUrl.Get() + entry.Location, IndexForm,
                pump ? FetchPictureWhileProcessing(*pump) : FetchPicture);
    return;
  }
  if (type == "URL") {
    const std::string base = BaseUrl.Get();
    // A relative name from a served index is a page beside the index, not a local file.
    const std::string& at = entry.Location;
    const bool relative = !at.empty() && at.find(':') == std::string::npos && at[0] != '/' && at[0] != '\\';
    if (IsHttpAddress(base) && relative) {
      CurrentResourceUrl.Set(base + at);
    } else if (IsHttpAddress(base) && !IsHttpAddress(at)) {
      // An index from a server names pages on servers, never a file of the machine that shows it.
      std::fprintf(
          stderr,
          "screen: not opening \"%s\": an index fetched over HTTP names only http: and https: pages\n",
          at.c_str());
      return;
    } else {
      CurrentResourceUrl.Set(at);
    }
  } else if (type == "HTML" || type == "PIC" || type == "PPT" || type == "PPTANI")
    CurrentResourceUrl.Set(BaseUrl.Get() + entry.Location);
  PostShowResource();
}

}  // namespace tovik
