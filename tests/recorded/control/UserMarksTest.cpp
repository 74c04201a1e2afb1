// The bookmark and notepad tabs driven as a viewer drives them: the form's buttons, the mark
// dialog, clicks on the list's rows, the notepad's editor; what they show and what the user-data
// file holds afterwards.
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <optional>
#include <set>

#include "common/platform/AtomicFile.h"
#include "recorded/control/KalvoraUserMarks.h"
#include "recorded/model/KelUtils.h"
#include "tests/recorded/control/KalvoraControlFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QtTestApp.h"

namespace kalvora {
namespace test {
namespace {

// A courseware two minutes long, so that a mark can be jumped to anywhere in it.
std::string LongCoursewareXml(const std::string& id) {
  return "<kelcourseware ver=\"2.0\" id=\"" + id +
         "\"><content><stream name=\"lecture\"><resources>"
         "<resource time=\"00:00:00.000\" type=\"html\" url=\"p1.html\"/>"
         "<resource time=\"00:02:00.000\" type=\"html\" url=\"p2.html\"/>"
         "</resources></stream></content></kelcourseware>";
}

// What the mark dialog showed when it opened.
struct RDialogSeen {
  std::string Caption;
  std::string Time;  // the three spin editors, as "h:m:s"
  std::string Title;
  QPoint Pos;
};

enum class TClose { Ok, Cancel, Esc };

// How the test fills the dialog and closes it; fields left empty are not touched.
struct RAnswer {
  std::optional<std::array<int, 3>> Time;
  std::optional<std::string> Title;
  TClose Close = TClose::Ok;
  // Done while the dialog is open, before it is closed.
  std::function<void()> Meanwhile = {};
};

class UserMarksTest : public KalvoraPlayerControlTest {
 protected:
  // Opens in control (the test's own by default) a courseware two minutes long, whose user-data
  // file holds userData when given.
  void Open(const std::string& id, const std::string& userData = "", IDispatch* control = nullptr) {
    std::string path =
        FDir.Write("cw/" + id + ".kcw", TDataEncryptDecrypt::EncodeToString(LongCoursewareXml(id)));
    if (!userData.empty()) FDir.Write("docs/Brannok/Kalvora/" + id + ".xml", userData);
    PutProperty(control ? control : FControl.Get(), u"CourseWare", TVariant::FromUtf8(path));
  }
  static std::string FileWithMarks(const std::string& marks, const std::string& note = "") {
    return "<keluserdata ver=\"2.0\"><user_mark>" + marks + "</user_mark><user_note note=\"" + note +
           "\"/></keluserdata>";
  }

  // A second control in the same process, as a host's second window shows one: its form.
  QWidget* SecondForm(TComPtr<IDispatch>& control) {
    control = CreateObject("KalvoraPlayer.KalvoraPlayerForm");
    void* widget = nullptr;
    EXPECT_EQ(control.As<IWidgetControl>(IID_IWidgetControl)->GetWidget(&widget), S_OK);
    return static_cast<QWidget*>(widget);
  }

  template <typename T>
  T* Widget(const char* name) const {
    T* w = FForm->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QTreeWidget* List() const { return Widget<QTreeWidget>("ListViewUserMark"); }

  // Clicks a button of the form. If the mark dialog opens, what it shows is returned and it is
  // answered; nullopt when no dialog opened.
  std::optional<RDialogSeen> Press(const char* button, const RAnswer& answer = {}) {
    std::optional<RDialogSeen> seen;
    QTimer inDialog;
    inDialog.setSingleShot(true);
    QObject::connect(&inDialog, &QTimer::timeout, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      auto* hour = dialog->findChild<QSpinBox*>("SpinEditHour");
      auto* min = dialog->findChild<QSpinBox*>("SpinEditMin");
      auto* sec = dialog->findChild<QSpinBox*>("SpinEditSec");
      auto* title = dialog->findChild<QLineEdit*>("suiEditTitle");
      seen = RDialogSeen{dialog->windowTitle().toStdString(),
                         std::to_string(hour->value()) + ":" + std::to_string(min->value()) + ":" +
                             std::to_string(sec->value()),
                         title->text().toStdString(), dialog->pos()};
      if (answer.Time) {
        hour->setValue((*answer.Time)[0]);
        min->setValue((*answer.Time)[1]);
        sec->setValue((*answer.Time)[2]);
      }
      if (answer.Title) title->setText(QString::fromStdString(*answer.Title));
      if (answer.Meanwhile) answer.Meanwhile();
      switch (answer.Close) {
        case TClose::Ok:
          dialog->findChild<QPushButton*>("suiButOk")->click();
          break;
        case TClose::Cancel:
          dialog->findChild<QPushButton*>("suiButCancel")->click();
          break;
        case TClose::Esc: {
          QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
          QApplication::sendEvent(dialog, &esc);
          break;
        }
      }
    });
    inDialog.start(0);
    Widget<QPushButton>(button)->click();
    inDialog.stop();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog closed";
    return seen;
  }
  void AddMark(int h, int m, int s, const std::string& title) {
    ASSERT_TRUE(Press("suiButtonAddUserMark", {std::array{h, m, s}, title}));
  }

  // A left click on a row of the marks list, as the mouse gives it.
  void ClickRow(int row) {
    QTreeWidget* list = List();
    QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(list->viewport(), &e);
    }
  }

  void SetNote(const std::string& text) {
    Widget<QTextEdit>("RichEditNote")->setPlainText(QString::fromStdString(text));
  }

  // The marks of a user-data file as "hh:mm:ss.zzz title", and its note lines.
  std::vector<std::string> FileMarks(const std::string& id) const {
    TUserData data;
    data.FileName = UserDataFile(id).string();
    data.Load();
    std::vector<std::string> marks;
    for (auto& m : data.Marks) marks.push_back(FormatClockMs(m.Time) + " " + m.Text);
    return marks;
  }
  std::vector<std::string> FileNote(const std::string& id) const {
    TUserData data;
    data.FileName = UserDataFile(id).string();
    data.Load();
    return data.NoteLines;
  }
  std::string FileBytes(const std::string& id) const {
    return lecture::ReadWholeFile(UserDataFile(id).string());
  }

  using TRows = std::vector<std::string>;
};

TEST_F(UserMarksTest, AddingKeepsTimeOrderAndTheSameTimeReplaces) {
  Open("order",
       FileWithMarks("<mark time=\"00:01:00.000\" text=\"one\"/><mark time=\"00:02:00.000\" text=\"two\"/>"));
  ASSERT_EQ(MarkRows(), (TRows{"00:01:00 one", "00:02:00 two"}));
  const QPoint underTabs = Pages()->mapToGlobal(QPoint(0, 0));

  struct RStep {
    std::array<int, 3> Time;
    const char* Title;
    const char* OpenedWith;  // the dialog's time when it opened: the last result's
    TRows Rows;
  };
  const RStep steps[] = {
      {{0, 1, 30}, "between", "0:0:0", {"00:01:00 one", "00:01:30 between", "00:02:00 two"}},
      {{0, 0, 10}, "first", "0:1:30", {"00:00:10 first", "00:01:00 one", "00:01:30 between", "00:02:00 two"}},
      {{0, 5, 0},
       "last",
       "0:0:10",
       {"00:00:10 first", "00:01:00 one", "00:01:30 between", "00:02:00 two", "00:05:00 last"}},
      {{0, 1, 0},
       "one again",
       "0:5:0",
       {"00:00:10 first", "00:01:00 one again", "00:01:30 between", "00:02:00 two", "00:05:00 last"}},
  };
  for (auto& s : steps) {
    SCOPED_TRACE(s.Title);
    auto seen = Press("suiButtonAddUserMark", {s.Time, s.Title});
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->Caption, "添加书签");
    EXPECT_EQ(seen->Time, s.OpenedWith);
    EXPECT_EQ(seen->Title, "") << "a new mark starts without a title";
    EXPECT_EQ(seen->Pos, underTabs);
    EXPECT_EQ(MarkRows(), s.Rows);
    // Saved at once, in the same order, with millisecond clock text.
    TRows saved;
    for (auto& row : s.Rows) saved.push_back(row.substr(0, 8) + ".000" + row.substr(8));
    EXPECT_EQ(FileMarks("order"), saved);
  }
  EXPECT_TRUE(FBoxes.Messages.empty());

  // Cancel adds nothing and leaves the file alone; the dialog still remembers its last result.
  const std::string before = FileBytes("order");
  auto seen = Press("suiButtonAddUserMark", {std::array{9, 9, 9}, "no", TClose::Cancel});
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->Time, "0:1:0");
  EXPECT_EQ(MarkRows().size(), 5u);
  EXPECT_EQ(FileBytes("order"), before);
  EXPECT_EQ(Press("suiButtonAddUserMark", {{}, {}, TClose::Esc})->Time, "0:1:0");
}

TEST_F(UserMarksTest, AChangeKeepsWholeSecondsAndThePlaceOfTheMark) {
  Open("edit", FileWithMarks(
                   "<mark time=\"00:01:02.500\" text=\"half\"/><mark time=\"00:01:40.000\" text=\"next\"/>"));
  EXPECT_EQ(MarkRows(), (TRows{"00:01:02 half", "00:01:40 next"}));

  // Beside a mark at 00:01:02.500 a new one at 00:01:02 is no exact match: it adds a row before it.
  AddMark(0, 1, 2, "beside");
  EXPECT_EQ(MarkRows(), (TRows{"00:01:02 beside", "00:01:02 half", "00:01:40 next"}));
  EXPECT_EQ(FileMarks("edit"), (TRows{"00:01:02.000 beside", "00:01:02.500 half", "00:01:40.000 next"}));

  // Changing it, even without touching its time, stores the whole second the row shows.
  ClickRow(1);
  auto seen = Press("suiButModifyUserMark");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->Caption, "修改书签");
  EXPECT_EQ(seen->Time, "0:1:2");
  EXPECT_EQ(seen->Title, "half");
  EXPECT_EQ(FileMarks("edit"), (TRows{"00:01:02.000 beside", "00:01:02.000 half", "00:01:40.000 next"}));

  // A time moved past the next mark leaves the list out of order; a later add still goes before
  // the first mark whose time is not smaller.
  ClickRow(0);
  Press("suiButModifyUserMark", {std::array{0, 1, 50}, "moved"});
  EXPECT_EQ(MarkRows(), (TRows{"00:01:50 moved", "00:01:02 half", "00:01:40 next"}));
  AddMark(0, 1, 45, "later");
  EXPECT_EQ(MarkRows(), (TRows{"00:01:45 later", "00:01:50 moved", "00:01:02 half", "00:01:40 next"}));
  EXPECT_EQ(FileMarks("edit"),
            (TRows{"00:01:45.000 later", "00:01:50.000 moved", "00:01:02.000 half", "00:01:40.000 next"}));

  // The change dialog opens with the selected mark's values, and the add dialog after it with the
  // change's result: the dialog remembers its last answer whichever asked.
  ClickRow(2);
  seen = Press("suiButModifyUserMark", {std::array{0, 0, 7}, "not taken", TClose::Cancel});
  EXPECT_EQ(seen->Time, "0:1:2");
  EXPECT_EQ(seen->Title, "half");
  EXPECT_EQ(MarkRows()[2], "00:01:02 half");
  EXPECT_EQ(Press("suiButtonAddUserMark", {{}, {}, TClose::Cancel})->Time, "0:1:2");
  EXPECT_TRUE(FBoxes.Messages.empty());
}

TEST_F(UserMarksTest, ClickingAMarkJumpsToItsWholeSecond) {
  Open("jump",
       FileWithMarks("<mark time=\"00:01:02.500\" text=\"a\"/><mark time=\"00:00:05.000\" text=\"b\"/>"));
  struct RCase {
    int Row;
    std::int32_t Position;
  };
  for (auto c : {RCase{0, 62000}, RCase{1, 5000}}) {
    ClickRow(c.Row);
    EXPECT_EQ(Get(u"Position"), TVariant(c.Position));
  }
  // With the courseware closed the marks stay, and a click on one does nothing.
  Call(u"Close");
  ClickRow(0);
  EXPECT_EQ(MarkRows().size(), 2u);
  EXPECT_TRUE(FBoxes.Messages.empty());
}

TEST_F(UserMarksTest, RemovingAsksFirstAndCancelChangesNothing) {
  Open("remove",
       FileWithMarks("<mark time=\"00:00:01.000\" text=\"a\"/><mark time=\"00:00:02.000\" text=\"b\"/>"));
  const std::string before = FileBytes("remove");

  // Nothing selected: neither the change dialog nor the question shows.
  EXPECT_FALSE(Press("suiButModifyUserMark"));
  EXPECT_FALSE(Press("suiButtonRemoveUserMark"));
  EXPECT_TRUE(FBoxes.Messages.empty());

  ClickRow(1);
  FBoxes.Answers = {TMsgResult::Cancel};
  EXPECT_FALSE(Press("suiButtonRemoveUserMark"));
  ASSERT_EQ(FBoxes.Messages.size(), 1u);
  EXPECT_EQ(FBoxes.Messages[0].Text, "确定删除选定的书签吗？");
  EXPECT_EQ(FBoxes.Messages[0].Caption, "提示");
  EXPECT_EQ(FBoxes.Messages[0].Icon, TMsgIcon::Question);
  EXPECT_EQ(FBoxes.Messages[0].Buttons, TMsgButtons::OkCancel);
  EXPECT_EQ(MarkRows(), (TRows{"00:00:01 a", "00:00:02 b"}));
  EXPECT_EQ(FileBytes("remove"), before);

  FBoxes.Answers = {TMsgResult::Ok};
  Press("suiButtonRemoveUserMark");
  EXPECT_EQ(MarkRows(), (TRows{"00:00:01 a"}));
  EXPECT_EQ(FileMarks("remove"), (TRows{"00:00:01.000 a"}));
  EXPECT_TRUE(List()->selectedItems().isEmpty());
}

TEST_F(UserMarksTest, HoursOfAHundredAndMoreAreEnteredShownAndReadBack) {
  Open("hours");
  struct RCase {
    std::array<int, 3> Entered;
    const char* Row;
    const char* Saved;
  };
  const RCase cases[] = {
      {{100, 0, 0}, "100:00:00", "100:00:00.000"},
      {{596, 31, 23}, "596:31:23", "596:31:23.000"},
      // The last whole second 32-bit milliseconds hold; the editors go no further.
      {{1193, 59, 59}, "1193:02:47", "1193:02:47.000"},
  };
  TRows rows, saved;
  for (auto& c : cases) {
    SCOPED_TRACE(c.Row);
    AddMark(c.Entered[0], c.Entered[1], c.Entered[2], c.Row);
    rows.push_back(std::string(c.Row) + " " + c.Row);
    saved.push_back(std::string(c.Saved) + " " + c.Row);
    EXPECT_EQ(MarkRows(), rows);
    EXPECT_EQ(FileMarks("hours"), saved);
  }
  // Read back on the next opening, and offered again by the change dialog as they were.
  Open("hours");
  EXPECT_EQ(MarkRows(), rows);
  ClickRow(0);
  EXPECT_EQ(Press("suiButModifyUserMark", {{}, {}, TClose::Cancel})->Time, "100:0:0");
}

TEST_F(UserMarksTest, TheNoteIsSavedWithItsLineBreaksAndCancelRestoresIt) {
  struct RCase {
    const char* Typed;
    std::vector<std::string> Lines;  // in the file
    const char* Shown;               // on the next opening
  };
  const RCase cases[] = {
      {"one line", {"one line"}, "one line"},
      {"a\nb", {"a", "b"}, "a\nb"},
      {"a\n\n第三行", {"a", "", "第三行"}, "a\n\n第三行"},
      {"ends with a break\n", {"ends with a break"}, "ends with a break"},
      {"then a blank line\n\n", {"then a blank line", ""}, "then a blank line\n\n"},
      {"", {}, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    Open("note");
    SetNote(c.Typed);
    Press("suiButtonSaveNote");
    EXPECT_EQ(FileNote("note"), c.Lines);
    SetNote("typed and not saved");
    Press("suiButtonCancelNote");
    EXPECT_EQ(Note(), c.Shown);
    Call(u"Close");
    Open("note");
    EXPECT_EQ(Note(), c.Shown);
  }
  EXPECT_TRUE(FBoxes.Messages.empty());
}

TEST_F(UserMarksTest, AFailedSaveIsShownAndLosesNothing) {
  struct RCase {
    const char* Name;
    // Makes the next save fail; returns false when it cannot here.
    std::function<bool()> Break;
    std::function<void()> Mend;
  };
  std::unique_ptr<lecture::test::TFileSizeLimit> limit;
  const std::filesystem::path folder = UserDataFile("x").parent_path();
  const RCase cases[] = {
      {"file size limit",
       [&] {
         limit = std::make_unique<lecture::test::TFileSizeLimit>(
             std::filesystem::file_size(UserDataFile("fail")));
         return limit->Set();
       },
       [&] { limit.reset(); }},
      {"read-only folder",
       [&] {
         // The superuser writes into any folder; the file size limit stands in for it then.
         if (::geteuid() == 0) return false;
         std::filesystem::permissions(folder, std::filesystem::perms::owner_write,
                                      std::filesystem::perm_options::remove);
         return true;
       },
       [&] {
         std::filesystem::permissions(folder, std::filesystem::perms::owner_write,
                                      std::filesystem::perm_options::add);
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(UserDataFile("fail"));
    FBoxes.Messages.clear();
    Open("fail");
    AddMark(0, 0, 1, "kept");
    SetNote("kept note");
    Press("suiButtonSaveNote");
    const std::string before = FileBytes("fail");

    if (!c.Break()) {
      std::printf("(%s: cannot be made here, the case is left out)\n", c.Name);
      continue;
    }
    AddMark(0, 0, 2, "new");
    SetNote("kept note\nand more");
    Press("suiButtonSaveNote");
    ClickRow(0);
    FBoxes.Answers = {TMsgResult::Ok};
    Press("suiButtonRemoveUserMark");
    c.Mend();

    // Each failed save was shown; the screen holds every change, the old file stands whole.
    ASSERT_EQ(FBoxes.Messages.size(), 4u);  // add, note, the question, remove
    for (std::size_t i : {0u, 1u, 3u}) {
      EXPECT_EQ(FBoxes.Messages[i].Text.rfind("未能保存书签和记事本：", 0), 0u) << FBoxes.Messages[i].Text;
      EXPECT_EQ(FBoxes.Messages[i].Icon, TMsgIcon::Error);
    }
    EXPECT_EQ(MarkRows(), (TRows{"00:00:02 new"}));
    EXPECT_EQ(Note(), "kept note\nand more");
    EXPECT_EQ(FileBytes("fail"), before);
    std::set<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"fail.xml", "fail.xml.lock"}))
        << "no temporary file is left behind";

    // The next save that succeeds writes everything.
    AddMark(0, 0, 3, "after");
    EXPECT_EQ(FileMarks("fail"), (TRows{"00:00:02.000 new", "00:00:03.000 after"}));
    EXPECT_EQ(FileNote("fail"), (std::vector<std::string>{"kept note", "and more"}));
    EXPECT_EQ(FBoxes.Messages.size(), 4u);
  }
}

TEST_F(UserMarksTest, BeforeAnyCoursewareAChangeStaysOnScreenAndTheFailureIsShown) {
  AddMark(0, 0, 4, "nowhere");
  EXPECT_EQ(MarkRows(), (TRows{"00:00:04 nowhere"}));
  ASSERT_EQ(FBoxes.Messages.size(), 1u);
  EXPECT_NE(FBoxes.Messages[0].Text.find("no courseware is open"), std::string::npos)
      << FBoxes.Messages[0].Text;
  ClickRow(0);  // no courseware to jump in: nothing happens
  EXPECT_EQ(FBoxes.Messages.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(FDir.Path() / "docs"));

  // The first courseware opened shows its own marks, not the ones that had nowhere to go.
  Open("first");
  EXPECT_TRUE(MarkRows().empty());
  EXPECT_TRUE(FileMarks("first").empty());
}

TEST_F(UserMarksTest, TwoControlsKeepTheirOwnMarksNotesAndDialogs) {
  TComPtr<IDispatch> second;
  QWidget* firstForm = FForm;
  QWidget* secondForm = SecondForm(second);
  ASSERT_NE(secondForm, nullptr);

  Open("left");
  Open("right", "", second.Get());

  struct RStep {
    QWidget* Form;
    std::array<int, 3> Time;
    const char* Title;
    const char* Note;
  };
  const RStep steps[] = {
      {firstForm, {0, 0, 11}, "left mark", "left note"},
      {secondForm, {0, 0, 22}, "right mark", "right note"},
  };
  for (auto& s : steps) {
    FForm = s.Form;
    auto seen = Press("suiButtonAddUserMark", {s.Time, s.Title});
    EXPECT_EQ(seen->Time, "0:0:0") << "each control's dialog remembers only its own answers";
    SetNote(s.Note);
    Press("suiButtonSaveNote");
  }
  EXPECT_EQ(FileMarks("left"), (TRows{"00:00:11.000 left mark"}));
  EXPECT_EQ(FileNote("left"), std::vector<std::string>{"left note"});
  EXPECT_EQ(FileMarks("right"), (TRows{"00:00:22.000 right mark"}));
  EXPECT_EQ(FileNote("right"), std::vector<std::string>{"right note"});
  FForm = firstForm;
  EXPECT_EQ(MarkRows(), (TRows{"00:00:11 left mark"}));
  FForm = secondForm;
  EXPECT_EQ(MarkRows(), (TRows{"00:00:22 right mark"}));
  FForm = firstForm;
  EXPECT_TRUE(FBoxes.Messages.empty());
}

// Two windows on one courseware, used as two viewers would: each sees the other's marks and note
// lines come in, and neither loses what the other saved, not even while a dialog or unsaved text
// of its own is open.
TEST_F(UserMarksTest, TwoControlsOnOneCoursewareKeepEachOthersMarksAndNote) {
  TComPtr<IDispatch> second;
  QWidget* left = FForm;
  QWidget* right = SecondForm(second);
  ASSERT_NE(right, nullptr);
  Open("shared", FileWithMarks("<mark time=\"00:00:05.000\" text=\"old\"/>", "notes&#13;&#10;"));
  Open("shared", "", second.Get());
  auto rowsOf = [&](QWidget* form) {
    FForm = form;
    return MarkRows();
  };
  auto noteOf = [&](QWidget* form) {
    FForm = form;
    return Note();
  };

  FForm = left;
  AddMark(0, 0, 11, "left mark");
  const TRows both1 = {"00:00:05 old", "00:00:11 left mark"};
  EXPECT_TRUE(WaitFor([&] { return rowsOf(right) == both1; }))
      << "the other window shows it when the file changes";

  // The right window's add dialog is open while another program adds a mark: both are kept.
  FForm = right;
  AddMark(0, 0, 22, "right mark");
  ASSERT_TRUE(Press("suiButtonAddUserMark", {std::array{0, 0, 33}, "in the dialog", TClose::Ok, [&] {
                                               TUserData other;
                                               other.FileName = UserDataFile("shared").string();
                                               other.Load();
                                               other.Marks.push_back({44000, "other program"});
                                               other.Save();
                                               QCoreApplication::processEvents();
                                             }}));
  const TRows all = {"00:00:05 old", "00:00:11 left mark", "00:00:22 right mark", "00:00:33 in the dialog",
                     "00:00:44 other program"};
  EXPECT_EQ(rowsOf(right), all);
  EXPECT_EQ(FileMarks("shared"),
            (TRows{"00:00:05.000 old", "00:00:11.000 left mark", "00:00:22.000 right mark",
                   "00:00:33.000 in the dialog", "00:00:44.000 other program"}));
  EXPECT_TRUE(WaitFor([&] { return rowsOf(left) == all; }));

  // A removal in one window goes from the other's list too.
  FForm = left;
  ClickRow(0);
  FBoxes.Answers = {TMsgResult::Ok};
  Press("suiButtonRemoveUserMark");
  FBoxes.Messages.clear();  // the question
  EXPECT_TRUE(WaitFor([&] { return rowsOf(right) == TRows(all.begin() + 1, all.end()); }));

  // Note lines: a saved line shows in the other window's editor; text typed there and not saved
  // stays, and is merged with the other's lines when it is saved.
  FForm = left;
  SetNote("notes\nleft line");
  Press("suiButtonSaveNote");
  EXPECT_TRUE(WaitFor([&] { return noteOf(right) == "notes\nleft line"; }));
  FForm = right;
  SetNote("notes\nleft line\nright line");
  FForm = left;
  SetNote("notes\nleft line\nleft again");
  Press("suiButtonSaveNote");
  AddMark(0, 0, 55, "after the note");
  EXPECT_TRUE(WaitFor([&] { return rowsOf(right).back() == "00:00:55 after the note"; }))
      << "the right window has taken in the file since the note changed";
  EXPECT_EQ(noteOf(right), "notes\nleft line\nright line") << "unsaved text is not replaced";
  Press("suiButtonSaveNote");
  const std::vector<std::string> lines = {"notes", "left line", "left again", "right line"};
  EXPECT_EQ(FileNote("shared"), lines);
  EXPECT_EQ(noteOf(right), "notes\nleft line\nleft again\nright line");
  EXPECT_TRUE(WaitFor([&] { return noteOf(left) == "notes\nleft line\nleft again\nright line"; }));
  EXPECT_TRUE(FBoxes.Messages.empty());
  FForm = left;
}

// A user-data file that cannot be read is kept as a numbered copy, never over an earlier one, and
// the viewer is told where; at the opening, and when it is found so by a save.
TEST_F(UserMarksTest, ADamagedFileIsKeptAsNumberedCopiesAndTheViewerIsTold) {
  const std::string copy = UserDataFile("broken").string() + ".damaged";
  struct RStep {
    const char* Name;
    std::string Garbage;
    std::function<void()> Then;  // what finds the damage
    std::string Copy;
  };
  const RStep steps[] = {
      {"at the opening", "<keluserdata><user_mark>", [&] { Open("broken"); }, copy},
      {"at the next opening", "not xml at all", [&] { Open("broken"); }, copy + ".1"},
      {"by a save", "<other/>", [&] { AddMark(0, 0, 3, "after"); }, copy + ".2"},
  };
  std::vector<std::pair<std::string, std::string>> kept;
  for (auto& step : steps) {
    SCOPED_TRACE(step.Name);
    FDir.Write("docs/Brannok/Kalvora/broken.xml", step.Garbage);
    FBoxes.Messages.clear();
    step.Then();
    ASSERT_EQ(FBoxes.Messages.size(), 1u);
    EXPECT_EQ(FBoxes.Messages[0].Text, TKalvoraUserMarks::DamagedCopyText + step.Copy);
    EXPECT_EQ(FBoxes.Messages[0].Icon, TMsgIcon::Warning);
    kept.emplace_back(step.Copy, step.Garbage);
    for (auto& [name, content] : kept) EXPECT_EQ(lecture::ReadWholeFile(name), content) << name;
  }
  // What the window showed is in the new file.
  EXPECT_EQ(FileMarks("broken"), (TRows{"00:00:03.000 after"}));
  EXPECT_EQ(MarkRows(), (TRows{"00:00:03 after"}));
}

// A mark at a time no mark can have is not listed as another time: the viewer is told, and the
// file keeps it as written through later changes.
TEST_F(UserMarksTest, AMarkOutOfRangeIsToldAndKeptAsWritten) {
  Open("range", FileWithMarks("<mark time=\"99999999:99:99.999\" text=\"far\"/>"
                              "<mark time=\"00:00:07.000\" text=\"near\"/>"));
  ASSERT_EQ(FBoxes.Messages.size(), 1u);
  EXPECT_EQ(FBoxes.Messages[0].Text,
            std::string(TKalvoraUserMarks::RefusedMarksText) + "\n99999999:99:99.999 far");
  EXPECT_EQ(MarkRows(), (TRows{"00:00:07 near"}));
  AddMark(0, 0, 8, "added");
  EXPECT_NE(FileBytes("range").find("<mark time=\"99999999:99:99.999\" text=\"far\""), std::string::npos)
      << FileBytes("range");
  EXPECT_EQ(FileMarks("range"), (TRows{"00:00:07.000 near", "00:00:08.000 added"}));
}

}  // namespace
}  // namespace test
}  // namespace kalvora
