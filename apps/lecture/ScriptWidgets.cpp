#include "apps/lecture/ScriptWidgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "apps/lecture/ReadyProgram.h"
#include "common/com/ScriptCall.h"
#include "common/platform/EventWait.h"
#include "common/ui/UserInput.h"

namespace lecture {

namespace {

class EWidgetLine : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RWidgetLine {
  std::string Verb;
  std::string Name;
  std::string Argument;  // the rest of the line, trimmed
};

std::string Trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// A value written the way dispatch lines write it ("text", numbers, true / false).
TVariant ScriptValue(const std::string& text) {
  RScriptLine line = ParseScriptLine("value = " + text);
  return line.Args.at(0);
}

RWidgetLine Parse(const std::string& text) {
  std::string rest = Trimmed(text).substr(2);
  RWidgetLine line;
  auto word = [&rest] {
    rest = Trimmed(rest);
    if (!rest.empty() && rest.front() == '"') {
      // A quoted name ends at the first quote no backslash escapes.
      std::size_t end = 1;
      while (end < rest.size() && rest[end] != '"') end += rest[end] == '\\' ? 2 : 1;
      if (end >= rest.size()) throw EScriptSyntax("unterminated text: " + rest);
      std::string quoted = rest.substr(0, end + 1);
      rest = rest.substr(end + 1);
      return ScriptValue(quoted).AsUtf8();
    }
    const auto end = rest.find_first_of(" \t");
    std::string w = rest.substr(0, end);
    rest = end == std::string::npos ? std::string() : rest.substr(end);
    return w;
  };
  line.Verb = word();
  line.Name = word();
  line.Argument = Trimmed(rest);
  if (line.Verb.empty() || line.Name.empty()) throw EScriptSyntax("ui VERB NAME expected: " + text);
  return line;
}

QString Plain(const QString& buttonText) {
  QString t = buttonText;
  return t.remove('&');
}

// The tab widget holding page, when page is one of its pages.
QTabWidget* TabsOf(QWidget* page) {
  auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
  return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

// A widget is on screen, or is a page whose tab is.
bool OnScreen(QWidget* w) {
  if (w->isVisible()) return true;
  QTabWidget* tabs = TabsOf(w);
  return tabs && tabs->isVisible() && tabs->isTabVisible(tabs->indexOf(w));
}

// The text a button shows: a push or tool button's caption, or the caption an image button draws
// on its picture, which it keeps in a "text" property of its own.
QString ShownText(QWidget* w) {
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return Plain(button->text());
  if (w->dynamicPropertyNames().contains("text")) return w->property("text").toString();
  return {};
}

QWidget* FindIn(QWidget* root, const QString& name) {
  // Only what is on screen can be used, as for a person.
  if (!root || !root->isVisible()) return nullptr;
  if (root->objectName() == name) return root;
  for (auto* w : root->findChildren<QWidget*>(name))
    if (OnScreen(w)) return w;
  for (auto* w : root->findChildren<QWidget*>())
    if (w->isVisible() && !name.isEmpty() && ShownText(w) == name) return w;
  for (auto* tabs : root->findChildren<QTabWidget*>())
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->isTabVisible(i) && tabs->tabText(i) == name) return tabs->widget(i);
  return nullptr;
}

QWidget* Find(QWidget* window, const std::string& name) {
  const QString n = QString::fromStdString(name);
  if (QWidget* w = FindIn(QApplication::activeModalWidget(), n)) return w;
  if (QWidget* w = FindIn(window, n)) return w;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (QWidget* w = FindIn(top, n)) return w;
  throw EWidgetLine("no widget \"" + name + "\" is on screen");
}

void Print(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

void SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  for (auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent e(type, key, modifiers, text);
    QApplication::sendEvent(target, &e);
  }
}

// A key as Qt names it ("Space", "BracketRight", "PageDown") or as a key sequence reads ("]",
// "Ctrl+A", "Esc"), pressed and let go on target.
void PressKey(QWidget* target, const std::string& name) {
  const QString text = QString::fromStdString(name).trimmed();
  QKeyCombination combination(Qt::Key_unknown);
  bool known = false;
  const int named = QMetaEnum::fromType<Qt::Key>().keyToValue(("Key_" + text).toLatin1().constData(), &known);
  if (known) {
    combination = QKeyCombination(Qt::Key(named));
  } else {
    const QKeySequence sequence = QKeySequence::fromString(text);
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
      throw EScriptSyntax("unknown key: " + name);
    combination = sequence[0];
  }
  // The text a person's key types, for a text field that has the focus.
  QString keyText;
  const int key = combination.key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter)
    keyText = "\r";
  else if (key >= 0x20 && key < 0x7F && combination.keyboardModifiers() == Qt::NoModifier)
    keyText = QString(QChar(key)).toLower();
  else if (key >= 0x20 && key < 0x7F && combination.keyboardModifiers() == Qt::ShiftModifier)
    keyText = QString(QChar(key));
  SendKey(target, key, combination.keyboardModifiers(), keyText);
}

// Runs action. Should it open a modal window, the script's next lines run inside that window
// until it closes; at the end of the script it is closed, and the line fails.
void WithModalLines(const std::function<void()>& action, const std::function<bool()>& runNext) {
  QPointer<QWidget> before = QApplication::activeModalWidget();
  bool inside = false;
  std::string leftOpen;
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QPointer<QWidget> modal = QApplication::activeModalWidget();
    if (inside || !modal || modal == before) return;
    inside = true;
    bool more = true;
    while (modal && modal->isVisible() && (more = runNext())) {
    }
    if (!more && modal && modal->isVisible()) {
      leftOpen = modal->windowTitle().toStdString();
      modal->close();
    }
    inside = false;
  });
  watch.start();
  action();
  watch.stop();
  if (!leftOpen.empty()) throw EWidgetLine("the script ended while \"" + leftOpen + "\" was open");
}

void Click(QWidget* widget, const std::string& argument, const std::function<bool()>& runNext) {
  if (auto* list = qobject_cast<QAbstractItemView*>(widget)) {
    if (argument.empty()) throw EWidgetLine("which row of " + widget->objectName().toStdString() + "?");
    const long row = ScriptValue(argument).AsLong();
    QModelIndex index = list->model() ? list->model()->index(static_cast<int>(row), 0) : QModelIndex();
    if (!index.isValid())
      throw EWidgetLine("no row " + argument + " in " + widget->objectName().toStdString());
    list->scrollTo(index);
    const QPoint at = list->visualRect(index).center();
    WithModalLines([&] { MouseClick(list->viewport(), at); }, runNext);
    return;
  }
  if (!argument.empty()) throw EWidgetLine("only a list's row is clicked by number");
  if (QTabWidget* tabs = TabsOf(widget)) {
    tabs->setCurrentWidget(widget);
    return;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    if (!button->isEnabled()) throw EWidgetLine(button->objectName().toStdString() + " is disabled");
    WithModalLines([&] { button->click(); }, runNext);
    return;
  }
  WithModalLines([&] { MouseClick(widget); }, runNext);
}

void Set(QWidget* widget, const std::string& argument) {
  const TVariant value = ScriptValue(argument);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(QString::fromStdString(value.AsUtf8()));
  } else if (auto* text = qobject_cast<QTextEdit*>(widget)) {
    text->setPlainText(QString::fromStdString(value.AsUtf8()));
    text->moveCursor(QTextCursor::End);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
    plain->setPlainText(QString::fromStdString(value.AsUtf8()));
    plain->moveCursor(QTextCursor::End);
  } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
    spin->setValue(static_cast<int>(value.AsLong()));
  } else if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) {
    slider->setValue(static_cast<int>(value.AsLong()));
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    // Picked from the list, as a person picks it.
    const int index = combo->findText(QString::fromStdString(value.AsUtf8()));
    if (index < 0) throw EWidgetLine(widget->objectName().toStdString() + " offers no " + argument);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  } else {
    throw EWidgetLine(widget->objectName().toStdString() + " holds no value to set");
  }
}

// What ui read prints for the widget, line by line.
std::vector<std::string> Reading(QWidget* widget, const std::string& name) {
  std::vector<std::string> out;
  auto Print = [&out](std::string line) { out.push_back(std::move(line)); };
  auto text = [](const QString& s) { return FormatScriptValue(TVariant(s.toStdU16String())); };
  auto lines = [&](const QString& all) {
    const QStringList parts = all.split('\n');
    for (int i = 0; i < parts.size(); ++i) Print(name + "[" + std::to_string(i) + "] = " + text(parts[i]));
  };
  if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      std::string row;
      for (int c = 0; c < tree->columnCount(); ++c)
        row += (c ? ", " : "") + text(tree->topLevelItem(i)->text(c));
      Print(name + "[" + std::to_string(i) + "] = " + row);
    }
  } else if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
    lines(edit->toPlainText());
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
    lines(plain->toPlainText());
  } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    Print(name + " = " + text(line->text()));
  } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
    Print(name + " = " + std::to_string(spin->value()));
  } else if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) {
    Print(name + " = " + std::to_string(slider->value()));
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    Print(name + " = " + text(combo->currentText()));
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    Print(name + " = " + text(label->text()));
  } else if (!ShownText(widget).isEmpty() ||
             (qobject_cast<QAbstractButton*>(widget) && widget->accessibleName().isEmpty())) {
    Print(name + " = " + text(ShownText(widget)));
  } else if (!widget->accessibleName().isEmpty()) {
    // A picture control reads as what a screen reader says of it.
    Print(name + " = " + text(widget->accessibleName()));
  } else {
    Print(name + " = " + text(widget->windowTitle()));
  }
  return out;
}

void Read(QWidget* widget, const std::string& name) {
  for (auto& line : Reading(widget, name)) Print(line);
}

// Waits until the reading of the widget named name holds text, and prints that reading.
void WaitUntilShown(QWidget* window, const std::string& name, const std::string& text) {
  std::vector<std::string> reading;
  const bool shown = WaitForState([&] {
    try {
      reading = Reading(Find(window, name), name);
    } catch (const EWidgetLine&) {
      return false;  // not on screen yet
    }
    for (auto& line : reading)
      if (line.find(text) != std::string::npos) return true;
    return false;
  });
  if (!shown)
    throw EWidgetLine(name + " did not show \"" + text + "\" within " + std::to_string(kStateWaitMs / 1000) +
                      " s");
  for (auto& line : reading) Print(line);
}

// Where a widget is, as a test that moves the display's own pointer needs it: the rectangle in
// its window's coordinates and that window's native id (on X11 the window xdotool moves over).
struct RPlace {
  QRect Rect;
  WId Window = 0;
};

// Waits until the display shows widget's window: a window is shown some time after show() (the
// window manager maps it, the compositor exposes it).
void WaitUntilExposed(QWidget* widget, long boundMs) {
  QPointer<QWidget> watched = widget;
  const bool exposed = RunEventsUntil(
      [&] {
        QWindow* handle = watched ? watched->window()->windowHandle() : nullptr;
        return !watched || (handle && handle->isExposed());
      },
      boundMs);
  if (!watched) throw EWidgetLine("the widget is gone");
  if (!exposed) throw EWidgetLine("its window is not shown after " + std::to_string(boundMs) + " ms");
}

RPlace Where(QWidget* widget, const std::string& argument) {
  QWidget* window = widget->window();
  if (argument.empty()) return {QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()), window->winId()};
  auto* list = qobject_cast<QAbstractItemView*>(widget);
  if (!list) throw EWidgetLine("only a list's row has a place of its own");
  const long row = ScriptValue(argument).AsLong();
  QModelIndex index = list->model() ? list->model()->index(static_cast<int>(row), 0) : QModelIndex();
  if (!index.isValid()) throw EWidgetLine("no row " + argument + " in " + widget->objectName().toStdString());
  list->scrollTo(index);
  const QRect r = list->visualRect(index);
  return {QRect(list->viewport()->mapTo(window, r.topLeft()), r.size()), window->winId()};
}

void PrintPlace(const std::string& name, const RPlace& place) {
  const QRect& r = place.Rect;
  Print(name + " at " + std::to_string(r.x()) + " " + std::to_string(r.y()) + " " +
        std::to_string(r.width()) + " " + std::to_string(r.height()) + " in window " +
        std::to_string(place.Window));
}

// What a person sees of a widget: where it is in its window, whether it shows, and (when asked
// for) its picture; not the window's native id: Qt may make the window anew, unseen, when a web
// view first comes.
struct RLook {
  QRect Rect;
  bool Visible = false;
  QImage Picture;
  bool operator==(const RLook& o) const {
    return Rect == o.Rect && Visible == o.Visible && Picture == o.Picture;
  }
};

// The widget as a person sees it, its videos' frames included; nothing when a full-screen window
// of the program covers it.
QImage Seen(QWidget* widget) {
  if (QWidget* covering = CoveringWindow(*widget->window()); covering && covering != widget->window())
    return {};
  return widget->grab().toImage();
}

RLook LookOf(QWidget* widget, bool picture) {
  RLook look{Where(widget, {}).Rect, widget->isVisible(), {}};
  if (picture && look.Visible) look.Picture = Seen(widget);
  return look;
}

// Runs the event loop until the widget looks different from when the line began, at most boundMs:
// it moved, was resized, shown or hidden, or (with picture) is drawn otherwise. That is what
// something outside the program, such as the display's pointer, did to it. Prints where it is then.
void WaitForChange(QWidget* widget, const std::string& name, bool picture, long boundMs) {
  QPointer<QWidget> watched = widget;
  const RLook before = LookOf(widget, picture);
  const bool changed =
      RunEventsUntil([&] { return !watched || !(LookOf(watched, picture) == before); }, boundMs);
  if (!watched) throw EWidgetLine(name + " is gone");
  if (!changed) throw EWidgetLine(name + " did not change in " + std::to_string(boundMs) + " ms");
  PrintPlace(name, Where(watched, {}));
}

// The arguments of "ui wait NAME ...": place|picture [MS], or colour R G B [SHARE [MS]].
struct RWaitFor {
  std::string What;
  QColor Colour;
  double Share = 0.9;
  long BoundMs = 60000;
};

RWaitFor ParseWait(const std::string& argument, const std::string& text) {
  const EScriptSyntax wrong(
      "ui wait NAME place|picture [MS] or ui wait NAME colour R G B [SHARE [MS]] expected: " + text);
  std::istringstream words(argument);
  RWaitFor w;
  if (!(words >> w.What)) throw wrong;
  if (w.What == "colour") {
    int r = 0, g = 0, b = 0;
    if (!(words >> r >> g >> b) || std::min({r, g, b}) < 0 || std::max({r, g, b}) > 255) throw wrong;
    w.Colour = QColor(r, g, b);
    if (!words.eof() && (!(words >> w.Share) || !(w.Share > 0 && w.Share <= 1))) throw wrong;
  } else if (w.What != "place" && w.What != "picture") {
    throw wrong;
  }
  std::string more;
  if (!words.eof() && (!(words >> w.BoundMs) || w.BoundMs <= 0)) throw wrong;
  if (words >> more) throw wrong;
  return w;
}

// True when at least share of the widget's pixels lie within 24 of colour in each channel: close
// enough that a picture still fading in does not count yet.
bool Shows(QWidget* widget, QColor colour, double share) {
  constexpr int Near = 24;
  if (!widget->isVisible()) return false;
  const QImage picture = Seen(widget).convertToFormat(QImage::Format_RGB32);
  if (picture.isNull()) return false;
  qint64 near = 0;
  for (int y = 0; y < picture.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < picture.width(); ++x)
      near += std::abs(qRed(row[x]) - colour.red()) <= Near &&
              std::abs(qGreen(row[x]) - colour.green()) <= Near &&
              std::abs(qBlue(row[x]) - colour.blue()) <= Near;
  }
  return near >= share * picture.width() * picture.height();
}

// Runs the event loop until the widget shows the colour over the share asked for (a page, a slide
// or a video that has come), at most the bound; prints where it is then.
void WaitForColour(QWidget* widget, const std::string& name, const RWaitFor& w) {
  QPointer<QWidget> watched = widget;
  const bool shown = RunEventsUntil([&] { return !watched || Shows(watched, w.Colour, w.Share); }, w.BoundMs);
  if (!watched) throw EWidgetLine(name + " is gone");
  if (!shown)
    throw EWidgetLine(name + " did not show " + w.Colour.name().toStdString() + " in " +
                      std::to_string(w.BoundMs) + " ms");
  PrintPlace(name, Where(watched, {}));
}

}  // namespace

const std::vector<RScriptLineForm>& WidgetLineForms() {
  static const std::vector<RScriptLineForm> forms{
      {"ui click NAME [ROW]", "clicks a button, a tab's page, or row ROW (from 0) of a list"},
      {"ui move NAME", "moves the mouse pointer over NAME (and leaves it there)"},
      {"ui drag NAME DX DY", "presses the left button on NAME, moves the pointer by DX, DY, lets go"},
      {"ui set NAME VALUE",
       "replaces what an edit, a text editor, a spin editor or a slider holds, or picks the item of that "
       "text from a list box"},
      {"ui type NAME \"text\"", "types the text into NAME, key by key"},
      {"ui key NAME KEY", "presses one key on NAME (\"Return\", \"Esc\", \"Ctrl+A\", \"BracketRight\", ...)"},
      {"ui grab NAME \"FILE.png\"", "saves the window that shows NAME as a PNG picture"},
      {"ui read NAME",
       "prints what NAME shows: \"NAME = ...\", or one \"NAME[i] = ...\" per row of a list or line of a "
       "text"},
      {"ui wait NAME \"text\"",
       "runs the program until what ui read NAME prints holds the text (NAME may come on screen "
       "meanwhile), then prints it"},
      {"ui where NAME [ROW]",
       "prints where NAME (or row ROW of a list) is once its window is shown: \"NAME at X Y W H in window "
       "ID\", in the window's coordinates, with the window's native id"},
      {"ui wait NAME place|picture [MS]",
       "runs the event loop until NAME moves, is resized, shown or hidden (picture: or is drawn otherwise), "
       "then prints where it is"},
      {"ui wait NAME colour R G B [SHARE [MS]]",
       "runs the event loop until that share of NAME (0.9 unless given) shows the colour, each channel "
       "within 24, as a person sees it, videos drawn in; then prints where it is"},
      {"key NAME",
       "presses a key where the focus is, named as Qt names keys (\"Space\", \"Right\", \"PageDown\", "
       "\"BracketRight\") or as a key sequence reads (\"]\", \"Esc\", \"Ctrl+A\")"},
  };
  return forms;
}

bool WaitForState(const std::function<bool()>& reached, int boundMs) {
  if (reached()) return true;
  QEventLoop loop;
  QTimer poll, bound;
  bool met = false;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if ((met = reached())) loop.quit();
  });
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
  poll.start(20);
  bound.start(boundMs);
  loop.exec();
  return met;
}

bool IsWidgetLine(const std::string& text) {
  const std::string t = Trimmed(text);
  return t == "ui" || t.rfind("ui ", 0) == 0 || t.rfind("ui\t", 0) == 0;
}

bool IsKeyLine(const std::string& text) {
  const std::string t = Trimmed(text);
  return t == "key" || t.rfind("key ", 0) == 0 || t.rfind("key\t", 0) == 0;
}

namespace {

// Runs one line's action, then prints "OK" unless the action printed its own answer (it returns
// true then). A line that is no line of the language is said on standard error, one that failed
// prints "FAILED ..."; false for both.
bool Reported(const std::function<bool()>& action) {
  try {
    if (!action()) {
      QCoreApplication::processEvents();
      Print("OK");
    }
    return true;
  } catch (const EScriptSyntax& e) {
    std::fprintf(stderr, "syntax error: %s\n", e.what());
  } catch (const std::exception& e) {
    Print(std::string("FAILED ") + e.what());
  }
  return false;
}

}  // namespace

bool RunKeyLine(const std::string& text, QWidget* window) {
  return Reported([&] {
    const std::string name = Trimmed(Trimmed(text).substr(3));
    if (name.empty()) throw EScriptSyntax("key NAME expected: " + text);
    // The key goes where a person's would: to the widget with the focus, wherever it is in the
    // program's windows, else to the window.
    QWidget* target = QApplication::focusWidget();
    if (!target) target = window->focusWidget() ? window->focusWidget() : window;
    PressKey(target, name);
    return false;
  });
}

bool RunWidgetLine(const std::string& text, QWidget* window, const std::function<bool()>& runNext) {
  return Reported([&] {
    const RWidgetLine line = Parse(text);
    if (line.Verb == "read") {
      if (!line.Argument.empty()) throw EScriptSyntax("ui read takes only a name: " + text);
      Read(Find(window, line.Name), line.Name);
      return true;
    }
    // A quoted text waits for what ui read prints; a word waits for the widget's place or picture.
    if (line.Verb == "wait" && !line.Argument.empty() && line.Argument.front() == '"') {
      WaitUntilShown(window, line.Name, ScriptValue(line.Argument).AsUtf8());
      return true;
    }
    QWidget* widget = Find(window, line.Name);
    if (line.Verb == "where") {
      WaitUntilExposed(widget, 60000);
      PrintPlace(line.Argument.empty() ? line.Name : line.Name + "[" + line.Argument + "]",
                 Where(widget, line.Argument));
      return true;
    }
    if (line.Verb == "wait") {
      const RWaitFor w = ParseWait(line.Argument, text);
      if (w.What == "colour")
        WaitForColour(widget, line.Name, w);
      else
        WaitForChange(widget, line.Name, w.What == "picture", w.BoundMs);
      return true;
    }
    if (line.Verb == "click") {
      Click(widget, line.Argument, runNext);
    } else if (line.Verb == "set") {
      Set(widget, line.Argument);
    } else if (line.Verb == "type") {
      const QString typed = QString::fromStdString(ScriptValue(line.Argument).AsUtf8());
      widget->setFocus();
      for (QChar c : typed) SendKey(widget, 0, Qt::NoModifier, QString(c));
    } else if (line.Verb == "move") {
      if (!line.Argument.empty()) throw EScriptSyntax("ui move takes only a name: " + text);
      MouseMove(widget);
    } else if (line.Verb == "drag") {
      std::istringstream by(line.Argument);
      int dx = 0, dy = 0;
      std::string more;
      if (!(by >> dx >> dy) || (by >> more)) throw EScriptSyntax("ui drag NAME DX DY expected: " + text);
      MouseDrag(widget, {dx, dy});
    } else if (line.Verb == "grab") {
      const std::string file = ScriptValue(line.Argument).AsUtf8();
      if (!widget->window()->grab().save(QString::fromStdString(file), "PNG"))
        throw EWidgetLine("cannot save " + file);
    } else if (line.Verb == "key") {
      widget->setFocus();
      PressKey(widget, line.Argument);
    } else {
      throw EScriptSyntax("unknown ui verb '" + line.Verb + "': " + text);
    }
    return false;
  });
}

}  // namespace lecture
