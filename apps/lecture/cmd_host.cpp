// lecture host PROGID [SCRIPT]: a component container. Creates the control by its ProgID, shows it
// in a window (offscreen where there is no display), prints the control's events, and runs the
// dispatch calls of SCRIPT (or standard input), one per line:
//   Name              get; prints "Name = value"
//   Name = value      put; prints "OK"
//   Name(arg, ...)    method; prints "OK"
//   wait MS           runs the event loop that long
//   screenshot FILE   saves the window as a picture
//   resize W H        gives the window (and the control in it) a new size
//   answer BUTTON     the button (OK, Cancel, Yes, No) for the next modal box a call opens
//   ui ...            uses the window's widgets as a person does (ScriptWidgets.h)
// A failed call prints "FAILED 0x%08X message"; the script goes on, and the program then exits 1
// saying how many lines failed.
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <iostream>
#include <memory>
#include <optional>

#include "apps/lecture/Command.h"
#include "apps/lecture/ModalAnswers.h"
#include "apps/lecture/ReadyProgram.h"
#include "apps/lecture/ScriptWidgets.h"
#include "common/com/ComCreate.h"
#include "common/com/Events.h"
#include "common/com/ScriptCall.h"
#include "common/platform/AtomicFile.h"
#include "common/ui/QtMessageBox.h"

namespace lecture {
namespace {

// Prints every event as "event Name" or "event Name(arg, ...)".
class TPrintingSink final : public TRefCounted, public IDispatch {
 public:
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

void PrintFailure(HRESULT hr, const std::string& message) {
  std::printf("FAILED %s %s\n", FormatHResult(hr).c_str(), message.c_str());
  std::fflush(stdout);
}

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
  explicit TScript(std::istream& in) : FIn(in) {}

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
  std::optional<std::string> FAhead;
  std::deque<std::string> FAnswers;
};

// One script line against the object; false when it failed. runNext runs the line after it (a
// widget line may open a modal window that the next lines act in).
bool RunLine(IDispatch* object, QWidget* window, TScript& script, const std::string& text,
             const std::function<bool()>& runNext) {
  if (IsWidgetLine(text)) return RunWidgetLine(text, window, runNext);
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
      script.QueueAnswer(line.Button);
      return true;
    case RScriptLine::Resize:
      window->resize(line.Width, line.Height);
      QCoreApplication::processEvents();
      std::printf("OK\n");
      std::fflush(stdout);
      return true;
    case RScriptLine::Wait: {
      TModalAnswers answers([&] { return script.AnswerForBox(); });
      RunEventLoop(line.WaitMs);
      return answers.Mismatches() == 0;
    }
    case RScriptLine::Screenshot: {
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
  static const std::uint16_t flags[] = {0, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT, DISPATCH_METHOD};
  bool ok = true;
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
  QCoreApplication::processEvents();
  return ok && answers.Mismatches() == 0;
}

int Host(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) throw EUsage("a ProgID and at most one script expected");
  // A script is a few lines of text; a folder, a device or a huge file is no script.
  constexpr std::uint64_t kMaxScriptBytes = 16u << 20;
  std::unique_ptr<TInputFile> file;
  if (args.size() == 2) file = std::make_unique<TInputFile>(args[1], kMaxScriptBytes);
  TScript script(file ? file->Stream() : std::cin);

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

  // The events interface is the class's default source, found through its class information.
  const TTypeInfo* events = nullptr;
  if (auto info = object.As<IProvideClassInfo>(IID_IProvideClassInfo)) {
    const TTypeInfo* coclass = nullptr;
    if (Succeeded(info->GetClassInfo(&coclass)) && coclass && coclass->Lib)
      if (const RImplType* source = coclass->DefaultInterface(true))
        events = coclass->Lib->Find(source->Name);
  }
  auto sink = MakeComObject<TPrintingSink>(events);
  std::uint32_t cookie = 0;
  if (events) {
    try {
      cookie = ConnectEvents(object.Get(), events->Guid, static_cast<IDispatch*>(sink.Get()));
    } catch (const EComError& e) {
      std::fprintf(stderr, "events not connected: %s\n", e.what());
    }
  }

  int failed = 0;
  std::function<bool()> runNext = [&] {
    std::string text;
    if (!script.Next(text)) return false;
    if (!RunLine(object.Get(), &window, script, text, runNext)) ++failed;
    return true;
  };
  while (runNext()) {
  }
  for (const std::string& button : script.Unused()) {
    std::fprintf(stderr, "lecture host: answer %s: no box came to take it\n", button.c_str());
    ++failed;
  }

  if (cookie) {
    try {
      DisconnectEvents(object.Get(), events->Guid, cookie);
    } catch (const EComError&) {
    }
  }
  window.Release();
  object.Reset();
  QCoreApplication::processEvents();
  if (file) {
    std::istream& in = file->Stream();
    if (in.bad()) {
      std::fprintf(stderr, "lecture host: cannot read all of %s\n", args[1].c_str());
      return 1;
    }
  }
  if (failed > 0) {
    std::fprintf(stderr, "lecture host: %d script line%s failed\n", failed, failed == 1 ? "" : "s");
    return 1;
  }
  return 0;
}

TRegisterCommand reg(
    {"host", "PROGID [SCRIPT]",
     "create a registered control by ProgID in a window and run dispatch calls from SCRIPT or standard input",
     Host,
     "One call per line:\n"
     "  Name                 read a property; prints \"Name = value\"\n"
     "  Name = value         write a property; prints \"OK\"\n"
     "  Name(arg, ...)       call a method; prints \"OK\"\n"
     "  wait MS              run the event loop that long\n"
     "  screenshot FILE.png  save the window\n"
     "  answer BUTTON        OK, Cancel, Yes or No for the modal box of the call before or after it\n"
     "  ui click|set|type|key|grab|read NAME ...   use the window's widgets as a person does\n"
     "Values: \"text\", numbers, true/false, records such as {1, \"http://server/c.kcw\", \"mms://m\"}.\n"
     "Events print as: event Name(args); modal boxes as: box \"CAPTION\": TEXT -> BUTTON. A box no\n"
     "answer line names is closed with its cautious button. A failed call prints \"FAILED 0xHRESULT\n"
     "message\" and the script goes on; the exit status is then 1. The controls must be registered\n"
     "first: lecture register."});

}  // namespace
}  // namespace lecture
