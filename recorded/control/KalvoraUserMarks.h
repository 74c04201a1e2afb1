#pragma once
// The bookmark tab ("书签") and the notepad tab ("记事本") of the player's form: adding, changing,
// removing and jumping to the viewer's own marks, and keeping one note per courseware. Every
// change goes into the form's user-data store and is saved at once; a save that fails is reported
// in a message box while the change stays on screen and in memory, so the next save that succeeds
// writes it.
#include <cstdint>
#include <string>
#include <vector>

#include "recorded/userdata/UserData.h"

class QTreeWidgetItem;

namespace kalvora {

class TKalvoraPlayerForm;

// The first index whose mark has exactly this time; -1 if none.
int FindMarkByTime(const std::vector<RUserMark>& marks, std::uint32_t time);
// The first index whose mark's time is not smaller than time; the number of marks if none. The
// list need not be in order: a changed mark keeps its place.
int MarkInsertIndex(const std::vector<RUserMark>& marks, std::uint32_t time);

// The note lines as the editor's text, such that splitting it into lines again (SplitNoteLines)
// gives the same lines, a blank last one included.
std::string EditorTextOf(const std::vector<std::string>& lines);

class TKalvoraUserMarks {
 public:
  // Connects the tabs' buttons and list of form to the handlers below.
  explicit TKalvoraUserMarks(TKalvoraPlayerForm& form);

  // Binds the store to a user-data file (made from the template when missing) and shows its marks
  // and note in place of what the tabs showed before.
  void LoadUserData(const std::string& fileName);

  void suiButtonAddUserMarkClick();
  void suiButModifyUserMarkClick();
  void suiButtonRemoveUserMarkClick();
  void ListViewUserMarkClick();
  void suiButtonSaveNoteClick();
  void suiButtonCancelNoteClick();

  int FindMarkByTime(std::uint32_t time) const;
  int MarkInsertIndex(std::uint32_t time) const;
  // The mark dialog asking for a new mark: the time of its last result, an empty title.
  bool AskNewMark(RUserMark& mark);
  // The mark dialog with mark's values; mark takes the dialog's values whatever the answer.
  bool AskEditMark(RUserMark& mark);

  // The message shown when the marks and note cannot be saved, before the reason.
  static constexpr const char* SaveFailedText = "未能保存书签和记事本：";
  // The time column's width at least.
  static constexpr int TimeColumnWidth = 60;

 private:
  int SelectedRow() const;
  void ShowRow(QTreeWidgetItem* item, const RUserMark& mark);
  void FitTimeColumn();
  // Saves the store; a failure is shown, and the change stays for the next save.
  void SaveUserData();

  TKalvoraPlayerForm& FForm;
};

}  // namespace kalvora
