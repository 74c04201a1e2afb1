// lecture host PROGID [SCRIPT]: a component container. Creates the control by its ProgID, shows it
// in a window (offscreen where there is no display), prints the control's events, and runs the
// lines of SCRIPT (or standard input) in the host script language (HostScript.h); the program then
// exits 1 saying how many lines failed, if any did.
#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <memory>

#include "apps/lecture/Command.h"
#include "apps/lecture/HostScript.h"
#include "apps/lecture/ReadyProgram.h"
#include "common/com/ComCreate.h"
#include "common/platform/AtomicFile.h"
#include "common/ui/QtMessageBox.h"

namespace lecture {
namespace {

int Host(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) throw EUsage("a ProgID and at most one script expected");
  std::unique_ptr<TInputFile> file;
  if (args.size() == 2) file = std::make_unique<TInputFile>(args[1], kMaxScriptBytes);

  TQtProgram program;
  InstallQtMessageBox();

  TComPtr<IDispatch> object;
  try {
    object = CreateObject(args[0]);
  } catch (const EComError& e) {
    std::string hint;
    if (e.Code() == CO_E_CLASSSTRING || e.Code() == REGDB_E_CLASSNOTREG)
      hint = "; run `lecture register` first (it registers the controls of this build)";
    std::fprintf(stderr, "lecture host: cannot create %s: %s%s\n", args[0].c_str(), e.what(), hint.c_str());
    return 1;
  }

  TControlWindow window(QString::fromStdString(args[0]));
  if (!window.Embed(object.Get()))
    window.resize(320, 240);  // a control without a surface still gets a window
  window.show();
  QCoreApplication::processEvents();

  int failed = 0;
  {
    TEventPrinter events(object.Get());
    failed = RunHostScript(file ? file->Stream() : std::cin, object.Get(), &window, "host");
  }
  window.Release();
  object.Reset();
  QCoreApplication::processEvents();
  return ScriptRunSucceeded(file ? file->Stream() : std::cin, file ? args[1] : "standard input", failed,
                            "host")
             ? 0
             : 1;
}

TRegisterCommand reg(
    {"host", "PROGID [SCRIPT]",
     "create a registered control by ProgID in a window and run dispatch calls from SCRIPT or standard input",
     Host,
     "One call or action per line; 'lecture help script' lists the lines and the widgets ui\n"
     "lines reach.\n"
     "Events print as: event Name(args); modal boxes as: box \"CAPTION\": TEXT -> BUTTON. A box no\n"
     "answer line names is closed with its cautious button. A failed call prints \"FAILED 0xHRESULT\n"
     "message\" and the script goes on; the exit status is then 1. The controls must be registered\n"
     "first: lecture register."});

}  // namespace
}  // namespace lecture
