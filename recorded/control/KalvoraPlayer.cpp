/*
 * Exposes the player form as a component object that the host creates through the library's
 * server. The control object owns a TKalvoraPlayerForm and fills the dispatch table with getters,
 * setters and methods that all reach it through Form(). It also hands the form to the host as its
 * widget. The form holds the property values and does the work, while the control object only
 * converts variants. A host may install its own scheduler, component factory and message box
 * through the exported functions, but must do so before the first control is made, because the
 * constructor reads them when it builds the form.
 */
#include "recorded/control/KalvoraPlayer.h"

#include <QPointer>
#include <QWidget>

#include "common/com/ComObject.h"
#include "common/com/StdFont.h"
#include "common/components/qt/QtComponentFactory.h"
#include "common/platform/QtScheduler.h"
#include "common/ui/QtMessageBox.h"
#include "recorded/control/KalvoraPlayerFormImpl.h"
#include "recorded/control/KalvoraPlayerTypeLib.h"

namespace kalvora {

using namespace lecture;

namespace {

// The host's object: it dispatches every member of the interface to the form, passes the event
// sink on to it, and hands the form out as the control's widget. The form goes with the last
// reference; if the host's window destroyed it first, members fail instead of touching it.
class TKalvoraPlayerControl final : public TComObject, public IWidgetControl {
 public:
  TKalvoraPlayerControl();
  // Deletes the form at once unless one of its events is on the stack. A QPointer that is already
  // null means the host's window destroyed the form, and nothing is left to free.
  ~TKalvoraPlayerControl() override {
    if (!FForm) return;
    if (!FForm->Firing()) {
      delete FForm.data();
      return;
    }
    // The host let go inside one of the form's own events: the form may not vanish under its
    // handler, so it goes once the event is over, without a sink to tell.
    FForm->EventSinkChanged(nullptr);
    // Hidden now, so the form does not stay on screen until the event loop reaches the deferred
    // delete.
    FForm->hide();
    FForm->deleteLater();
  }

  HRESULT QueryInterface(const IID& iid, void** out) override { return TComObject::QueryInterface(iid, out); }
  std::uint32_t AddRef() override { return DoAddRef(); }
  std::uint32_t Release() override { return DoRelease(); }
  // Writes the form's pointer before checking it, so once the form is gone the host receives null
  // together with E_UNEXPECTED.
  HRESULT GetWidget(void** widget) override {
    if (!widget) return E_POINTER;
    *widget = static_cast<QWidget*>(FForm.data());
    return FForm ? S_OK : E_UNEXPECTED;
  }

 protected:
  // Called for interfaces the base object does not answer. Only the widget interface is added, and
  // the reference handed out is counted like any other.
  HRESULT QueryExtra(const IID& iid, void** out) override {
    if (iid != IID_IWidgetControl) return E_NOINTERFACE;
    *out = static_cast<IWidgetControl*>(this);
    AddRef();
    return S_OK;
  }
  void EventSinkChanged(IDispatch* sink) override {
    if (FForm) FForm->EventSinkChanged(sink);
  }

 private:
  // Every bound member goes through this, so a call after the form is destroyed becomes an
  // E_UNEXPECTED error for the host instead of a null dereference.
  TKalvoraPlayerForm& Form() const {
    if (!FForm) throw EComError(E_UNEXPECTED, "the control's form no longer exists");
    return *FForm;
  }
  void BindFormProperties();
  void BindOwnMembers();
  QPointer<TKalvoraPlayerForm> FForm;
};

std::string Text(const TVariant& v) {
  return v.AsUtf8();
}

TKalvoraPlayerControl::TKalvoraPlayerControl() : TComObject(KalvoraPlayerTypeLib(), "KalvoraPlayerForm") {
  // The library supplies what its host did not.
  try {
    // This throws when no factory is installed, and that is the signal to install the Qt
    // components and message box; a host that called KalvoraPlayerUseServices keeps its own.
    GetComponentFactory();
  } catch (const EComponentError&) {
    InstallQtComponents();
    InstallQtMessageBox();
  }
  // The form is built before the bindings because every getter and setter reaches it through
  // Form().
  FForm = new TKalvoraPlayerForm(DefaultScheduler(), GetComponentFactory());
  BindFormProperties();
  BindOwnMembers();
}

void TKalvoraPlayerControl::BindFormProperties() {
  using namespace dispid;
  auto& t = Table();
  // Binds a property to a bool field of the form's properties record through a pointer to member.
  // The setter only stores the value, so the form must read the field itself wherever it matters.
  auto flag = [&](DISPID id, bool TKalvoraPlayerForm::RFormProperties::*field) {
    t.OnGet(id, [this, field] { return TVariant(Form().Properties().*field); });
    t.OnPut(id, [this, field](const TVariant& v) { Form().Properties().*field = v.AsBool(); });
  };
  auto number = [&](DISPID id, std::int32_t TKalvoraPlayerForm::RFormProperties::*field) {
    t.OnGet(id, [this, field] { return TVariant(Form().Properties().*field); });
    t.OnPut(id, [this, field](const TVariant& v) { Form().Properties().*field = v.AsLong(); });
  };
  t.OnGet(Visible, [this] { return TVariant(!Form().isHidden()); });
  t.OnPut(Visible, [this](const TVariant& v) { Form().setVisible(v.AsBool()); });
  flag(AutoScroll, &TKalvoraPlayerForm::RFormProperties::AutoScroll);
  flag(AutoSize, &TKalvoraPlayerForm::RFormProperties::AutoSize);
  // Border style and colour are checked and applied by the form; an invalid value throws there and
  // leaves the stored value untouched.
  t.OnGet(AxBorderStyle, [this] { return TVariant(Form().Properties().AxBorderStyle); });
  t.OnPut(AxBorderStyle, [this](const TVariant& v) { Form().ApplyBorderStyle(v.AsLong()); });
  t.OnGet(Caption, [this] { return TVariant(Form().windowTitle().toStdU16String()); });
  t.OnPut(Caption,
          [this](const TVariant& v) { Form().setWindowTitle(QString::fromStdU16String(v.AsString())); });
  t.OnGet(Color, [this] { return TVariant(Form().Properties().Color); });
  t.OnPut(Color, [this](const TVariant& v) { Form().ApplyColor(v.AsLong()); });
  // Each read makes a new font object seeded with the form's description. Changes made through it
  // call back into the form, and a QPointer guard means a font the host keeps after the form is
  // gone changes nothing.
  t.OnGet(Font, [this] {
    QPointer<TKalvoraPlayerForm> form = FForm;
    auto font = MakeComObject<TStdFont>(Form().FontDesc(), [form](const RFontDesc& d) {
      if (form) form->ApplyFont(d);
    });
    return TVariant(TComPtr<IUnknown>(static_cast<IDispatch*>(font.Get())), true);
  });
  // Accepts any object that offers IDispatch and reads its description through ReadFontDesc; a
  // null or non-dispatch value is rejected with E_INVALIDARG.
  auto putFont = [this](const TVariant& v) {
    auto object = v.AsObject();
    if (!object) throw EComError(E_INVALIDARG, "no font given");
    TComPtr<IDispatch> font = object.As<IDispatch>(IID_IDispatch);
    if (!font) throw EComError(E_INVALIDARG, "the font is no dispatch object");
    Form().ApplyFont(ReadFontDesc(font.Get()));
  };
  t.OnPut(Font, putFont);
  // The same setter also answers a by-reference assignment, whose value is the first argument; an
  // empty argument list throws from at().
  t.On(Font, INVOKE_PROPERTYPUTREF, [putFont](std::vector<TVariant>& args) {
    putFont(args.at(0));
    return TVariant();
  });
  flag(KeyPreview, &TKalvoraPlayerForm::RFormProperties::KeyPreview);
  number(PixelsPerInch, &TKalvoraPlayerForm::RFormProperties::PixelsPerInch);
  number(PrintScale, &TKalvoraPlayerForm::RFormProperties::PrintScale);
  flag(Scaled, &TKalvoraPlayerForm::RFormProperties::Scaled);
  t.OnGet(Active, [this] { return TVariant(Form().Active()); });
  flag(DropTarget, &TKalvoraPlayerForm::RFormProperties::DropTarget);
  t.OnGet(HelpFile, [this] { return TVariant::FromUtf8(Form().Properties().HelpFile); });
  t.OnPut(HelpFile, [this](const TVariant& v) { Form().Properties().HelpFile = Text(v); });
  flag(ScreenSnap, &TKalvoraPlayerForm::RFormProperties::ScreenSnap);
  number(SnapBuffer, &TKalvoraPlayerForm::RFormProperties::SnapBuffer);
  flag(DoubleBuffered, &TKalvoraPlayerForm::RFormProperties::DoubleBuffered);
  // Read-only constants: no setters are bound for these two ids.
  t.OnGet(AlignDisabled, [] { return TVariant(false); });
  t.OnGet(VisibleDockClientCount, [] { return TVariant(0); });
  t.OnGet(Enabled, [this] { return TVariant(Form().isEnabled()); });
  t.OnPut(Enabled, [this](const TVariant& v) { Form().setEnabled(v.AsBool()); });
}

void TKalvoraPlayerControl::BindOwnMembers() {
  using namespace dispid;
  auto& t = Table();
  t.OnMethod(AboutBox, [this](auto&) { Form().AboutBox(); });
  t.OnGet(CourseWare, [this] { return TVariant::FromUtf8(Form().GetCourseWare()); });
  t.OnPut(CourseWare, [this](const TVariant& v) { Form().SetCourseWare(Text(v)); });
  t.OnMethod(Play, [this](auto&) { Form().Play(); });
  t.OnMethod(Pause, [this](auto&) { Form().Pause(); });
  t.OnMethod(Stop, [this](auto&) { Form().Stop(); });
  t.OnMethod(Close, [this](auto&) { Form().Close(); });
  t.OnGet(Length, [this] { return TVariant(Form().GetLength()); });
  t.OnGet(Position, [this] { return TVariant(Form().GetPosition()); });
  t.OnPut(Position, [this](const TVariant& v) { Form().SetPosition(v.AsLong()); });
  // The record does not report what is open: both texts come back empty.
  t.OnGet(dispid::CoursewareSpec, [] {
    return TVariant(TRecord{"CoursewareSpec", {TVariant(0), TVariant(u""), TVariant(u"")}});
  });
  // The record's fields are read by position as type, courseware URL and media root; a record with
  // fewer than three fields throws from at().
  t.OnPut(dispid::CoursewareSpec, [this](const TVariant& v) {
    const TRecord& r = v.AsRecord();
    Form().SetCoursewareSpec(r.Fields.at(0).AsLong(), Text(r.Fields.at(1)), Text(r.Fields.at(2)));
  });
  t.OnMethod(SetHttpCourseware, [this](auto& a) { Form().SetHttpCourseware(Text(a[0]), Text(a[1])); });
  t.OnGet(ShowMode, [this] { return TVariant(Form().GetShowMode()); });
  t.OnPut(ShowMode, [this](const TVariant& v) { Form().SetShowMode(v.AsLong()); });
  t.OnMethod(SetLiveCourseware, [this](auto& a) { Form().SetLiveCourseware(Text(a[0]), Text(a[1])); });
  // Which tabs show is the opening's business: the six values are taken and ignored.
  t.OnMethod(ShowAccessories, [](auto&) {});
  t.OnMethod(SetAccessories, [this](auto& a) { Form().SetAccessories(Text(a[0]), Text(a[1]), Text(a[2])); });
}

}  // namespace

// Built on the first call and shared from then on. The single registered class creates a new
// control, and with it a new form, for each instance the host asks for.
TComServer& KalvoraPlayerServer() {
  static TComServer server(KalvoraPlayerTypeLib(),
                           {{"KalvoraPlayerForm", KalvoraPlayerProgId, "KalvoraPlayerForm Control", true,
                             OLEMISC_SIMPLEFRAME | OLEMISC_ACTSLIKELABEL, 1, "Apartment",
                             [] { return TComPtr<IDispatch>(MakeComObject<TKalvoraPlayerControl>()); }}});
  return server;
}

}  // namespace kalvora

LECTURE_COM_SERVER(kalvora::KalvoraPlayerServer)

void KalvoraPlayerUseServices(lecture::IScheduler* scheduler,
                              std::shared_ptr<lecture::IComponentFactory>* components) {
  // The scheduler is passed on as given, but the component factory is replaced only when both the
  // pointer and the shared pointer it holds are non-null.
  lecture::SetDefaultScheduler(scheduler);
  if (components && *components) lecture::SetComponentFactory(*components);
}

void KalvoraPlayerUseMessageBox(lecture::IMessageBox* box) {
  lecture::SetMessageBox(box);
}
