#pragma once
// The viewer's own bookmarks (user marks) and note for one courseware, kept in a small XML file
// named after the courseware's identifier. The form owns one store for its whole life and binds it
// to the file of each opened courseware; the marks and notes tabs change the lists directly and
// save after every change.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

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

  // Replaces Marks and NoteLines with the file's content. A file that cannot be read or parsed
  // reads as empty, and so does a part ("user_mark", "user_note") that is missing; the next Save
  // starts that file over from the template. A mark whose time is not clock text, or whose
  // time or title is missing, fails with the clock or conversion error (the lists are empty then).
  void Load();

  // Writes Marks and NoteLines into the file, editing the document it holds so that elements and
  // attributes this store does not know survive. A file that cannot be parsed, or lacks one of
  // the two parts, is started over from the template; its old content is first kept beside it
  // as FileName + ".damaged". The file is replaced atomically: if anything fails, the old file
  // stays whole and the error propagates. Without a FileName it fails with EUserDataUnbound.
  void Save();
};

// The name of the user-data file of the courseware identified by id, inside the user-data folder:
// id + ".xml" when id is a plain name (no separator, no "..", no control character, at most
// kMaxPlainIdBytes bytes); otherwise a name made from a SHA-256 digest of id ("sha256-" and 64 hex
// digits + ".xml"), so that an identifier from a courseware can never lead out of the folder.
// Plain identifiers never begin with "sha256-", so the two kinds of name never meet.
inline constexpr std::size_t kMaxPlainIdBytes = 200;
std::string UserDataFileName(const std::string& id);

// The note as the file holds it: every line followed by CR LF.
std::string JoinNoteLines(const std::vector<std::string>& lines);
// CR LF, CR and LF each end a line; a last line without an ending still counts.
std::vector<std::string> SplitNoteLines(const std::string& note);

}  // namespace kalvora
