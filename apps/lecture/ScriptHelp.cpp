// lecture help script: the lines of a host script and the widgets its ui lines reach in each
// program. The lines come from the tables the script runners keep (HostLineForms,
// WidgetLineForms); the widgets from the table below, which tests/apps/script_help.sh walks in the
// real windows, so that a name listed here is one a script can use.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "apps/lecture/Command.h"
#include "apps/lecture/HostScript.h"
#include "apps/lecture/ScriptWidgets.h"

namespace lecture {
namespace {

// Widgets that are on screen together: in the window as it opens, or once a line has run (a tab
// shown, a button pressed); a dialog's are closed again by a line of their own.
struct RWidgetGroup {
  // When Opened is null, ScriptHelp prints "in the window:" and ignores Closed.
  const char* Opened;  // the ui line that shows them; none for the window as it opens
  const char* Closed;  // the ui line that closes the dialog they are in; none when they stay
  std::vector<RScriptLineForm> Widgets;  // name, what it is
};

// One program's part of the help: Program and Note form the heading "Widgets of PROGRAM (NOTE):",
// and Groups follow in their listed order.
struct RProgramWidgets {
  const char* Program;
  const char* Note;
  std::vector<RWidgetGroup> Groups;
};

// The table is a function-local static: C++ builds it once, on the first call, and keeps it for
// the rest of the program. Each call returns that same table by reference. The order written here
// is the order printed: programs first to last, then each program's groups, then the widgets
// within each group.
const std::vector<RProgramWidgets>& ProgramWidgets() {
  static const std::vector<RProgramWidgets> programs{
      {"lecture play",
       "also lecture host KalvoraPlayer.KalvoraPlayerForm, without the transport bar",
       {
           {nullptr,
            nullptr,
            {
                {"PanelLecture", "the lecture area: the pages of the moment"},
                {"suiPanelVideo", "the video panel, with its caption bar"},
                {"suiPanelVideoCaption", "the video panel's caption bar (a floating video is dragged by it)"},
                {"VideoArea", "the video's picture"},
                {"PlayPause", "the video's own play / pause button (it moves the whole lecture)"},
                {"Stop", "the video's own stop button"},
                {"Position", "the video's own seek slider"},
                {"Time", "the video's elapsed and total time"},
                {"suiButMaxVideo", "\"+\" of the video panel: the video takes the whole control"},
                {"suiButVideoFullScreen", "\"<>\" of the video panel: the video full screen"},
                {"suiButMaxPic", "\"+\" of the lecture area: the pages, the video in a small box on them"},
                {"suiButLectureFullScreen", "\"<>\" of the lecture area: the pages full screen"},
                {"\"索引\"", "the index tab"},
                {"MarkList", "the index: one row per entry (time, title); ui click MarkList ROW goes there"},
                {"TransportPlay", "the transport bar's play / pause button (shows \"Play\" or \"Pause\")"},
                {"TransportPosition", "the seek slider over the whole lecture (ms)"},
                {"TransportElapsed", "the time elapsed"},
                {"TransportLength", "the lecture's length"},
                {"TransportEntry", "the title of the index entry of the moment"},
                {"TransportSpeed", "the speed (0.5x to 2x)"},
                {"TransportMute", "sound off / on"},
                {"TransportVolume", "the volume slider"},
            }},
           {"ui click suiButMaxVideo",
            "ui click suiButMinVideo",
            {
                {"suiButMinVideo", "\"-\" of the video panel: the panels back"},
            }},
           {"ui click suiButMaxPic",
            "ui click suiButMinPic",
            {
                {"SizePanelVideo",
                 "the small video box on the pages (dragged by its caption, resized by its frame)"},
                {"suiButMinPic", "\"-\" of the lecture area: the panels back"},
            }},
           {"ui click \"书签\"",
            nullptr,
            {
                {"ListViewUserMark", "the bookmarks: one row per mark (time, title)"},
                {"suiButtonAddUserMark", "adds a bookmark (opens the mark dialog)"},
                {"suiButModifyUserMark", "changes the selected bookmark (opens the mark dialog)"},
                {"suiButtonRemoveUserMark", "removes the selected bookmark"},
            }},
           {"ui click suiButtonAddUserMark",
            "ui click suiButCancel",
            {
                {"SpinEditHour", "the mark's hours"},
                {"SpinEditMin", "its minutes"},
                {"SpinEditSec", "its seconds"},
                {"suiEditTitle", "its title"},
                {"suiButOk", "keeps the mark"},
                {"suiButCancel", "leaves the dialog"},
            }},
           {"ui click \"记事本\"",
            nullptr,
            {
                {"RichEditNote", "the note of the courseware"},
                {"suiButtonSaveNote", "saves the note"},
                {"suiButtonCancelNote", "takes back what was typed since the last save"},
            }},
       }},
      {"lecture watch",
       "also lecture host TovikProj.Tovik",
       {
           {nullptr,
            nullptr,
            {
                {"PanelScreenCenter", "the teacher's screen: pictures and pages"},
                {"DBufPaintBoxScreen", "the surface the screen pictures are drawn on"},
                {"PanelRightTotal", "the video column"},
                {"Video", "the video's picture"},
                {"LabelStatus", "the status strip above the video (\"live\", \"N s behind\", ...)"},
                {"LabelProgress", "the media's time and length"},
                {"TSImg_Play", "play"},
                {"TSImg_Pause", "pause"},
                {"TSImg_Stop", "stop"},
                {"TSImg_Sound", "sound off / on"},
                {"TSImg_Scr_Max", "the title bar's button that maximises the screen"},
                {"TSImg_Video_Max", "the title bar's button that maximises the video"},
                {"TSImg_Video_Full", "the video full screen"},
                {"SplitterLR", "the splitter between the screen and the video column"},
                {"SplitterTB", "the splitter between the video and the index"},
                {"\"index\"", "the bottom bar's index button: shows and hides the index list"},
                {"\"video left\"",
                 "the bottom bar's button that moves the video column to the left (then "
                 "\"video right\")"},
                {"\"skin\"", "the bottom bar's skin button: opens the skin menu"},
            }},
           {"ui click \"index\"",
            "ui click \"index\"",
            {
                {"ListBoxKel",
                 "the index list of an on-demand lecture, the entry shown highlighted; a double-click "
                 "on a row goes there"},
            }},
           {"ui click TSImg_Scr_Max",
            "ui click TSImg_Scr_Reset",
            {
                {"TSImg_Scr_Reset", "puts the maximised screen back"},
                {"TSImg_Single_Play", "play, in the small video window"},
                {"TSImg_Single_Pause", "pause, there"},
                {"TSImg_Single_Stop", "stop, there"},
                {"TSImg_Single_Sound", "sound off / on, there"},
                {"TSImg_Video_Back", "puts the video back into its column"},
                {"TSImg_Video_Close", "closes the small video window"},
            }},
           {"ui click \"skin\"",
            "ui click Label_Style0",
            {
                {"Label_Style0", "the grey-white skin"},
                {"Label_Style1", "the blue skin"},
            }},
       }},
  };
  return programs;
}

// The form padded to a column, then what it does, wrapped to lines of about 100 characters.
void Lines(std::string& out, const std::vector<RScriptLineForm>& forms, std::size_t indent = 2,
           std::size_t column = 38) {
  // Each form is written at indent, and its description starts after column indent + column. A
  // form that reaches past that column gets one space instead. With indent 2 and column 38, "  ui
  // click X" is padded to 41 characters, so its description starts at the 42nd.
  for (auto& f : forms) {
    std::string line = std::string(indent, ' ') + f.Form;
    line.resize(std::max(line.size() + 1, indent + column + 1), ' ');
    // Continuation lines begin with hang spaces, so wrapped words line up under the first word of
    // the description.
    const std::size_t hang = line.size();
    std::string word;
    std::istringstream words(f.Does);
    bool first = true;
    while (words >> word) {
      // Only a word that is not first on its line can wrap. The first word of a description
      // therefore always stays beside the form, and a word longer than the room is never split;
      // either can take a line past 100. A line of 95 characters keeps a 4-letter word (95 + 1 + 4
      // = 100), while a 5-letter word makes 101 and starts a new line.
      if (!first && line.size() + 1 + word.size() > 100) {
        out += line + "\n";
        line = std::string(hang, ' ');
        // first is set again so that the wrapped word follows the hang without an extra space.
        first = true;
      }
      line += (first ? "" : " ") + word;
      first = false;
    }
    // Writes the last, partly filled line. A description with no words leaves only the padded
    // form, trailing spaces included.
    out += line + "\n";
  }
}

// The help text is built afresh on each call, in the order a reader meets it: calls and actions,
// then ui lines, then each program's widgets. The two line tables use indent 2 and column 38.
std::string ScriptHelp() {
  std::string out =
      "A host script is run by lecture host PROGID SCRIPT, and by lecture play, watch and demo with\n"
      "--script FILE. One line each, run in order; each prints \"OK\", what it read, or \"FAILED ...\"\n"
      "(the script goes on, and the program exits 1 at the end).\n\n"
      "Calls and actions:\n";
  Lines(out, HostLineForms());
  out +=
      "\nUsing the window as a person does (only what is on screen; NAME is an object name, or in\n"
      "quotes the text a button shows or a tab's text):\n";
  Lines(out, WidgetLineForms());
  // kStateWaitMs / 1000 is integer division, so the wait is shown in whole seconds, rounded down;
  // 7500 ms would read "7 s".
  out += "  The waits give up after " + std::to_string(kStateWaitMs / 1000) +
         " s and the line fails. A click that opens a dialog runs the lines after it inside\n"
         "  the dialog until it closes.\n";
  for (auto& program : ProgramWidgets()) {
    out += std::string("\nWidgets of ") + program.Program + " (" + program.Note + "):\n";
    for (auto& group : program.Groups) {
      // The heading is chosen in this order. No Opened gives "in the window:", whatever Closed
      // holds. Opened without Closed gives "once `LINE` ran:". Both give "once `LINE` ran, until
      // `LINE`:". For lecture play's bookmark group, Opened is ui click "书签" and Closed is null,
      // so the heading is the second kind.
      if (!group.Opened)
        out += "  in the window:\n";
      else if (!group.Closed)
        out += std::string("  once `") + group.Opened + "` ran:\n";
      else
        out += std::string("  once `") + group.Opened + "` ran, until `" + group.Closed + "`:\n";
      // Indent 4 puts a widget's name under its group heading, and column 24 starts its
      // description at the 30th character, or one space after a longer name.
      Lines(out, group.Widgets, 4, 24);
    }
  }
  return out;
}

// This is a namespace-scope object, so it is made during the program's static initialization. Its
// construction hands TRegisterHelpTopic the topic name "script", a one-line summary and ScriptHelp
// itself. The text is built only when ScriptHelp is called.
TRegisterHelpTopic topic({"script",
                          "the lines of a host script (--script, lecture host) and the widgets they reach",
                          ScriptHelp});

}  // namespace
}  // namespace lecture
