#pragma once
// The viewer's own bookmarks (user marks) and note for one courseware, kept in a small XML file
// named after the courseware's identifier. The form owns one store for its whole life and binds it
// to the file of each opened courseware; the marks and notes tabs change the lists directly and
// save after every change.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lecture {
class TXmlDocument;
}

namespace kalvora {

struct RUserMark {
  std::uint32_t Time = 0;  // ms from the start of the courseware
  std::string Text;        // the title
  friend bool operator==(const RUserMark&, const RUserMark&) = default;
};

// A mark the file holds at a time no mark can have (beyond 32-bit milliseconds, or with a negative
// piece): it is not read into the list, whose times would otherwise stand for another time, and it
// stays in the file as it is written there.
struct RRefusedMark {
  std::string Time;  // as written
  std::string Text;
  friend bool operator==(const RRefusedMark&, const RRefusedMark&) = default;
};

// Save on a store that is bound to no file.
class EUserDataUnbound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Several windows, programs or machines may keep one courseware's file at once. Each store
// remembers what it last read from the file or wrote into it; a save merges the changes made here
// since then (a mark added or removed, lines of the note) into what the file holds at that moment
// (MergeMarks, MergeLines), under a lock on FileName + LockSuffix, and replaces the file atomically,
// so that the changes of each side are kept.
class TUserData {
 public:
  // What a new file starts from: no marks, an empty note.
  static constexpr const char* Template =
      "<keluserdata ver=\"2.0\"><user_mark/><user_note note=\"\"/></keluserdata>";
  // Beside the file: the lock every writer takes, and the copies of a file that could not be read
  // (FileName + DamagedSuffix, then + ".1", ".2", ...).
  static constexpr const char* LockSuffix = ".lock";
  static constexpr const char* DamagedSuffix = ".damaged";

  std::vector<RUserMark> Marks;        // in list order (the marks tab keeps ascending time)
  std::vector<std::string> NoteLines;  // the note, line by line
  std::string FileName;                // full path of the file
  // Where the viewer stopped watching, ms from the start, for the ready player to come back to.
  // The file keeps it in an element of its own that the marks and note never touch and that other
  // readers of the file skip and keep: <lecture_resume time="00:12:05.250"/> under the root.
  std::optional<std::uint32_t> ResumeTime;
  static constexpr const char* ResumeElement = "lecture_resume";
  // The marks the file held at times no mark can have, as the last Load, Refresh or Save found them.
  std::vector<RRefusedMark> RefusedMarks;
  // Told the name of the copy a Save kept of a file it could not read, once the new file is written
  // and the lock is let go (a message box may wait for the viewer).
  std::function<void(const std::string& copy)> OnDamagedCopy;

  // Binds the store to fileName with nothing in it: no marks, note, place or refused marks, and
  // nothing read yet, so that nothing of a courseware bound before goes into this one's file.
  void Bind(std::string fileName);

  // Replaces Marks, NoteLines and ResumeTime with the file's content (a resume place that is not
  // clock text reads as none: it is only a convenience). A file that cannot be read or parsed
  // reads as empty, and so does a part ("user_mark", "user_note") that is missing; Damaged() then
  // says so, and the next Save keeps a copy of the file and starts it over from the template. A
  // mark whose time is not clock text, or whose time or title is missing, fails with the clock or
  // conversion error (the lists are empty then); one at a time no mark can have is refused
  // (RefusedMarks). What was read is what later saves and refreshes merge against.
  void Load();
  // The file stood there at the last Load but could not be read as a user-data file.
  bool Damaged() const { return FDamaged; }

  // Merges the changes made here since the last Load, Refresh or Save into what the file holds now
  // and writes the result: Marks, NoteLines and ResumeTime (none removes the element), editing the
  // file's document so that elements and attributes this store does not know survive, refused marks
  // included. Marks, NoteLines and ResumeTime then hold what was written. A file that cannot be
  // parsed, or lacks one of the two parts, is first kept as a numbered copy beside it (never over
  // an earlier copy; OnDamagedCopy is told) and started over from the template with what this store
  // holds; so is a file that is missing. The file is replaced atomically: if anything fails, the
  // old file stays whole, the error propagates and the changes stay here for the next Save. A file
  // with a mark that cannot be read fails as Load does, and is not written. Without a FileName it
  // fails with EUserDataUnbound.
  void Save();

  // Takes in what other windows and programs wrote into the file since this store last read or
  // wrote it, keeping the changes made here that are not saved yet. True when Marks or NoteLines
  // changed. A file that is missing or cannot be read changes nothing (the next Save deals with it).
  bool Refresh();

 private:
  // What the file held when this store last read or wrote it.
  std::vector<RUserMark> FReadMarks;
  std::vector<std::string> FReadNote;
  std::optional<std::uint32_t> FReadResume;
  bool FDamaged = false;
};

// What Load and Save do with the file's document. Reading replaces the lists (emptied first; a
// part that is missing reads as empty) and fails as Load does; marks at times no mark can have are
// left out of marks and listed in refused when it is given. Writing needs a document whose root
// has both parts (IsUserDataDocument) and keeps everything else in it, refused marks included.
void ReadUserData(const lecture::TXmlDocument& doc, std::vector<RUserMark>& marks,
                  std::vector<std::string>& noteLines, std::vector<RRefusedMark>* refused = nullptr);
bool IsUserDataDocument(const lecture::TXmlDocument& doc);
void WriteUserData(lecture::TXmlDocument& doc, const std::vector<RUserMark>& marks,
                   const std::vector<std::string>& noteLines);
// The place to come back to in such a document: none when the element is missing or its time is
// not clock text. Writing none removes the element.
std::optional<std::uint32_t> ReadResumeTime(const lecture::TXmlDocument& doc);
void WriteResumeTime(lecture::TXmlDocument& doc, std::optional<std::uint32_t> time);

// The name of the user-data file of the courseware identified by id, inside the user-data folder:
// id + ".xml" when id is a plain name (no separator, no "..", no control character, at most
// kMaxPlainIdBytes bytes); otherwise a name made from a SHA-256 digest of id ("sha256-" and 64 hex
// digits + ".xml"), so that an identifier from a courseware can never lead out of the folder.
// Plain identifiers never begin with "sha256-", so the two kinds of name never meet.
inline constexpr std::size_t kMaxPlainIdBytes = 200;
std::string UserDataFileName(const std::string& id);

// Where a lecture of length ms (0 when unknown) starts when the viewer stopped at stored: there,
// unless nothing is stored or it lies in the last kResumeTailPercent percent or the last
// kResumeTailMs of the lecture, whichever is longer; then at the start.
inline constexpr std::uint32_t kResumeTailMs = 10000;
inline constexpr std::uint32_t kResumeTailPercent = 5;
std::uint32_t ResumeStart(std::optional<std::uint32_t> stored, std::uint32_t length);

// The note as the file holds it: every line followed by CR LF.
std::string JoinNoteLines(const std::vector<std::string>& lines);
// CR LF, CR and LF each end a line; a last line without an ending still counts.
std::vector<std::string> SplitNoteLines(const std::string& note);

}  // namespace kalvora
