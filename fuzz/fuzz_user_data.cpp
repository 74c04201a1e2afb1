// The user marks and note file, in any bytes: it must read or fail with an error, never crash.
// What reads must survive the save's edit of the same document: written back and read again, the
// marks and note lines come out as they went in.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "common/components/XmlDocument.h"
#include "recorded/userdata/UserData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lecture::TXmlDocument doc;
  try {
    doc.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const lecture::EXmlError&) {
    return 0;
  }
  std::vector<kalvora::RUserMark> marks;
  std::vector<std::string> lines;
  try {
    kalvora::ReadUserData(doc, marks, lines);
  } catch (const std::exception&) {
    if (!marks.empty() || !lines.empty()) __builtin_trap();  // a failed read leaves nothing behind
    return 0;
  }
  if (!kalvora::IsUserDataDocument(doc)) doc.LoadXml(kalvora::TUserData::Template);
  kalvora::WriteUserData(doc, marks, lines);
  lecture::TXmlDocument again;
  again.LoadFromBytes(doc.SaveToString());
  std::vector<kalvora::RUserMark> marksAgain;
  std::vector<std::string> linesAgain;
  kalvora::ReadUserData(again, marksAgain, linesAgain);
  if (marksAgain != marks || linesAgain != lines) __builtin_trap();
  return 0;
}
