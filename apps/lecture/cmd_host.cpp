// lecture host PROGID [SCRIPT]: a component container. Creates the control by its ProgID, shows it
// in a window (offscreen where there is no display), prints the control's events, and runs the
// dispatch calls of SCRIPT (or standard input), one per line:
//   Name              get; prints "Name = value"
//   Name = value      put; prints "OK"
//   Name(arg, ...)    method; prints "OK"
//   wait MS           runs the event loop that long
//   screenshot FILE   saves the window as a picture
//   resize W H        gives the window (and the control in it) a new size
//   ui ...            uses the window's widgets as a person does (ScriptWidgets.h)
// A failed call prints "FAILED 0x%08X message".
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "apps/lecture/Command.h"
#include "apps/lecture/ReadyProgram.h"
#include "apps/lecture/ScriptWidgets.h"
#include "common/com/ComCreate.h"
#include "common/com/Events.h"
#include "common/com/ScriptCall.h"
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

// One script line against the object; false on a syntax error or a failed widget line. runNext
// runs the line after it (a widget line may open a modal window that the next lines act in).
bool RunLine(IDispatch* object, QWidget* window, const std::string& text,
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
    case RScriptLine::Wait:
      RunEventLoop(line.WaitMs);
      return true;
    case RScriptLine::Resize:
      window->resize(line.Width, line.Height);
      QCoreApplication::processEvents();
      std::printf("OK\n");
      std::fflush(stdout);
      return true;
    case RScriptLine::Screenshot:
      QCoreApplication::processEvents();
      if (SaveScreenshot(*window, line.Path))
        std::printf("OK\n");
      else
        PrintFailure(E_FAIL, "cannot save " + line.Path);
      std::fflush(stdout);
      return true;
    default:
      break;
  }
  static const std::uint16_t flags[] = {0, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT, DISPATCH_METHOD};
  try {
    TVariant value = DispatchCall(object, ToUtf16(line.Name), flags[line.Kind], line.Args);
    if (line.Kind == RScriptLine::Get)
      std::printf("%s = %s\n", line.Name.c_str(), FormatScriptValue(value).c_str());
    else
      std::printf("OK\n");
    std::fflush(stdout);
  } catch (const EComError& e) {
    PrintFailure(e.Code(), e.what());
  }
  QCoreApplication::processEvents();
  return true;
}

int Host(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) throw EUsage("a ProgID and at most one script expected");
  TQtProgram program;
  InstallQtMessageBox();

  std::ifstream file;
  if (args.size() == 2) {
    file.open(args[1]);
    if (!file) throw std::runtime_error("cannot read " + args[1]);
  }
  std::istream& script = args.size() == 2 ? static_cast<std::istream&>(file) : std::cin;

  TComPtr<IDispatch> object;
  try {
    object = CreateObject(args[0]);
  } catch (const EComError& e) {
    PrintFailure(e.Code(), e.what());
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

  bool clean = true;
  std::function<bool()> runNext = [&] {
    std::string text;
    if (!std::getline(script, text)) return false;
    clean &= RunLine(object.Get(), &window, text, runNext);
    return true;
  };
  while (runNext()) {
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
  return clean ? 0 : 1;
}

TRegisterCommand reg(
    {"host", "PROGID [SCRIPT]",
     "create a control by ProgID in a window and run dispatch calls from SCRIPT or standard input", Host});

}  // namespace
}  // namespace lecture
