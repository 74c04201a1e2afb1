#pragma once
// Lines of a host script that use the program's windows as a person does, beside the dispatch
// calls:
//   ui click NAME [ROW]     clicks a button, a tab's page, or row ROW (from 0) of a list
//   ui move NAME            moves the mouse pointer over NAME (and leaves it there)
//   ui drag NAME DX DY      presses the left button on NAME, moves the pointer by DX, DY, lets go
//   ui set NAME VALUE       replaces what an edit, a text editor, a spin editor or a slider holds,
//                           or picks the item of that text from a list box
//   ui type NAME "text"     types the text into NAME, key by key
//   ui key NAME KEY         presses one key on NAME ("Return", "Esc", "Ctrl+A", "BracketRight", ...)
//   ui grab NAME "FILE"     saves the window that shows NAME as a PNG picture
//   ui read NAME            prints what NAME shows: "NAME = ..." or one "NAME[i] = ..." per row
//                           of a list or line of a text
//   ui wait NAME "text"     runs the program until what ui read NAME prints holds text (NAME may
//                           come on screen meanwhile), then prints it; fails after kStateWaitMs
//   ui where NAME [ROW]     prints where NAME (or row ROW of a list) is: "NAME at X Y W H in window
//                           ID", in its window's coordinates, with the window's native id
//   ui wait NAME place [MS] runs the event loop until NAME moves, is resized, shown or hidden
//   ui wait NAME picture [MS]  ... or is drawn otherwise: for what acts from outside, as the
//                           display's pointer does
//   ui wait NAME colour R G B [SHARE [MS]]  ... until that share (0.9 unless given) of NAME shows
//                           that colour, each channel within 24: a page, a slide or a video has come
//                           Each waits 60000 ms at most, then prints where NAME is as ui where does
// Other widgets are clicked where they are, the pointer coming over them first as a person's does.
// NAME is a widget's object name, or in quotes the text of a button or a tab. Widgets are looked
// for in the open modal window first, then in the program's window, then in every other window.
// A click that opens a modal window (a dialog, a question) runs the script's following lines
// inside it until it closes; a script that ends with it still open closes it and fails.
#include <QWidget>
#include <functional>
#include <string>

namespace lecture {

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
