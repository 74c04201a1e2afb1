#include "recorded/userdata/UserData.h"

#include <QCryptographicHash>
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "common/components/XmlDocument.h"
#include "recorded/model/KelUtils.h"

namespace kalvora {

using lecture::TXmlDocument;
using lecture::TXmlNode;

std::string UserDataFileName(const std::string& id) {
  static constexpr std::string_view kDigestPrefix = "sha256-";
  bool plain = id.size() <= kMaxPlainIdBytes && id.find("..") == std::string::npos &&
               id.compare(0, kDigestPrefix.size(), kDigestPrefix) != 0;
  for (unsigned char c : id)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) plain = false;
  if (plain) return id + ".xml";
  QByteArray digest = QCryptographicHash::hash(QByteArray(id.data(), static_cast<qsizetype>(id.size())),
                                               QCryptographicHash::Sha256);
  return std::string(kDigestPrefix) + digest.toHex().toStdString() + ".xml";
}

std::string JoinNoteLines(const std::vector<std::string>& lines) {
  std::string note;
  for (auto& line : lines) note += line + "\r\n";
  return note;
}

std::vector<std::string> SplitNoteLines(const std::string& note) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < note.size(); ++i) {
    char c = note[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      if (c == '\r' && i + 1 < note.size() && note[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::uint32_t ResumeStart(std::optional<std::uint32_t> stored, std::uint32_t length) {
  if (!stored) return 0;
  if (length == 0) return *stored;
  const std::uint64_t tail =
      std::max<std::uint64_t>(kResumeTailMs, std::uint64_t(length) * kResumeTailPercent / 100);
  return std::uint64_t(*stored) + tail >= length ? 0 : *stored;
}

void TUserData::Load() {
  // Emptied first, so that a store bound to another courseware holds only that one's data.
  Marks.clear();
  NoteLines.clear();
  ResumeTime.reset();
  TXmlDocument doc;
  if (!doc.LoadFromFile(FileName)) return;
  ReadUserData(doc, Marks, NoteLines);
  ResumeTime = ReadResumeTime(doc);
}

void ReadUserData(const TXmlDocument& doc, std::vector<RUserMark>& marksOut,
                  std::vector<std::string>& noteOut) {
  marksOut.clear();
  noteOut.clear();
  TXmlNode root = doc.DocumentElement();
  if (!root) return;
  std::vector<RUserMark> marks;
  if (TXmlNode userMark = root.FirstChild("user_mark")) {
    for (auto& mark : userMark.Children("mark"))
      marks.push_back({ParseClock(mark.AttributeText("time")), mark.AttributeText("text")});
  }
  std::vector<std::string> lines;
  if (TXmlNode userNote = root.FirstChild("user_note")) {
    if (auto note = userNote.GetAttribute("note")) lines = SplitNoteLines(*note);
  }
  marksOut = std::move(marks);
  noteOut = std::move(lines);
}

bool IsUserDataDocument(const TXmlDocument& doc) {
  TXmlNode root = doc.DocumentElement();
  return root && root.FirstChild("user_mark") && root.FirstChild("user_note");
}

void WriteUserData(TXmlDocument& doc, const std::vector<RUserMark>& marks,
                   const std::vector<std::string>& noteLines) {
  TXmlNode root = doc.DocumentElement();
  TXmlNode userMark = root.FirstChild("user_mark");
  for (auto& mark : userMark.Children("mark")) userMark.RemoveChild(mark);
  for (auto& m : marks) {
    TXmlNode mark = userMark.AppendElement("mark");
    mark.SetAttribute("time", FormatClockMs(m.Time));
    mark.SetAttribute("text", m.Text);
  }
  root.FirstChild("user_note").SetAttribute("note", JoinNoteLines(noteLines));
}

std::optional<std::uint32_t> ReadResumeTime(const TXmlDocument& doc) {
  TXmlNode root = doc.DocumentElement();
  TXmlNode resume = root ? root.FirstChild(TUserData::ResumeElement) : TXmlNode();
  if (!resume) return std::nullopt;
  try {
    return ParseClock(resume.AttributeText("time"));
  } catch (const std::exception&) {
    // Not ours to fail the marks for: the lecture simply starts at its beginning.
    return std::nullopt;
  }
}

void WriteResumeTime(TXmlDocument& doc, std::optional<std::uint32_t> time) {
  TXmlNode root = doc.DocumentElement();
  TXmlNode resume = root.FirstChild(TUserData::ResumeElement);
  if (time) {
    if (!resume) resume = root.AppendElement(TUserData::ResumeElement);
    resume.SetAttribute("time", FormatClockMs(*time));
  } else if (resume) {
    root.RemoveChild(resume);
  }
}

void TUserData::Save() {
  if (FileName.empty())
    throw EUserDataUnbound(
        "no courseware is open, or its user-data file could not be read: there is no file "
        "to keep the marks and note in");
  TXmlDocument doc;
  bool loaded = doc.LoadFromFile(FileName);
  if (!loaded || !IsUserDataDocument(doc)) {
    // Whatever stands there is not ours to read; keep it rather than write over it.
    std::error_code ec;
    if (std::filesystem::exists(FileName, ec) &&
        !std::filesystem::copy_file(FileName, FileName + ".damaged",
                                    std::filesystem::copy_options::overwrite_existing, ec))
      throw std::runtime_error("cannot keep a copy of the unreadable " + FileName + ": " + ec.message());
    doc.LoadXml(Template);
  }
  WriteUserData(doc, Marks, NoteLines);
  WriteResumeTime(doc, ResumeTime);
  doc.SaveToFile(FileName);
}

}  // namespace kalvora
