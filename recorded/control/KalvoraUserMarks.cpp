#include "recorded/control/KalvoraUserMarks.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <optional>

#include "common/platform/DocumentsFolder.h"
#include "common/platform/MessageBox.h"
#include "recorded/control/KalvoraPlayerFormImpl.h"
#include "recorded/control/uFormAddUserMark.h"
#include "recorded/model/KelUtils.h"
#include "recorded/userdata/UserDataMerge.h"

namespace kalvora {

namespace {

constexpr const char* ErrorCaption = "KalvoraPlayer";

std::string Tr(const char* text) {
  return QCoreApplication::translate("KalvoraPlayerForm", text).toStdString();
}

// A handler of a button or list runs inside Qt's event delivery, which no exception may cross:
// a failure is shown to the viewer as the framework's error box would.
void Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    lecture::MessageBoxes().Show(e.what(), ErrorCaption, lecture::TMsgIcon::Error, lecture::TMsgButtons::Ok);
  }
}

}  // namespace

int FindMarkByTime(const std::vector<RUserMark>& marks, std::uint32_t time) {
  for (std::size_t i = 0; i < marks.size(); ++i)
    if (marks[i].Time == time) return static_cast<int>(i);
  return -1;
}

int MarkInsertIndex(const std::vector<RUserMark>& marks, std::uint32_t time) {
  for (std::size_t i = 0; i < marks.size(); ++i)
    if (marks[i].Time >= time) return static_cast<int>(i);
  return static_cast<int>(marks.size());
}

std::string EditorTextOf(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  // A last line that is blank needs its own line break, or reading the text back would lose it.
  if (!lines.empty() && lines.back().empty()) text += '\n';
  return text;
}

class TKalvoraUserMarks::THold {
 public:
  explicit THold(TKalvoraUserMarks& marks) : FMarks(marks) { ++FMarks.FHolds; }
  ~THold() {
    if (--FMarks.FHolds == 0 && FMarks.FRefreshWaiting) FMarks.RefreshFromFile();
  }
  THold(const THold&) = delete;
  THold& operator=(const THold&) = delete;

 private:
  TKalvoraUserMarks& FMarks;
};

TKalvoraUserMarks::TKalvoraUserMarks(TKalvoraPlayerForm& form)
    : FForm(form), FWatcher(std::make_unique<QFileSystemWatcher>()) {
  auto connect = [this](QPushButton* button, void (TKalvoraUserMarks::*handler)()) {
    QObject::connect(button, &QPushButton::clicked, button,
                     [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  connect(form.suiButtonAddUserMark, &TKalvoraUserMarks::suiButtonAddUserMarkClick);
  connect(form.suiButModifyUserMark, &TKalvoraUserMarks::suiButModifyUserMarkClick);
  connect(form.suiButtonRemoveUserMark, &TKalvoraUserMarks::suiButtonRemoveUserMarkClick);
  connect(form.suiButtonSaveNote, &TKalvoraUserMarks::suiButtonSaveNoteClick);
  connect(form.suiButtonCancelNote, &TKalvoraUserMarks::suiButtonCancelNoteClick);
  QObject::connect(form.ListViewUserMark, &QTreeWidget::itemClicked, form.ListViewUserMark,
                   [this] { Guarded([&] { ListViewUserMarkClick(); }); });
  // The file is replaced whole by every writer: the watch on the file itself ends with the old one,
  // so the folder is watched too and the file watched again.
  auto changed = [this] {
    const QString file = QString::fromStdString(FForm.UserData().FileName);
    if (!file.isEmpty() && !FWatcher->files().contains(file) && lecture::FileExists(file.toStdString()))
      FWatcher->addPath(file);
    RefreshFromFile();
  };
  QObject::connect(FWatcher.get(), &QFileSystemWatcher::fileChanged, FWatcher.get(), changed);
  QObject::connect(FWatcher.get(), &QFileSystemWatcher::directoryChanged, FWatcher.get(), changed);
  QObject::connect(form.suiPageControlInfo, &QTabWidget::currentChanged, form.suiPageControlInfo, [this] {
    QWidget* shown = FForm.suiPageControlInfo->currentWidget();
    if (shown == FForm.suiTabSheetUserMark || shown == FForm.suiTabSheetUserNote) RefreshFromFile();
  });
  form.UserData().OnDamagedCopy = [](const std::string& copy) {
    lecture::MessageBoxes().Show(Tr(DamagedCopyText) + copy, ErrorCaption, lecture::TMsgIcon::Warning,
                                 lecture::TMsgButtons::Ok);
  };
}

void TKalvoraUserMarks::LoadUserData(const std::string& fileName) {
  TUserData& data = FForm.UserData();
  // A store bound before holds another courseware's marks and note: none of them may show here or
  // go into the new file.
  data.Bind(fileName);
  Watch("");
  FShownMarks.clear();
  FEditorLines.clear();
  FEditorText.clear();
  FForm.ListViewUserMark->clear();
  FForm.RichEditNote->clear();
  if (!lecture::FileExists(fileName)) data.Save();
  try {
    data.Load();
  } catch (...) {
    // A file this store cannot read must not be overwritten by the next change of a mark.
    data.FileName.clear();
    throw;
  }
  // Kept as a copy and started over now, once, rather than by whichever change comes first.
  if (data.Damaged()) SaveUserData(false);
  ShowMarks(false);
  ShowNote();
  if (!data.RefusedMarks.empty()) {
    std::string text = Tr(RefusedMarksText);
    for (auto& mark : data.RefusedMarks) text += "\n" + mark.Time + " " + mark.Text;
    lecture::MessageBoxes().Show(text, ErrorCaption, lecture::TMsgIcon::Warning, lecture::TMsgButtons::Ok);
  }
  Watch(fileName);
}

void TKalvoraUserMarks::Watch(const std::string& fileName) {
  if (!FWatcher->files().isEmpty()) FWatcher->removePaths(FWatcher->files());
  if (!FWatcher->directories().isEmpty()) FWatcher->removePaths(FWatcher->directories());
  if (fileName.empty()) return;
  const QString file = QString::fromStdString(fileName);
  FWatcher->addPath(QFileInfo(file).absolutePath());
  if (lecture::FileExists(fileName)) FWatcher->addPath(file);
}

void TKalvoraUserMarks::RefreshFromFile() {
  if (FHolds > 0) {
    FRefreshWaiting = true;
    return;
  }
  FRefreshWaiting = false;
  // The place to come back to is saved from outside the tabs, and that save merges too.
  if (FForm.UserData().Refresh() || FShownMarks != FForm.UserData().Marks) ShowMarks(true);
  ShowNote();
}

void TKalvoraUserMarks::SyncRows() {
  if (FShownMarks != FForm.UserData().Marks) ShowMarks(true);
}

void TKalvoraUserMarks::ShowMarks(bool keepSelection) {
  const int row = keepSelection ? SelectedRow() : -1;
  std::optional<RUserMark> selected;
  if (row >= 0 && static_cast<std::size_t>(row) < FShownMarks.size())
    selected = FShownMarks[static_cast<std::size_t>(row)];
  QTreeWidget* list = FForm.ListViewUserMark;
  FShownMarks = FForm.UserData().Marks;
  list->clear();
  QTreeWidgetItem* again = nullptr;
  for (auto& mark : FShownMarks) {
    auto* item = new QTreeWidgetItem(list);
    ShowRow(item, mark);
    if (selected && !again && mark == *selected) again = item;
  }
  if (again) {
    list->setCurrentItem(again);
    again->setSelected(true);
  }
  FitTimeColumn();
}

void TKalvoraUserMarks::ShowNote() {
  const std::vector<std::string>& lines = FForm.UserData().NoteLines;
  QTextEdit* editor = FForm.RichEditNote;
  // Text typed and not saved yet stays: it is merged with the note when it is saved.
  if (editor->toPlainText() != FEditorText || lines == FEditorLines) return;
  FEditorLines = lines;
  // The cursor keeps its place, or stays at the end where the next line is typed.
  QTextCursor cursor = editor->textCursor();
  const bool atEnd = cursor.atEnd();
  const int position = cursor.position();
  const QString text = QString::fromStdString(EditorTextOf(lines));
  editor->setPlainText(text);
  FEditorText = text;
  if (atEnd) {
    editor->moveCursor(QTextCursor::End);
  } else {
    cursor = editor->textCursor();
    cursor.setPosition(std::min(position, static_cast<int>(text.size())));
    editor->setTextCursor(cursor);
  }
}

int TKalvoraUserMarks::FindMarkByTime(std::uint32_t time) const {
  return kalvora::FindMarkByTime(FForm.UserData().Marks, time);
}

int TKalvoraUserMarks::MarkInsertIndex(std::uint32_t time) const {
  return kalvora::MarkInsertIndex(FForm.UserData().Marks, time);
}

int TKalvoraUserMarks::SelectedRow() const {
  const auto selected = FForm.ListViewUserMark->selectedItems();
  return selected.isEmpty() ? -1 : FForm.ListViewUserMark->indexOfTopLevelItem(selected.front());
}

// A row shows its mark's time without milliseconds, then its title.
void TKalvoraUserMarks::ShowRow(QTreeWidgetItem* item, const RUserMark& mark) {
  item->setText(0, QString::fromStdString(FormatClock(mark.Time)));
  item->setText(1, QString::fromStdString(mark.Text));
  item->setTextAlignment(1, Qt::AlignCenter);
}

void TKalvoraUserMarks::FitTimeColumn() {
  // 60 px hold "00:00:00"; times of 100 hours and more get the room their third digit needs.
  QTreeWidget* list = FForm.ListViewUserMark;
  list->resizeColumnToContents(0);
  list->setColumnWidth(0, std::max(TimeColumnWidth, list->columnWidth(0)));
  FForm.ListViewUserMarkResize();
}

bool TKalvoraUserMarks::AskNewMark(RUserMark& mark) {
  TFormAddUserMark& dialog = *FForm.FormAddUserMark();
  dialog.setWindowTitle(QCoreApplication::translate("KalvoraPlayerForm", "添加书签"));
  // Over the page control's top left corner; the time is what the dialog last gave.
  dialog.move(FForm.suiPageControlInfo->mapToGlobal(QPoint(0, 0)));
  dialog.FTitle.clear();
  if (dialog.exec() != QDialog::Accepted) return false;
  mark = {dialog.FTime, dialog.FTitle};
  return true;
}

bool TKalvoraUserMarks::AskEditMark(RUserMark& mark) {
  TFormAddUserMark& dialog = *FForm.FormAddUserMark();
  dialog.setWindowTitle(QCoreApplication::translate("KalvoraPlayerForm", "修改书签"));
  dialog.FTime = mark.Time;
  dialog.FTitle = mark.Text;
  const bool ok = dialog.exec() == QDialog::Accepted;
  mark = {dialog.FTime, dialog.FTitle};
  return ok;
}

void TKalvoraUserMarks::suiButtonAddUserMarkClick() {
  THold hold(*this);
  SyncRows();
  RUserMark mark;
  if (!AskNewMark(mark)) return;
  auto& marks = FForm.UserData().Marks;
  // A mark at exactly the same millisecond is replaced; any other goes before the first mark
  // that is not earlier.
  if (int i = FindMarkByTime(mark.Time); i >= 0)
    marks[static_cast<std::size_t>(i)] = mark;
  else
    marks.insert(marks.begin() + MarkInsertIndex(mark.Time), mark);
  SaveUserData();
}

void TKalvoraUserMarks::suiButModifyUserMarkClick() {
  THold hold(*this);
  SyncRows();
  const int row = SelectedRow();
  if (row < 0) return;
  // The row shows whole seconds, and so the changed mark keeps whole seconds.
  QTreeWidgetItem* item = FForm.ListViewUserMark->topLevelItem(row);
  RUserMark mark{ParseClock(item->text(0).toStdString()), item->text(1).toStdString()};
  if (!AskEditMark(mark)) return;
  // The mark keeps its place even when its time now belongs elsewhere.
  FForm.UserData().Marks.at(static_cast<std::size_t>(row)) = mark;
  SaveUserData();
}

void TKalvoraUserMarks::suiButtonRemoveUserMarkClick() {
  THold hold(*this);
  SyncRows();
  const int row = SelectedRow();
  if (row < 0) return;
  if (lecture::MessageBoxes().Show(Tr(QT_TRANSLATE_NOOP("KalvoraPlayerForm", "确定删除选定的书签吗？")),
                                   Tr(QT_TRANSLATE_NOOP("KalvoraPlayerForm", "提示")),
                                   lecture::TMsgIcon::Question,
                                   lecture::TMsgButtons::OkCancel) != lecture::TMsgResult::Ok)
    return;
  auto& marks = FForm.UserData().Marks;
  marks.erase(marks.begin() + row);
  SaveUserData(false);
}

void TKalvoraUserMarks::ListViewUserMarkClick() {
  const int row = SelectedRow();
  if (row < 0 || !FForm.Player()) return;
  // To the whole second the row shows.
  FForm.Player()->SetPosition(static_cast<std::int32_t>(
      ParseClock(FForm.ListViewUserMark->topLevelItem(row)->text(0).toStdString())));
}

void TKalvoraUserMarks::suiButtonSaveNoteClick() {
  TUserData& data = FForm.UserData();
  // The editor's changes since it was filled, put into the note as the store holds it now (another
  // window's lines may have come in meanwhile).
  FEditorText = FForm.RichEditNote->toPlainText();
  const std::vector<std::string> typed = SplitNoteLines(FEditorText.toStdString());
  data.NoteLines = MergeLines(FEditorLines, typed, data.NoteLines);
  FEditorLines = typed;
  SaveUserData();
}

void TKalvoraUserMarks::suiButtonCancelNoteClick() {
  FEditorLines = FForm.UserData().NoteLines;
  FEditorText = QString::fromStdString(EditorTextOf(FEditorLines));
  FForm.RichEditNote->setPlainText(FEditorText);
}

void TKalvoraUserMarks::SaveUserData(bool keepSelection) {
  try {
    FForm.UserData().Save();
  } catch (const std::exception& e) {
    lecture::MessageBoxes().Show(Tr(SaveFailedText) + e.what(), ErrorCaption, lecture::TMsgIcon::Error,
                                 lecture::TMsgButtons::Ok);
  }
  ShowMarks(keepSelection);
  ShowNote();
}

}  // namespace kalvora
