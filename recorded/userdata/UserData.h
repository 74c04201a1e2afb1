#pragma once
// The viewer's own bookmarks (user marks) and note for one courseware, kept in a small XML file
// named after the courseware's identifier. The form owns one store for its whole life and binds it
// to the file of each opened courseware; the marks and notes tabs change the lists directly and
// save after every change.
#include <cstddef>
#include <cstdint>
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

// Save on a store that is bound to no file.
class EUserDataUnbound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TUserData {
 public:
  // What a new file starts from: no marks, an empty note.
  static constexpr const char* Template =
      "<keluserdata ver=\"2.0\"><user_mark/><user_note note=\"\"/></keluserdata>";

  std::vector<RUserMark> Marks;        // in list order (the marks tab keeps ascending time)
  std::vector<std::string> NoteLines;  // the note, line by line
  std::string FileName;                // full path of the file
  // Where the viewer stopped watching, ms from the start, for the ready player to come back to.
  // The file keeps it in an element of its own that the marks and note never touch and that other
  // readers of the file skip and keep: <lecture_resume time="00:12:05.250"/> under the root.
  std::optional<std::uint32_t> ResumeTime;
  static constexpr const char* ResumeElement = "lecture_resume";

  // Replaces Marks, NoteLines and ResumeTime with the file's content (a resume place that is not
  // clock text reads as none: it is only a convenience). A file that cannot be read or parsed
  // reads as empty, and so does a part ("user_mark", "user_note") that is missing; the next Save
  // starts that file over from the template. A mark whose time is not clock text, or whose
  // time or title is missing, fails with the clock or conversion error (the lists are empty then).
  void Load();

  // Writes Marks, NoteLines and ResumeTime (none removes the element) into the file, editing the document it
  // holds so that elements and attributes this store does not know survive. A file that cannot be parsed, or
  // lacks one of the two parts, is started over from the template; its old content is first kept beside it as
  // FileName + ".damaged". The file is replaced atomically: if anything fails, the old file stays whole and
  // the error propagates. Without a FileName it fails with EUserDataUnbound.
  void Save();
};

// What Load and Save do with the file's document. Reading replaces the lists (emptied first; a
// part that is missing reads as empty) and fails as Load does. Writing needs a document whose
// root has both parts (IsUserDataDocument) and keeps everything else in it.
void ReadUserData(const lecture::TXmlDocument& doc, std::vector<RUserMark>& marks,
                  std::vector<std::string>& noteLines);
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
