/*
 * Builds the control's type library as data, once, and hands out the same copy on every call.
 * FormInterface lists the dual interface's properties and methods, and FormEvents lists the
 * outgoing event interface, both with the DISPIDs from the header. KalvoraPlayerTypeLib adds the
 * enums, the CoursewareSpec record and the coclass around them, in the order IDL needs, then links
 * the whole. Members refer to other types by name only, such as an enum, record or IFontDisp, so
 * each such name must match a type given here or one known to the host.
 */
#include "recorded/control/KalvoraPlayerTypeLib.h"

#include "recorded/model/DataCache.h"

namespace kalvora {

using namespace lecture;

const GUID LIBID_KalvoraPlayer = GUID::FromString("ca3d551c-4609-4333-bc62-fda444796909");
const CLSID CLSID_KalvoraPlayerForm = GUID::FromString("b0714017-75ee-4049-ae6f-5008df696715");
const IID IID_IKalvoraPlayerForm = GUID::FromString("a023bb74-e10c-4b55-9c53-f8c22bc0c925");
const IID DIID_IKalvoraPlayerFormEvents = GUID::FromString("82d7709c-394b-49b2-b0ea-aac6d9f5e412");

namespace {

using namespace lecture::typedesc;

TTypeInfo FormInterface() {
  // Dual, automation-compatible and dispatchable, so a host can call through IDispatch or through
  // the vtable; IDispatch is named as the base.
  TTypeInfo t{TTypeKind::Interface,
              "IKalvoraPlayerForm",
              IID_IKalvoraPlayerForm,
              "Dispatch interface for KalvoraPlayerForm Control",
              TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE,
              "IDispatch"};
  auto& f = t.Funcs;
  using namespace dispid;
  // The form's own properties come first, as the active form framework declares them.
  Property(f, Visible, "Visible", types::Bool(), true);
  Property(f, AutoScroll, "AutoScroll", types::Bool());
  Property(f, AutoSize, "AutoSize", types::Bool());
  Property(f, AxBorderStyle, "AxBorderStyle", types::Enum("TxActiveFormBorderStyle"));
  Property(f, Caption, "Caption", types::Bstr());
  Property(f, Color, "Color", types::Color());
  Property(f, Font, "Font", types::Dispatch("IFontDisp"));
  // A second entry with the same DISPID declares the put-by-reference form, so a host may hand
  // over its own IFontDisp object as Value.
  f.push_back({Font, "Font", INVOKE_PROPERTYPUTREF, {{"Value", types::Dispatch("IFontDisp")}}});
  Property(f, KeyPreview, "KeyPreview", types::Bool());
  Property(f, PixelsPerInch, "PixelsPerInch", types::Long());
  Property(f, PrintScale, "PrintScale", types::Enum("TxPrintScale"));
  Property(f, Scaled, "Scaled", types::Bool());
  // Active is only ever read, so ReadOnly gives it no put.
  ReadOnly(f, Active, "Active", types::Bool(), true);
  Property(f, DropTarget, "DropTarget", types::Bool(), true);
  Property(f, HelpFile, "HelpFile", types::Bstr(), true);
  Property(f, ScreenSnap, "ScreenSnap", types::Bool(), true);
  Property(f, SnapBuffer, "SnapBuffer", types::Long(), true);
  Property(f, DoubleBuffered, "DoubleBuffered", types::Bool(), true);
  ReadOnly(f, AlignDisabled, "AlignDisabled", types::Bool(), true);
  ReadOnly(f, VisibleDockClientCount, "VisibleDockClientCount", types::Long(), true);
  Property(f, Enabled, "Enabled", types::Bool(), true);

  // AboutBox, Caption, Color, Font and Enabled use the stock negative DISPIDs hosts already know,
  // not ones counted from 201.
  Method(f, AboutBox, "AboutBox");
  Property(f, CourseWare, "CourseWare", types::Bstr());
  Method(f, Play, "Play");
  Method(f, Pause, "Pause");
  Method(f, Stop, "Stop");
  Method(f, Close, "Close");
  ReadOnly(f, Length, "Length", types::Long());
  Property(f, Position, "Position", types::Long());
  // The record type is looked up by its name, "CoursewareSpec", and must match the record declared
  // in the library's Types.
  Property(f, dispid::CoursewareSpec, "CoursewareSpec", types::Record("CoursewareSpec"));
  Method(f, SetHttpCourseware, "SetHttpCourseware",
         {{"CoursewareUrl", types::Bstr()}, {"MmsPath", types::Bstr()}});
  Property(f, ShowMode, "ShowMode", types::Long());
  Method(f, SetLiveCourseware, "SetLiveCourseware",
         {{"CoursewareUrl", types::Bstr()}, {"MmsUrl", types::Bstr()}});
  // Six Long flags, one for each tab in this order; a host passes them by position, so the order
  // is fixed.
  Method(f, ShowAccessories, "ShowAccessories",
         {{"Mark", types::Long()},
          {"CourseInfo", types::Long()},
          {"UserMark", types::Long()},
          {"UserNote", types::Long()},
          {"Exercises", types::Long()},
          {"Faq", types::Long()}});
  Method(f, SetAccessories, "SetAccessories",
         {{"CourseInfoUrl", types::Bstr()}, {"ExercisesUrl", types::Bstr()}, {"FaqUrl", types::Bstr()}});
  return t;
}

// A pure dispinterface: the host's sink receives these events only through Invoke.
TTypeInfo FormEvents() {
  TTypeInfo t{TTypeKind::Dispatch, "IKalvoraPlayerFormEvents", DIID_IKalvoraPlayerFormEvents,
              "Events interface for KalvoraPlayerForm Control"};
  using namespace dispid;
  auto& f = t.Funcs;
  Method(f, OnActivate, "OnActivate");
  Method(f, OnClick, "OnClick");
  Method(f, OnCreate, "OnCreate");
  Method(f, OnDblClick, "OnDblClick");
  Method(f, OnDestroy, "OnDestroy");
  Method(f, OnDeactivate, "OnDeactivate");
  // Key goes both ways, so a host handler can change or clear the key before the form uses it.
  Method(f, OnKeyPress, "OnKeyPress", {{"Key", types::Short(), PARAMFLAG_IN | PARAMFLAG_OUT}});
  Method(f, OnPaint, "OnPaint");
  return t;
}

}  // namespace

const TTypeLib& KalvoraPlayerTypeLib() {
  // A function-local static, so the library is built on the first call only, and C++ runs that
  // once even under threads; later calls get the same object.
  static const TTypeLib lib = [] {
    TTypeLib l;
    l.Name = "KalvoraPlayer";
    l.Guid = LIBID_KalvoraPlayer;
    l.MajorVersion = 3;
    l.MinorVersion = 4;
    l.HelpString = "KalvoraPlayer Library";
    TTypeInfo spec{TTypeKind::Record, "CoursewareSpec",
                   GUID::FromString("a443c074-c694-4e23-b7d2-526084d4b447")};
    spec.Fields = {{"DataTransferType", types::Enum("DataTransferType")},
                   {"CoursewareUrl", types::Bstr()},
                   {"MmsRoot", types::Bstr()}};
    TTypeInfo coclass{TTypeKind::CoClass, "KalvoraPlayerForm", CLSID_KalvoraPlayerForm,
                      "KalvoraPlayerForm Control", TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL};
    coclass.Impls = {{"IKalvoraPlayerForm", true, false}, {"IKalvoraPlayerFormEvents", true, true}};
    // Types stand before their first use, as IDL needs them.
    l.Types = {
        Enum("TxActiveFormBorderStyle", "bd84c640-7402-457e-abf8-a20a3281b961",
             {{"afbNone", 0}, {"afbSingle", 1}, {"afbSunken", 2}, {"afbRaised", 3}}),
        Enum("TxPrintScale", "70e6801e-d871-4339-b288-d5b7820fcc9d",
             {{"poNone", 0}, {"poProportional", 1}, {"poPrintToFit", 2}}),
        Enum("TxMouseButton", "f0c083e0-aa8f-4226-9cb7-01f77a58f9ee",
             {{"mbLeft", 0}, {"mbRight", 1}, {"mbMiddle", 2}}),
        Enum("DataTransferType", "d4b0c83e-9681-4dfb-a667-883413bf0925",
             {{"DT_LOCAL", DT_LOCAL}, {"DT_HTTP_COD", DT_HTTP_COD}, {"DT_HTTP_LIVE", DT_HTTP_LIVE}}),
        spec,
        FormInterface(),
        FormEvents(),
        coclass,
    };
    // Link runs after every type is in the list, because members point at types by name.
    l.Link();
    return l;
  }();
  return lib;
}

}  // namespace kalvora
