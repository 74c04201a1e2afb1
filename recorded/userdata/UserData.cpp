#include "recorded/userdata/UserData.h"

#include <QCryptographicHash>
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "common/components/XmlDocument.h"
#include "common/platform/AtomicFile.h"
#include "common/platform/FileLock.h"
#include "recorded/model/KelUtils.h"
#include "recorded/userdata/UserDataMerge.h"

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

namespace {

// What the file holds at one moment.
struct RFileContent {
  enum TState { Missing, Damaged, Read } State = Missing;
  TXmlDocument Doc;  // Read: the file's document, to be edited
  std::vector<RUserMark> Marks;
  std::vector<std::string> NoteLines;
  std::optional<std::uint32_t> ResumeTime;
  std::vector<RRefusedMark> Refused;
};

// The file's content into a fresh content. A document that is no user-data document is Damaged,
// with whatever marks and note it still gives; a mark that cannot be read fails with its error.
void ReadFileContent(const std::string& fileName, RFileContent& content) {
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec)) return;
  content.State = RFileContent::Damaged;
  if (!content.Doc.LoadFromFile(fileName)) return;
  ReadUserData(content.Doc, content.Marks, content.NoteLines, &content.Refused);
  content.ResumeTime = ReadResumeTime(content.Doc);
  if (IsUserDataDocument(content.Doc)) content.State = RFileContent::Read;
}

// A mark element that stays in the file untouched: its time reads, but as no time a mark can have.
bool IsRefusedMark(const TXmlNode& mark) {
  auto time = mark.GetAttribute("time");
  if (!time || !mark.GetAttribute("text")) return false;
  try {
    ParseClockInRange(*time);
  } catch (const EClockRange&) {
    return true;
  } catch (const EClockError&) {
  }
  return false;
}

}  // namespace

void TUserData::Bind(std::string fileName) {
  Marks.clear();
  NoteLines.clear();
  ResumeTime.reset();
  RefusedMarks.clear();
  FReadMarks.clear();
  FReadNote.clear();
  FReadResume.reset();
  FDamaged = false;
  FileName = std::move(fileName);
}

void TUserData::Load() {
  // Emptied first, so that a store bound to another courseware holds only that one's data.
  Bind(std::move(FileName));
  RFileContent content;
  ReadFileContent(FileName, content);
  FDamaged = content.State == RFileContent::Damaged;
  Marks = FReadMarks = std::move(content.Marks);
  NoteLines = FReadNote = std::move(content.NoteLines);
  ResumeTime = FReadResume = content.ResumeTime;
  RefusedMarks = std::move(content.Refused);
}

void ReadUserData(const TXmlDocument& doc, std::vector<RUserMark>& marksOut,
                  std::vector<std::string>& noteOut, std::vector<RRefusedMark>* refusedOut) {
  marksOut.clear();
  noteOut.clear();
  if (refusedOut) refusedOut->clear();
  TXmlNode root = doc.DocumentElement();
  if (!root) return;
  std::vector<RUserMark> marks;
  std::vector<RRefusedMark> refused;
  if (TXmlNode userMark = root.FirstChild("user_mark")) {
    for (auto& mark : userMark.Children("mark")) {
      const std::string time = mark.AttributeText("time");
      try {
        const std::uint32_t ms = ParseClockInRange(time);
        marks.push_back({ms, mark.AttributeText("text")});
      } catch (const EClockRange&) {
        // Read as a 32-bit time it would stand for another moment, and be written back so.
        refused.push_back({time, mark.AttributeText("text")});
      }
    }
  }
  std::vector<std::string> lines;
  if (TXmlNode userNote = root.FirstChild("user_note")) {
    if (auto note = userNote.GetAttribute("note")) lines = SplitNoteLines(*note);
  }
  marksOut = std::move(marks);
  noteOut = std::move(lines);
  if (refusedOut) *refusedOut = std::move(refused);
}

bool IsUserDataDocument(const TXmlDocument& doc) {
  TXmlNode root = doc.DocumentElement();
  return root && root.FirstChild("user_mark") && root.FirstChild("user_note");
}

void WriteUserData(TXmlDocument& doc, const std::vector<RUserMark>& marks,
                   const std::vector<std::string>& noteLines) {
  TXmlNode root = doc.DocumentElement();
  TXmlNode userMark = root.FirstChild("user_mark");
  for (auto& mark : userMark.Children("mark"))
    if (!IsRefusedMark(mark)) userMark.RemoveChild(mark);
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
    return ParseClockInRange(resume.AttributeText("time"));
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
  std::string copy;
  {
    // Read, merged and written as one step: another writer's file is never built on a file this
    // one is replacing, nor the other way round.
    lecture::TFileLock lock(FileName + LockSuffix);
    RFileContent content;
    ReadFileContent(FileName, content);
    if (content.State != RFileContent::Read) {
      // Nothing of another writer can be told apart here: what this store holds is written.
      content.Marks = FReadMarks;
      content.NoteLines = FReadNote;
      content.ResumeTime = FReadResume;
      content.Refused.clear();
      // Whatever stands there is not ours to read; it is kept rather than written over.
      if (content.State == RFileContent::Damaged) copy = lecture::KeepNumberedCopy(FileName, DamagedSuffix);
      content.Doc.LoadXml(Template);
    }
    std::vector<RUserMark> marks = MergeMarks(FReadMarks, Marks, content.Marks);
    std::vector<std::string> note = MergeLines(FReadNote, NoteLines, content.NoteLines);
    std::optional<std::uint32_t> resume = ResumeTime == FReadResume ? content.ResumeTime : ResumeTime;
    WriteUserData(content.Doc, marks, note);
    WriteResumeTime(content.Doc, resume);
    content.Doc.SaveToFile(FileName);
    Marks = FReadMarks = std::move(marks);
    NoteLines = FReadNote = std::move(note);
    ResumeTime = FReadResume = resume;
    RefusedMarks = std::move(content.Refused);
    FDamaged = false;
  }
  if (!copy.empty() && OnDamagedCopy) OnDamagedCopy(copy);
}

bool TUserData::Refresh() {
  if (FileName.empty()) return false;
  RFileContent content;
  try {
    ReadFileContent(FileName, content);
  } catch (const std::exception&) {
    return false;
  }
  if (content.State != RFileContent::Read) return false;
  if (content.Marks == FReadMarks && content.NoteLines == FReadNote && content.ResumeTime == FReadResume &&
      content.Refused == RefusedMarks)
    return false;
  std::vector<RUserMark> marks = MergeMarks(FReadMarks, Marks, content.Marks);
  std::vector<std::string> note = MergeLines(FReadNote, NoteLines, content.NoteLines);
  if (ResumeTime == FReadResume) ResumeTime = content.ResumeTime;
  // The file as read is what the changes still to be saved here are told from.
  FReadMarks = std::move(content.Marks);
  FReadNote = std::move(content.NoteLines);
  FReadResume = content.ResumeTime;
  RefusedMarks = std::move(content.Refused);
  const bool changed = marks != Marks || note != NoteLines;
  Marks = std::move(marks);
  NoteLines = std::move(note);
  return changed;
}

}  // namespace kalvora
