/*
 * Opens a courseware document and builds its resource tree. A new courseware gets an identifier
 * from the boot tick count and the local day count. A load sanitizes the text's UTF-8 and parses
 * it into a separate document. It then builds the tree from that document's "content" element and
 * only afterwards swaps the document in, so a throw before the swap leaves the document, id and
 * tree as they were. File and stream loads decode their container to text and then take the same
 * path as LoadFromXmlText.
 */
#include "recorded/model/KelCourseWare.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include "common/platform/AtomicFile.h"
#include "recorded/model/DataEncryptDecrypt.h"

namespace kalvora {

std::string MakeCoursewareId(uint32_t tickCount, double dayCount) {
  // The tick count passes through int64 so the double keeps its unsigned value. nearbyint rounds
  // in the current rounding mode, which by default goes to the nearest even value: 3 ticks times
  // day count 0.5 is 1.5, giving "2".
  double product = static_cast<double>(static_cast<int64_t>(tickCount)) * dayCount;
  return std::to_string(static_cast<long long>(std::nearbyint(product)));
}

uint32_t SystemTickCount() {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  // Computed in 64 bits and then cut to 32, so the count wraps to 0 about every 49.7 days of
  // uptime.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                               static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

double LocalDayCount() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  // Days from 1899-12-30 to the local civil date (proleptic Gregorian).
  auto daysFromCivil = [](int64_t y, unsigned m, unsigned d) {
    // January and February count as months 11 and 12 of the year before, so a leap day falls at
    // the end of the shifted year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the shifted year counted from 1 March: March to December map to 0..9, January and
    // February to 10 and 11, and (153*m+2)/5 sums the month lengths, so April gives (153+2)/5 =
    // 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
  };
  // Both calls subtract the same constant, so it cancels: 1899-12-30 is day 0 and 1900-01-01 is
  // day 2, and noon on that day gives 2.5.
  int64_t days = daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                               static_cast<unsigned>(local.tm_mday)) -
                 daysFromCivil(1899, 12, 30);
  double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ts.tv_nsec / 1e9;
  return static_cast<double>(days) + seconds / 86400.0;
}

std::string SanitizeUtf8(std::string s) {
  auto cont = [&](size_t i) { return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; };
  // Most documents are valid: scan first, rebuild only when needed.
  std::string out;
  bool rebuilding = false;
  size_t i = 0;
  while (i < s.size()) {
    // Runs of ASCII, the bulk of any document, are skipped eight bytes at a time.
    if (!rebuilding) {
      uint64_t word;
      // memcpy reads eight bytes with no alignment requirement. The mask tests the top bit of each
      // byte, so the run stops at the first word that holds a non-ASCII byte.
      while (i + 8 <= s.size() && (std::memcpy(&word, s.data() + i, 8), (word & 0x8080808080808080ull) == 0))
        i += 8;
      if (i >= s.size()) break;
    }
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    if (c < 0x80) {
      n = 1;
    } else if (c >= 0xC2 && c <= 0xDF && cont(i + 1)) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF && cont(i + 1) && cont(i + 2)) {
      unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
      // E0 followed by a byte below A0 is overlong, and ED followed by A0 or more encodes a
      // surrogate; both stay invalid.
      if (!(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0)) n = 3;
    } else if (c >= 0xF0 && c <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
      // F0 followed by a byte below 90 is overlong, and F4 followed by 90 or more lies above
      // U+10FFFF.
      if (!(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90)) n = 4;
    }
    if (n == 0 && !rebuilding) {
      rebuilding = true;
      out.reserve(s.size() + 16);
      // The first bad byte starts the copy, and the valid prefix before it is taken over
      // unchanged.
      out.assign(s, 0, i);
    }
    if (n == 0) {
      // Only one byte is replaced per step, so a truncated E2 82 at the end becomes two U+FFFD,
      // since a lone 82 is invalid too.
      out += "\xEF\xBF\xBD";
      i += 1;
    } else {
      if (rebuilding) out.append(s, i, n);
      i += n;
    }
  }
  if (rebuilding) return out;
  return s;
}

TKelCourseWare::TKelCourseWare() : FDocument(std::make_unique<TXmlDocument>()) {
  FDocument->LoadXml(R"(<?xml version="1.0" encoding="UTF-8"?><kelcourseware></kelcourseware>)");
  FId = MakeCoursewareId(SystemTickCount(), LocalDayCount());
  FRootElement = FDocument->DocumentElement();
  FRootElement.SetAttribute("ver", "2.0");
  FRootElement.SetAttribute("id", FId);
  FRootElement.AppendElement("content");
  FRoot = std::make_unique<TKelComposite>(FDocument.get(), "");
}

TKelCourseWare::~TKelCourseWare() = default;

void TKelCourseWare::LoadFromXmlText(std::string text, bool refresh) {
  // Parsed into a fresh document so that a failure anywhere leaves the current one untouched.
  TXmlDocument fresh;
  if (!fresh.LoadXml(SanitizeUtf8(std::move(text)))) {
    throw ECoursewareError("courseware document is not well-formed XML: " + fresh.ParseError());
  }
  TXmlNode root = fresh.DocumentElement();
  // An absent ver also compares unequal and takes this path: the document and root element change,
  // but the tree and the id keep their values.
  if (root.GetAttribute("ver") != "2.0") {
    FDocument->Swap(fresh);
    FRootElement = root;
    return;
  }
  std::string id = root.GetAttribute("id").value_or("");
  // The tree is loaded before the swap so that a throw from it changes nothing. A document without
  // "content" keeps the old tree but still takes the new id, which is empty when the root has no
  // id.
  if (TXmlNode content = root.FirstChild("content")) FRoot->LoadFromXml(content, refresh);
  FDocument->Swap(fresh);
  FRootElement = root;
  FId = std::move(id);
}

void TKelCourseWare::LoadFromStream(std::istream& source, bool refresh) {
  LoadFromXmlText(TDataEncryptDecrypt::DecodeToString(source), refresh);
}

void TKelCourseWare::LoadFromFile(const std::string& path, bool refresh) {
  // Only a regular file of container size: a device or a FIFO named as a courseware would be read
  // without end or block the UI thread.
  lecture::TInputFile file(path, TDataEncryptDecrypt::kMaxContainer);
  LoadFromStream(file.Stream(), refresh);
}

}  // namespace kalvora
