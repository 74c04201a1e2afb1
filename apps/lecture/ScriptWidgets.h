#pragma once
// Lines of a host script that use the program's windows as a person does, beside the dispatch
// calls: "ui VERB NAME ..." and "key NAME", each form described in WidgetLineForms() (what
// "lecture help script" prints). NAME is a widget's object name, or in quotes the text a button
// shows (an image button's drawn caption too) or a tab's text. Widgets are looked for in the open
// modal window first, then in the program's window, then in every other window; only what is on
// screen can be used. Other widgets are clicked where they are, the pointer coming over them first
// as a person's does. A click that opens a modal window (a dialog, a question) runs the script's
// following lines inside it until it closes; a script that ends with it still open closes it and
// fails.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace lecture {

// One form of a script line and what it does, as the help shows it.
struct RScriptLineForm {
  const char* Form;
  const char* Does;
};

// The "ui" lines and the "key" line, in the order the help lists them.
const std::vector<RScriptLineForm>& WidgetLineForms();

// How long a script waits for a state (ui wait, wait file) before the line fails: long enough
// for a slow machine under load, short enough that a state that never comes ends the run.
inline constexpr int kStateWaitMs = 60000;

// Runs the event loop until reached() holds (true) or boundMs have passed (false). reached is
// asked at once and then every few milliseconds.
bool WaitForState(const std::function<bool()>& reached, int boundMs = kStateWaitMs);

// True for a line this unit runs (one beginning with "ui").
bool IsWidgetLine(const std::string& text);

// A line "key NAME": one key pressed and let go where the focus is in the program (else on window),
// named as Qt names keys ("Space", "Right", "F", "BracketRight", "PageDown") or as a key sequence
// reads ("]", "Esc", "Ctrl+A"). Prints "OK" or "FAILED ..."; false when the line failed.
bool IsKeyLine(const std::string& text);
bool RunKeyLine(const std::string& text, QWidget* window);

// Runs one such line against window, printing "OK", what it read, or "FAILED ..." on standard
// output. runNext runs the script's next line and returns false at the end of the script. False
// when the line failed.
bool RunWidgetLine(const std::string& text, QWidget* window, const std::function<bool()>& runNext);

}  // namespace lecture
