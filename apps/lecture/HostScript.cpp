/*
 * Runs a host script line by line against a dispatch object shown in a window, printing each
 * result on standard output while a sink prints the object's events. TScript hands out lines and
 * holds the answers meant for modal boxes. RunLine sends widget and key lines to their own
 * handlers and parses the rest. It wraps waits and calls in a TModalAnswers, which pulls the next
 * answer from the script when a box appears. RunHostScript drives the run through a runNext
 * function that RunLine also receives, so a line that opens a modal window can go on running later
 * lines inside that window's event loop. Failed lines are counted, and the count decides success.
 */
#include "apps/lecture/HostScript.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>

#include "apps/lecture/ModalAnswers.h"
#include "apps/lecture/ReadyProgram.h"
#include "apps/lecture/ScriptWidgets.h"
#include "common/com/ComError.h"
#include "common/com/ComServer.h"
#include "common/com/Events.h"
#include "common/com/ScriptCall.h"

namespace lecture {
namespace {

// Prints every event as "event Name" or "event Name(arg, ...)".
class TPrintingSink final : public TRefCounted, public IDispatch {
 public:
  // FEvents may be null; the sink then answers only to IUnknown and IDispatch and knows no event
  // names.
  explicit TPrintingSink(const TTypeInfo* events) : FEvents(events) {}
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch || (FEvents && iid == FEvents->Guid)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  LECTURE_REFCOUNT_IMPL
  HRESULT GetTypeInfo(const TTypeInfo** out) override {
    *out = FEvents;
    return FEvents ? S_OK : E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) override {
    auto found = FEvents ? FEvents->FindName(name) : std::nullopt;
    if (!found) return DISP_E_UNKNOWNNAME;
    *id = *found;
    return S_OK;
  }
  // An event missing from the type information is printed by its number, for example "event 7".
  // Arguments are printed in the order they arrive, and the call always reports success.
  HRESULT Invoke(DISPID id, std::uint16_t, std::vector<TVariant>& args, TVariant*, RExcepInfo*) override {
    const RFuncDesc* f = FEvents ? FEvents->FindFunc(id, INVOKE_FUNC) : nullptr;
    std::string line = "event " + (f ? f->Name : std::to_string(id));
    if (!args.empty()) {
      line += "(";
      for (std::size_t i = 0; i < args.size(); ++i) line += (i ? ", " : "") + FormatScriptValue(args[i]);
      line += ")";
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return S_OK;
  }

 private:
  const TTypeInfo* FEvents;
};

// Printed on standard output, so a failure sits among the "OK" lines of the other calls.
void PrintFailure(HRESULT hr, const std::string& message) {
  std::printf("FAILED %s %s\n", FormatHResult(hr).c_str(), message.c_str());
  std::fflush(stdout);
}

// A nested event loop lets timers, painting and events run for ms milliseconds; the single-shot
// timer ends it.
void RunEventLoop(long ms) {
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
  loop.exec();
}

// The script's lines, with the answers for modal boxes taken out of their flow: an "answer" line
// names the button for the next box, whether it comes before the call that opens the box or right
// after it (then it is read while the box is open).
class TScript {
 public:
  // Keeps a reference to the stream, so the stream must outlive the script.
  explicit TScript(std::istream& in) : FIn(in) {}

  // A line that AnswerForBox read ahead is handed back first, so the lookahead never loses a line.
  bool Next(std::string& line) {
    if (FAhead) {
      line = std::move(*FAhead);
      FAhead.reset();
      return true;
    }
    return static_cast<bool>(std::getline(FIn, line));
  }

  void QueueAnswer(std::string button) { FAnswers.push_back(std::move(button)); }

  // The button for a box that just appeared: a queued one, else the next line when it is an answer.
  std::string AnswerForBox() {
    // Looks ahead only when no answer is queued. Blank and comment lines are skipped, an answer
    // line is queued, and any other line is kept in FAhead for Next. A line that fails to parse is
    // never skipped as blank; it is kept so that RunLine reports its syntax error.
    if (FAnswers.empty()) {
      std::string line;
      while (Next(line)) {
        RScriptLine parsed;
        try {
          parsed = ParseScriptLine(line);
        } catch (const EScriptSyntax&) {
        }
        if (parsed.Kind == RScriptLine::Nothing && !IsMalformed(line)) continue;
        if (parsed.Kind == RScriptLine::Answer)
          QueueAnswer(parsed.Button);
        else
          FAhead = line;
        break;
      }
    }
    // No answer gives an empty string, which TModalAnswers treats as unanswered and closes the box
    // cautiously.
    if (FAnswers.empty()) return {};
    std::string button = FAnswers.front();
    FAnswers.pop_front();
    return button;
  }

  // Answers no box took.
  const std::deque<std::string>& Unused() const { return FAnswers; }

 private:
  static bool IsMalformed(const std::string& line) {
    try {
      ParseScriptLine(line);
      return false;
    } catch (const EScriptSyntax&) {
      return true;
    }
  }

  std::istream& FIn;
  // At most one line read ahead, filled only by AnswerForBox.
  std::optional<std::string> FAhead;
  // Answers in the order they were given, each one used by the next box that appears.
  std::deque<std::string> FAnswers;
};

// One script line against the object; false when it failed. runNext runs the line after it (a
// widget line may open a modal window that the next lines act in).
bool RunLine(IDispatch* object, QWidget* window, TScript& script, const std::string& text,
             const std::function<bool()>& runNext) {
  // Widget and key lines bypass ParseScriptLine; their own handlers take the whole text.
  if (IsWidgetLine(text)) return RunWidgetLine(text, window, runNext);
  if (IsKeyLine(text)) return RunKeyLine(text, window);
  RScriptLine line;
  try {
    line = ParseScriptLine(text);
  } catch (const EScriptSyntax& e) {
    std::fprintf(stderr, "syntax error: %s\n", e.what());
    return false;
  }
  switch (line.Kind) {
    case RScriptLine::Nothing:
      return true;
    case RScriptLine::Answer:
      // Only queued here; the box it answers may open during a later call or wait.
      script.QueueAnswer(line.Button);
      return true;
    case RScriptLine::Resize:
      window->resize(line.Width, line.Height);
      // Lets the new size be laid out before the next line, such as a screenshot, looks at the
      // window.
      QCoreApplication::processEvents();
      std::printf("OK\n");
      std::fflush(stdout);
      return true;
    case RScriptLine::Wait: {
      // Boxes that open during the wait are answered from the script; an answer the box could not
      // take makes the line fail.
      TModalAnswers answers([&] { return script.AnswerForBox(); });
      RunEventLoop(line.WaitMs);
      return answers.Mismatches() == 0;
    }
    case RScriptLine::WaitFile: {
      TModalAnswers answers([&] { return script.AnswerForBox(); });
      const bool there = WaitForState([&] {
        try {
          // An unreadable file counts as not there yet; with empty Text, any readable file
          // matches, because find("") returns 0.
          return ReadWholeFile(line.Path).find(line.Text) != std::string::npos;
        } catch (const EFileError&) {
          return false;  // not there yet
        }
      });
      if (there)
        std::printf("OK\n");
      else
        PrintFailure(E_FAIL, line.Path +
                                 (line.Text.empty() ? std::string(" did not come")
                                                    : " did not come to hold \"" + line.Text + "\"") +
                                 " within " + std::to_string(kStateWaitMs / 1000) + " s");
      std::fflush(stdout);
      return there && answers.Mismatches() == 0;
    }
    case RScriptLine::Screenshot: {
      // Pending paint events are handled first so the image shows the current state.
      QCoreApplication::processEvents();
      bool saved = SaveScreenshot(*window, line.Path);
      if (saved)
        std::printf("OK\n");
      else
        PrintFailure(E_FAIL, "cannot save " + line.Path);
      std::fflush(stdout);
      return saved;
    }
    default:
      break;
  }
  // Indexed by line.Kind, so the order of the entries follows the values of the remaining kinds.
  static const std::uint16_t flags[] = {0, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT, DISPATCH_METHOD};
  bool ok = true;
  // Lives across the call, so a box the call opens is answered inside that box's nested event
  // loop.
  TModalAnswers answers([&] { return script.AnswerForBox(); });
  try {
    TVariant value = DispatchCall(object, ToUtf16(line.Name), flags[line.Kind], line.Args);
    if (line.Kind == RScriptLine::Get)
      std::printf("%s = %s\n", line.Name.c_str(), FormatScriptValue(value).c_str());
    else
      std::printf("OK\n");
    std::fflush(stdout);
  } catch (const EComError& e) {
    PrintFailure(e.Code(), e.what());
    ok = false;
  }
  // Lets the events the call queued run while the answers are still watched, before the mismatch
  // count is read.
  QCoreApplication::processEvents();
  return ok && answers.Mismatches() == 0;
}

}  // namespace

// Kept in the order the help prints them; the entry with an empty form continues the text of the
// line above it.
const std::vector<RScriptLineForm>& HostLineForms() {
  static const std::vector<RScriptLineForm> forms{
      {"Name", "reads a property of the control; prints \"Name = value\""},
      {"Name = value", "writes a property; prints \"OK\""},
      {"Name(arg, ...)", "calls a method; prints \"OK\""},
      {"", "values: \"text\", numbers, true / false, records such as {1, \"http://server/c.kcw\", \"\"}"},
      {"wait MS", "runs the event loop that long"},
      {"wait file \"FILE\" [\"TEXT\"]", "runs the event loop until FILE is there (and holds TEXT)"},
      {"screenshot FILE.png", "saves the window as a person sees it"},
      {"resize WIDTH HEIGHT", "gives the window (and the control in it) a new size"},
      {"answer OK|Cancel|Yes|No",
       "the button for the next modal box a call opens (before or right after that call); a box no line "
       "answers is closed with its cautious button"},
      {"# ...", "a comment; empty lines are skipped too"},
  };
  return forms;
}

// Follows the chain from class information to the default source interface, then to that
// interface's description in the library. Any missing link leaves FEvents null and makes no sink.
TEventPrinter::TEventPrinter(IDispatch* object) : FObject(object) {
  // The events interface is the class's default source, found through its class information.
  if (auto info = FObject.As<IProvideClassInfo>(IID_IProvideClassInfo)) {
    const TTypeInfo* coclass = nullptr;
    if (Succeeded(info->GetClassInfo(&coclass)) && coclass && coclass->Lib)
      if (const RImplType* source = coclass->DefaultInterface(true))
        FEvents = coclass->Lib->Find(source->Name);
  }
  if (!FEvents) return;
  auto sink = MakeComObject<TPrintingSink>(FEvents);
  FSink = TComPtr<IDispatch>(static_cast<IDispatch*>(sink.Get()));
  try {
    // A failure is only reported; FCookie stays 0, so the destructor does not try to disconnect.
    FCookie = ConnectEvents(FObject.Get(), FEvents->Guid, FSink.Get());
  } catch (const EComError& e) {
    std::fprintf(stderr, "events not connected: %s\n", e.what());
  }
}

TEventPrinter::~TEventPrinter() {
  // A cookie of 0 means nothing was connected. Errors from disconnecting are swallowed so that the
  // destructor never throws.
  if (!FCookie) return;
  try {
    DisconnectEvents(FObject.Get(), FEvents->Guid, FCookie);
  } catch (const EComError&) {
  }
}

int RunHostScript(std::istream& in, IDispatch* object, QWidget* window, const char* program,
                  const std::function<bool()>& stop) {
  TScript script(in);
  int failed = 0;
  // Reads and runs one line, returning false at the end of input or on stop. RunLine receives it
  // too, so lines can be run inside a modal window's loop, and the outer loop then continues with
  // whatever is left.
  std::function<bool()> runNext = [&] {
    std::string text;
    if (!script.Next(text)) return false;
    // Stop is checked after a line has been read, so that line counts among those left. For
    // example, with that line and two more unread, the message says "3 script lines left" and
    // failed grows by 3.
    if (stop && stop()) {
      int left = 1;
      while (script.Next(text)) ++left;
      std::fprintf(stderr, "lecture %s: the run ended with %d script line%s left\n", program, left,
                   left == 1 ? "" : "s");
      failed += left;
      return false;
    }
    if (!RunLine(object, window, script, text, runNext)) ++failed;
    return true;
  };
  while (runNext()) {
  }
  // Answers that no box took count as failures, one each.
  for (const std::string& button : script.Unused()) {
    std::fprintf(stderr, "lecture %s: answer %s: no box came to take it\n", program, button.c_str());
    ++failed;
  }
  return failed;
}

bool ScriptRunSucceeded(std::istream& in, const std::string& source, int failed, const std::string& command) {
  // bad() means a read error, unlike the end of input that ends every run normally.
  if (in.bad()) {
    std::fprintf(stderr, "lecture %s: cannot read all of %s\n", command.c_str(), source.c_str());
    return false;
  }
  if (failed > 0) {
    std::fprintf(stderr, "lecture %s: %d script line%s failed\n", command.c_str(), failed,
                 failed == 1 ? "" : "s");
    return false;
  }
  return true;
}

bool RunStartedProgram(TTimedRun& run, TInputFile* script, IDispatch* control, QWidget& window,
                       const std::string& command) {
  // Without a script, the run lasts until it ends by itself.
  if (!script) return run.Exec();
  // The events are printed only while the script runs, since the printer lives in this scope.
  TEventPrinter events(control);
  const int failed =
      RunHostScript(script->Stream(), control, &window, command.c_str(), [&] { return run.Ended(); });
  return ScriptRunSucceeded(script->Stream(), script->Path(), failed, command);
}

}  // namespace lecture
