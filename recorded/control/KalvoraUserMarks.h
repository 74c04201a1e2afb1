#pragma once
// The bookmark tab ("书签") and the notepad tab ("记事本") of the player's form: adding, changing,
// removing and jumping to the viewer's own marks, and keeping one note per courseware. Every
// change goes into the form's user-data store and is saved at once; a save that fails is reported
// in a message box while the change stays on screen and in memory, so the next save that succeeds
// writes it. Other windows and programs may keep the same courseware's file: their changes show
// here when the file changes and when either tab is shown, and every save merges with them.
#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <cstdint>
#include <memory>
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
  // and note in place of what the tabs showed before. A file that cannot be read is kept as a
  // numbered copy and started over, and marks at times no mark can have are left in the file; a
  // message box says either. From then on the file is watched for other writers' changes.
  void LoadUserData(const std::string& fileName);
  // Takes in what other windows and programs wrote into the file and shows it: the marks, and the
  // note unless the editor holds text not saved yet (that is merged when it is saved). Waits
  // while a dialog of the tabs is open.
  void RefreshFromFile();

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

  // Messages as written; each is shown through the translation of the user's language.
  // The message shown when the marks and note cannot be saved, before the reason.
  static constexpr const char* SaveFailedText =
      QT_TRANSLATE_NOOP("KalvoraPlayerForm", "未能保存书签和记事本：");
  // The message shown when the file could not be read and was kept as a copy, before its name.
  static constexpr const char* DamagedCopyText =
      QT_TRANSLATE_NOOP("KalvoraPlayerForm", "书签和记事本文件无法读取，已将其原样保存为：");
  // The message shown when marks of the file have times no mark can have, before them.
  static constexpr const char* RefusedMarksText =
      QT_TRANSLATE_NOOP("KalvoraPlayerForm", "以下书签的时间超出范围，未列出，仍原样保留在文件中：");
  // The time column's width at least.
  static constexpr int TimeColumnWidth = 60;

 private:
  // While a handler asks the viewer (a dialog, a question) and changes the marks, the store and the
  // rows stay as they were when it began; a change of the file meanwhile is taken in afterwards.
  class THold;

  int SelectedRow() const;
  void ShowRow(QTreeWidgetItem* item, const RUserMark& mark);
  void FitTimeColumn();
  // The store's marks in the list, row i being mark i; keepSelection selects again the mark that was
  // selected.
  void ShowMarks(bool keepSelection);
  // Rows that no longer show the store's marks (a save from outside the tabs merged others' marks
  // in) are shown again before a row is taken to stand for a mark.
  void SyncRows();
  // The store's note in the editor, unless the editor holds text not saved yet.
  void ShowNote();
  // Saves the store; a failure is shown, and the change stays for the next save. Either way the
  // tabs show the store's marks and note afterwards.
  void SaveUserData(bool keepSelection = true);
  void Watch(const std::string& fileName);

  TKalvoraPlayerForm& FForm;
  // The marks as the list shows them, row by row.
  std::vector<RUserMark> FShownMarks;
  // The note lines the editor was last filled with: its own changes are told from them.
  std::vector<std::string> FEditorLines;
  // The editor's text as last filled or saved: any difference is typed and not saved yet (a new line
  // just begun included, which the note's lines cannot tell).
  QString FEditorText;
  std::unique_ptr<QFileSystemWatcher> FWatcher;
  int FHolds = 0;
  bool FRefreshWaiting = false;
};

}  // namespace kalvora
