#include "recorded/control/KalvoraUserMarks.h"

#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <functional>

#include "common/platform/DocumentsFolder.h"
#include "common/platform/MessageBox.h"
#include "recorded/control/KalvoraPlayerFormImpl.h"
#include "recorded/control/uFormAddUserMark.h"
#include "recorded/model/KelUtils.h"

namespace kalvora {

namespace {

constexpr const char* ErrorCaption = "KalvoraPlayer";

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

TKalvoraUserMarks::TKalvoraUserMarks(TKalvoraPlayerForm& form) : FForm(form) {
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
}

void TKalvoraUserMarks::LoadUserData(const std::string& fileName) {
  TUserData& data = FForm.UserData();
  // A store bound before holds another courseware's marks and note: none of them may show here or
  // go into the new file.
  data.Marks.clear();
  data.NoteLines.clear();
  FForm.ListViewUserMark->clear();
  FForm.RichEditNote->clear();
  data.FileName = fileName;
  if (!lecture::FileExists(fileName)) data.Save();
  try {
    data.Load();
  } catch (...) {
    // A file this store cannot read must not be overwritten by the next change of a mark.
    data.FileName.clear();
    throw;
  }
  for (auto& mark : data.Marks) ShowRow(new QTreeWidgetItem(FForm.ListViewUserMark), mark);
  FitTimeColumn();
  FForm.RichEditNote->setPlainText(QString::fromStdString(EditorTextOf(data.NoteLines)));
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
  dialog.setWindowTitle("添加书签");
  // Over the page control's top left corner; the time is what the dialog last gave.
  dialog.move(FForm.suiPageControlInfo->mapToGlobal(QPoint(0, 0)));
  dialog.FTitle.clear();
  if (dialog.exec() != QDialog::Accepted) return false;
  mark = {dialog.FTime, dialog.FTitle};
  return true;
}

bool TKalvoraUserMarks::AskEditMark(RUserMark& mark) {
  TFormAddUserMark& dialog = *FForm.FormAddUserMark();
  dialog.setWindowTitle("修改书签");
  dialog.FTime = mark.Time;
  dialog.FTitle = mark.Text;
  const bool ok = dialog.exec() == QDialog::Accepted;
  mark = {dialog.FTime, dialog.FTitle};
  return ok;
}

void TKalvoraUserMarks::suiButtonAddUserMarkClick() {
  RUserMark mark;
  if (!AskNewMark(mark)) return;
  auto& marks = FForm.UserData().Marks;
  // A mark at exactly the same millisecond is replaced; any other goes before the first mark
  // that is not earlier.
  int i = FindMarkByTime(mark.Time);
  if (i >= 0) {
    marks[static_cast<std::size_t>(i)] = mark;
    ShowRow(FForm.ListViewUserMark->topLevelItem(i), mark);
  } else {
    i = MarkInsertIndex(mark.Time);
    marks.insert(marks.begin() + i, mark);
    auto* item = new QTreeWidgetItem;
    FForm.ListViewUserMark->insertTopLevelItem(i, item);
    ShowRow(item, mark);
  }
  FitTimeColumn();
  SaveUserData();
}

void TKalvoraUserMarks::suiButModifyUserMarkClick() {
  const int row = SelectedRow();
  if (row < 0) return;
  // The row shows whole seconds, and so the changed mark keeps whole seconds.
  QTreeWidgetItem* item = FForm.ListViewUserMark->topLevelItem(row);
  RUserMark mark{ParseClock(item->text(0).toStdString()), item->text(1).toStdString()};
  if (!AskEditMark(mark)) return;
  // The mark keeps its place even when its time now belongs elsewhere.
  ShowRow(item, mark);
  FitTimeColumn();
  FForm.UserData().Marks.at(static_cast<std::size_t>(row)) = mark;
  SaveUserData();
}

void TKalvoraUserMarks::suiButtonRemoveUserMarkClick() {
  const int row = SelectedRow();
  if (row < 0) return;
  if (lecture::MessageBoxes().Show("确定删除选定的书签吗？", "提示", lecture::TMsgIcon::Question,
                                   lecture::TMsgButtons::OkCancel) != lecture::TMsgResult::Ok)
    return;
  auto& marks = FForm.UserData().Marks;
  marks.erase(marks.begin() + row);
  delete FForm.ListViewUserMark->takeTopLevelItem(row);
  FForm.ListViewUserMark->clearSelection();
  FitTimeColumn();
  SaveUserData();
}

void TKalvoraUserMarks::ListViewUserMarkClick() {
  const int row = SelectedRow();
  if (row < 0 || !FForm.Player()) return;
  // To the whole second the row shows.
  FForm.Player()->SetPosition(static_cast<std::int32_t>(
      ParseClock(FForm.ListViewUserMark->topLevelItem(row)->text(0).toStdString())));
}

void TKalvoraUserMarks::suiButtonSaveNoteClick() {
  FForm.UserData().NoteLines = SplitNoteLines(FForm.RichEditNote->toPlainText().toStdString());
  SaveUserData();
}

void TKalvoraUserMarks::suiButtonCancelNoteClick() {
  FForm.RichEditNote->setPlainText(QString::fromStdString(EditorTextOf(FForm.UserData().NoteLines)));
}

void TKalvoraUserMarks::SaveUserData() {
  try {
    FForm.UserData().Save();
  } catch (const std::exception& e) {
    lecture::MessageBoxes().Show(std::string(SaveFailedText) + e.what(), ErrorCaption,
                                 lecture::TMsgIcon::Error, lecture::TMsgButtons::Ok);
  }
}

}  // namespace kalvora
