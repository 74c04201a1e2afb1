#pragma once
// The host script language of the ready programs (lecture host, and play and watch with --script),
// one call or action per line, each form described in HostLineForms() (what "lecture help script"
// prints); "key" and "ui" lines are ScriptWidgets.h's. A failed call prints "FAILED 0x%08X message"
// and the script goes on.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <istream>

#include "apps/lecture/ReadyProgram.h"
#include "apps/lecture/ScriptWidgets.h"
#include "common/com/Dispatch.h"
#include "common/com/TypeInfo.h"
#include "common/platform/AtomicFile.h"

namespace lecture {

// The lines that call the control and drive the program, in the order the help lists them.
const std::vector<RScriptLineForm>& HostLineForms();

// A script is a few lines of text; a folder, a device or a huge file is no script.
inline constexpr std::uint64_t kMaxScriptBytes = 16u << 20;

// Prints the events of an object as they come ("event Name" or "event Name(arg, ...)") while it
// lives: a sink on the object's default events interface.
class TEventPrinter {
 public:
  explicit TEventPrinter(IDispatch* object);
  ~TEventPrinter();
  TEventPrinter(const TEventPrinter&) = delete;
  TEventPrinter& operator=(const TEventPrinter&) = delete;

 private:
  TComPtr<IDispatch> FObject;
  TComPtr<IDispatch> FSink;
  const TTypeInfo* FEvents = nullptr;
  std::uint32_t FCookie = 0;
};

// Runs every line of in against object, shown in window, until the end or until stop() holds
// (checked before each line; the lines left then count as failed). Returns the number of lines
// that failed, answers that no box took included; each of those is said on standard error.
int RunHostScript(std::istream& in, IDispatch* object, QWidget* window, const char* program,
                  const std::function<bool()>& stop = {});

// Says on standard error, after "lecture COMMAND: ", why a script run from source (a file's name)
// failed: in could not be read whole, or failed lines failed. True when it did not fail.
bool ScriptRunSucceeded(std::istream& in, const std::string& source, int failed, const std::string& command);

// A ready program's run once its viewer started: the lines of script (when there is one) against
// control shown in window, its events printed meanwhile, the program ending after the last line or when run
// ends; without a script, until run ends or the window is closed. False when the run failed, said on standard
// error after "lecture COMMAND: ": a line failed, the script could not be read whole, or the
// screenshot could not be saved.
bool RunStartedProgram(TTimedRun& run, TInputFile* script, IDispatch* control, QWidget& window,
                       const std::string& command);

}  // namespace lecture
