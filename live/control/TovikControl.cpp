// The control object a host creates by its ProgID, its class factory and registration, and the
// binding of the dispatch interface to the form.
#include <QPointer>
#include <utility>

#include "common/com/ComObject.h"
#include "common/components/ComponentFactory.h"
#include "common/platform/QtScheduler.h"
#include "live/control/TovikImpl.h"
#include "live/control/TovikProj.h"
#include "live/control/TovikProjTypeLib.h"

namespace tovik {

using namespace lecture;

namespace {

// A COM object around one TTovik form. Bind maps each dispatch id to the form, Initialize turns
// the form's notifications into events, and GetWidget hands the form out as a widget.
class TTovikControl final : public TComObject, public IWidgetControl {
 public:
  // Bind runs before Initialize, and both use the form made in the initializer list.
  explicit TTovikControl(IScheduler& scheduler)
      : TComObject(TovikProjTypeLib(), "Tovik"), FForm(new TTovik(scheduler)) {
    Bind();
    Initialize();
  }
  // When Qt has already destroyed the form, the QPointer is null and the delete does nothing.
  ~TTovikControl() override { delete FForm.data(); }

  // Both bases answer through TComObject.
  HRESULT QueryInterface(const IID& iid, void** out) override { return TComObject::QueryInterface(iid, out); }
  LECTURE_REFCOUNT_IMPL
  HRESULT GetWidget(void** widget) override {
    *widget = FForm.data();
    return S_OK;
  }

 protected:
  // Adds IWidgetControl to the interfaces TComObject answers; the AddRef keeps COM's rule that a
  // returned interface holds a reference.
  HRESULT QueryExtra(const IID& iid, void** out) override {
    if (iid == IID_IWidgetControl) {
      *out = static_cast<IWidgetControl*>(this);
      AddRef();
      return S_OK;
    }
    return TComObject::QueryExtra(iid, out);
  }

 private:
  // Every bound accessor goes through here, so a call after the form's window is gone becomes the
  // COM error E_UNEXPECTED and not a null dereference.
  TTovik& Form() {
    if (!FForm) throw EComError(E_UNEXPECTED, "the control's window is gone");
    return *FForm;
  }

  void Bind() {
    using namespace dispid;
    auto& t = Table();
    // The three helpers bind a get and put pair to a data member of the form through a member
    // pointer, converting through the variant's bool, UTF-8 or long form. They capture t by
    // reference, so they are only used within Bind.
    auto boolProp = [&](DISPID id, bool TTovik::*field) {
      t.OnGet(id, [this, field] { return TVariant(Form().*field); });
      t.OnPut(id, [this, field](const TVariant& v) { Form().*field = v.AsBool(); });
    };
    auto textProp = [&](DISPID id, std::string TTovik::*field) {
      t.OnGet(id, [this, field] { return TVariant::FromUtf8(Form().*field); });
      t.OnPut(id, [this, field](const TVariant& v) { Form().*field = v.AsUtf8(); });
    };
    auto longProp = [&](DISPID id, int32_t TTovik::*field) {
      t.OnGet(id, [this, field] { return TVariant(Form().*field); });
      t.OnPut(id, [this, field](const TVariant& v) { Form().*field = v.AsLong(); });
    };

    // The form's own properties.
    t.OnGet(Visible, [this] { return TVariant(Form().isVisible()); });
    t.OnPut(Visible, [this](const TVariant& v) { Form().setVisible(v.AsBool()); });
    boolProp(AutoScroll, &TTovik::FAutoScroll);
    boolProp(AutoSize, &TTovik::FAutoSize);
    t.OnGet(AxBorderStyle, [this] { return TVariant(Form().GetAxBorderStyle()); });
    t.OnPut(AxBorderStyle, [this](const TVariant& v) { Form().SetAxBorderStyle(v.AsLong()); });
    // The caption is the form's window title, converted between UTF-8 and QString.
    t.OnGet(Caption, [this] { return TVariant::FromUtf8(Form().windowTitle().toStdString()); });
    t.OnPut(Caption,
            [this](const TVariant& v) { Form().setWindowTitle(QString::fromStdString(v.AsUtf8())); });
    t.OnGet(Color, [this] { return TVariant(Form().GetColor()); });
    t.OnPut(Color, [this](const TVariant& v) { Form().SetColor(v.AsLong()); });
    // A font object bound to the form's font; put and putref copy a passed font into it.
    t.OnGet(Font, [this] {
      // Each get makes a new font object from a copy of the form's font description. Its change
      // callback writes back through a QPointer, so a font kept by a host after the form is gone
      // changes nothing.
      QPointer<TTovik> form = FForm;
      auto font = MakeComObject<TStdFont>(Form().GetFontDesc(), [form](const RFontDesc& d) {
        if (form) form->SetFontDesc(d);
      });
      return TVariant(TComPtr<IUnknown>(static_cast<IDispatch*>(font.Get())), true);
    });
    // The first argument must yield IDispatch, or the call fails with DISP_E_TYPEMISMATCH. Put and
    // putref share this, so both copy the font's description into the form and keep no reference
    // to the object.
    auto putFont = [this](std::vector<TVariant>& args) {
      auto font = args.at(0).AsObject().As<IDispatch>(IID_IDispatch);
      if (!font) throw EComError(DISP_E_TYPEMISMATCH, "Font needs a font object");
      Form().SetFontDesc(ReadFontDesc(font.Get()));
      return TVariant();
    };
    t.On(Font, INVOKE_PROPERTYPUT, putFont);
    t.On(Font, INVOKE_PROPERTYPUTREF, putFont);
    boolProp(KeyPreview, &TTovik::FKeyPreview);
    longProp(PixelsPerInch, &TTovik::FPixelsPerInch);
    longProp(PrintScale, &TTovik::FPrintScale);
    boolProp(Scaled, &TTovik::FScaled);
    t.OnGet(Active, [this] { return TVariant(Form().isActiveWindow()); });
    boolProp(DropTarget, &TTovik::FDropTarget);
    textProp(HelpFile, &TTovik::FHelpFile);
    boolProp(DoubleBuffered, &TTovik::FDoubleBuffered);
    // AlignDisabled and VisibleDockClientCount have getters only and give constants.
    t.OnGet(AlignDisabled, [] { return TVariant(false); });
    t.OnGet(VisibleDockClientCount, [] { return TVariant(int32_t(0)); });
    t.OnGet(Enabled, [this] { return TVariant(Form().isEnabled()); });
    t.OnPut(Enabled, [this](const TVariant& v) { Form().setEnabled(v.AsBool()); });
    // Cursor is a short kept in the form's field; nothing here applies it to the widget.
    t.OnGet(Cursor, [this] { return TVariant(Form().FCursor); });
    t.OnPut(Cursor, [this](const TVariant& v) { Form().FCursor = v.AsShort(); });
    longProp(HelpType, &TTovik::FHelpType);
    textProp(HelpKeyword, &TTovik::FHelpKeyword);

    // The control's own members.
    t.OnGet(VideoAlign, [this] { return TVariant(Form().GetVideoAlign()); });
    t.OnPut(VideoAlign, [this](const TVariant& v) { Form().SetVideoAlign(v.AsLong()); });
    t.OnGet(SkinType, [this] { return TVariant(Form().GetSkinType()); });
    t.OnPut(SkinType, [this](const TVariant& v) { Form().SetSkinType(v.AsLong()); });
    t.OnGet(FLivingBr, [this] { return TVariant::FromUtf8(Form().GetFLivingBr()); });
    t.OnPut(FLivingBr, [this](const TVariant& v) { Form().SetFLivingBr(v.AsUtf8()); });
    t.OnGet(URLKel, [this] { return TVariant::FromUtf8(Form().GetURLKel()); });
    t.OnPut(URLKel, [this](const TVariant& v) { Form().SetURLKel(v.AsUtf8()); });
    t.OnGet(URLMedia, [this] { return TVariant::FromUtf8(Form().GetURLMedia()); });
    t.OnPut(URLMedia, [this](const TVariant& v) { Form().SetURLMedia(v.AsUtf8()); });
    t.OnGet(ScrStretch, [this] { return TVariant(Form().GetScrStretch()); });
    t.OnPut(ScrStretch, [this](const TVariant& v) { Form().SetScrStretch(v.AsBool()); });
    t.OnGet(BroadCastType, [this] { return TVariant(Form().GetBroadCastType()); });
    t.OnPut(BroadCastType, [this](const TVariant& v) { Form().SetBroadCastType(v.AsLong()); });
    // Start and Stop take no arguments and return an empty result.
    t.OnMethod(Start, [this](std::vector<TVariant>&) { Form().Start(); });
    t.OnMethod(Stop, [this](std::vector<TVariant>&) { Form().Stop(); });
    t.OnGet(mode, [this] { return TVariant(Form().GetMode()); });
    t.OnPut(mode, [this](const TVariant& v) { Form().SetMode(v.AsLong()); });
    t.OnGet(PlayerName, [this] { return TVariant(Form().GetPlayerName()); });
    t.OnPut(PlayerName, [this](const TVariant& v) { Form().SetPlayerName(v.AsLong()); });
  }

  // Points the form's notifications at the events; a notification without a sink sends nothing.
  void Initialize() {
    using namespace dispid;
    // Makes one handler per event id. A notification that arrives while no sink is connected is
    // dropped.
    auto fire = [this](DISPID id) {
      return [this, id] {
        if (HasSink()) FireEvent(id);
      };
    };
    TTovik& f = *FForm;
    f.OnActivate = fire(OnActivate);
    f.OnClick = fire(OnClick);
    f.OnCreate = fire(OnCreate);
    f.OnDblClick = fire(OnDblClick);
    f.OnDeactivate = fire(OnDeactivate);
    f.OnDestroy = fire(OnDestroy);
    f.OnPaint = fire(OnPaint);
    // The key is passed by reference: when the event call succeeds, the value the sink left in the
    // argument replaces it, so a handler can change the key.
    f.OnKeyPress = [this](int16_t& key) {
      if (!HasSink()) return;
      std::vector<TVariant> args{TVariant(key)};
      if (Succeeded(FireEvent(dispid::OnKeyPress, args)) && !args.empty()) key = args[0].AsShort();
    };
  }

  // QPointer turns null when Qt destroys the form; Form(), GetWidget and the font callback rely on
  // that.
  QPointer<TTovik> FForm;
};

}  // namespace

namespace {
// A function-local static made on first use, so the hook can be set before any server exists.
std::function<void()>& CreationHook() {
  static std::function<void()> hook;
  return hook;
}

// The library supplies the components its host did not install (a host that installed its own,
// such as a test with fakes, keeps them).
void BringUpComponents() {
  try {
    // GetComponentFactory throws EComponentError when no components are installed, and only then
    // is the hook run. With no hook set, nothing is installed and creation goes on.
    GetComponentFactory();
  } catch (const EComponentError&) {
    if (CreationHook()) CreationHook()();
  }
}
}  // namespace

// Replaces any earlier hook; an empty function turns it off.
void SetControlCreationHook(std::function<void()> hook) {
  CreationHook() = std::move(hook);
}

// One server per process, made on the first call and registering one class. Each create brings the
// components up and then returns a new control, on the default scheduler, as IDispatch.
TComServer& TovikProjServer() {
  static TComServer server(TovikProjTypeLib(),
                           {{"Tovik", TovikProgId, "Tovik Control", true,
                             OLEMISC_SIMPLEFRAME | OLEMISC_ACTSLIKELABEL, 1, "Apartment", [] {
                               BringUpComponents();
                               TComPtr<IDispatch> object(new TTovikControl(DefaultScheduler()));
                               return object;
                             }}});
  return server;
}

}  // namespace tovik
