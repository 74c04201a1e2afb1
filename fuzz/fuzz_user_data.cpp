// The user marks and note file, in any bytes: it must read or fail with an error, never crash.
// What reads must survive the save's edit of the same document: written back and read again, the
// marks and note lines come out as they went in, and so do the marks refused for their time. A
// merge of what was read with the template's nothing keeps it all too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "common/components/XmlDocument.h"
#include "recorded/userdata/UserData.h"
#include "recorded/userdata/UserDataMerge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lecture::TXmlDocument doc;
  try {
    doc.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const lecture::EXmlError&) {
    return 0;
  }
  std::vector<kalvora::RUserMark> marks;
  std::vector<std::string> lines;
  std::vector<kalvora::RRefusedMark> refused;
  try {
    kalvora::ReadUserData(doc, marks, lines, &refused);
  } catch (const std::exception&) {
    // A failed read leaves nothing behind.
    if (!marks.empty() || !lines.empty() || !refused.empty()) __builtin_trap();
    return 0;
  }
  if (!kalvora::IsUserDataDocument(doc)) {
    doc.LoadXml(kalvora::TUserData::Template);
    refused.clear();
  }
  // Two windows each adding a line to the note as read (one in its middle, one at its end, a line
  // the note may hold already): both lines are in the merge, whatever lines repeat in the note.
  std::vector<std::string> mine = lines, theirs = lines;
  mine.insert(mine.begin() + static_cast<std::ptrdiff_t>(lines.size() / 2), "mine");
  theirs.push_back(lines.empty() ? "theirs" : lines.front());
  const std::vector<std::string> merged = kalvora::MergeLines(lines, mine, theirs);
  if (merged.size() != lines.size() + 2 ||
      std::count(merged.begin(), merged.end(), "mine") != std::count(mine.begin(), mine.end(), "mine"))
    __builtin_trap();
  kalvora::WriteUserData(doc, marks, lines);
  lecture::TXmlDocument again;
  again.LoadFromBytes(doc.SaveToString());
  std::vector<kalvora::RUserMark> marksAgain;
  std::vector<std::string> linesAgain;
  std::vector<kalvora::RRefusedMark> refusedAgain;
  kalvora::ReadUserData(again, marksAgain, linesAgain, &refusedAgain);
  if (marksAgain != marks || linesAgain != lines || refusedAgain != refused) __builtin_trap();
  return 0;
}
