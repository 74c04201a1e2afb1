/*
 * Builds the type library a host reads for the control: the dual ITovik dispatch interface, the
 * ITovikEvents source interface, the four enums that properties name, and the coclass that joins
 * them. Each member goes in under its DISPID from the dispid namespace, in the order listed here,
 * and that order is the one a host sees. TovikProjTypeLib builds the library on its first call and
 * calls Link on it before returning it. Every later call returns that same object.
 */
#include "live/control/TovikProjTypeLib.h"

namespace tovik {

using namespace lecture;

// These are parsed from their text form at static initialisation. The interface, the events and
// the coclass below refer to them.
const GUID LIBID_TovikProj = GUID::FromString("04564BB9-5D45-4AE0-A4C6-5A646130A0CD");
const CLSID CLSID_Tovik = GUID::FromString("E59A164A-264C-4588-8671-FE4A746D8443");
const IID IID_ITovik = GUID::FromString("A3B671E0-561B-4E7D-AD65-1488EC4F5501");
const IID DIID_ITovikEvents = GUID::FromString("ACCE97B9-61D9-4DD3-9B20-3FCCDB6EE692");

namespace {

using namespace lecture::typedesc;

// This is the type of the control's own numeric properties: a 4-byte signed integer variant.
RTypeRef Int() {
  return {VT_I4, "int"};
}

TTypeInfo Interface() {
  TTypeInfo t{TTypeKind::Interface,
              "ITovik",
              IID_ITovik,
              "Dispatch interface for Tovik Control",
              TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE,
              "IDispatch"};
  auto& f = t.Funcs;
  using namespace dispid;
  // The form's members come first, in the low DISPIDs. Caption, Color, Font and Enabled use the
  // negative stock-property ids, so a host treats them as its standard properties.
  Property(f, Visible, "Visible", types::Bool(), true);
  Property(f, AutoScroll, "AutoScroll", types::Bool());
  Property(f, AutoSize, "AutoSize", types::Bool());
  Property(f, AxBorderStyle, "AxBorderStyle", types::Enum("TxActiveFormBorderStyle"));
  Property(f, Caption, "Caption", types::Bstr());
  Property(f, Color, "Color", types::Color());
  Property(f, Font, "Font", types::Dispatch("IFontDisp"));
  // Font also gets a put-by-reference entry under the same DISPID, so a host can assign a font
  // object as well as set one.
  f.push_back({Font, "Font", INVOKE_PROPERTYPUTREF, {{"Value", types::Dispatch("IFontDisp")}}});
  Property(f, KeyPreview, "KeyPreview", types::Bool());
  Property(f, PixelsPerInch, "PixelsPerInch", types::Long());
  Property(f, PrintScale, "PrintScale", types::Enum("TxPrintScale"));
  Property(f, Scaled, "Scaled", types::Bool());
  ReadOnly(f, Active, "Active", types::Bool(), true);
  Property(f, DropTarget, "DropTarget", types::Bool(), true);
  Property(f, HelpFile, "HelpFile", types::Bstr(), true);
  Property(f, DoubleBuffered, "DoubleBuffered", types::Bool(), true);
  ReadOnly(f, AlignDisabled, "AlignDisabled", types::Bool(), true);
  ReadOnly(f, VisibleDockClientCount, "VisibleDockClientCount", types::Long(), true);
  Property(f, Enabled, "Enabled", types::Bool(), true);
  Property(f, Cursor, "Cursor", types::Short());
  Property(f, HelpType, "HelpType", types::Enum("TxHelpType"));
  Property(f, HelpKeyword, "HelpKeyword", types::Bstr());

  // ITovik's own members are listed in this order even where their DISPIDs run otherwise:
  // VideoAlign (19) comes before SkinType (18), and Stop (28) comes last after PlayerName (27).
  Property(f, VideoAlign, "VideoAlign", Int());
  Property(f, SkinType, "SkinType", Int());
  Property(f, FLivingBr, "FLivingBr", types::Bstr());
  Property(f, URLKel, "URLKel", types::Bstr());
  Property(f, URLMedia, "URLMedia", types::Bstr());
  Property(f, ScrStretch, "ScrStretch", types::Bool());
  Property(f, BroadCastType, "BroadCastType", Int());
  Method(f, Start, "Start");
  Method(f, Stop, "Stop");
  Property(f, mode, "mode", types::Long());
  Property(f, PlayerName, "PlayerName", types::Long());
  return t;
}

TTypeInfo Events() {
  // This is a pure dispatch interface. Its DISPIDs skip numbers, and only these eight events are
  // declared.
  TTypeInfo t{TTypeKind::Dispatch, "ITovikEvents", DIID_ITovikEvents, "Events interface for Tovik Control"};
  using namespace dispid;
  auto& f = t.Funcs;
  Method(f, OnActivate, "OnActivate");
  Method(f, OnClick, "OnClick");
  Method(f, OnCreate, "OnCreate");
  Method(f, OnDblClick, "OnDblClick");
  Method(f, OnDestroy, "OnDestroy");
  Method(f, OnDeactivate, "OnDeactivate");
  // Key is both in and out, so a handler can change the key that is passed back.
  Method(f, OnKeyPress, "OnKeyPress", {{"Key", types::Short(), PARAMFLAG_IN | PARAMFLAG_OUT}});
  Method(f, OnPaint, "OnPaint");
  return t;
}

}  // namespace

const TTypeLib& TovikProjTypeLib() {
  // The library is held in a function-local static. It is built once, even when the first calls
  // come from several threads at the same time.
  static const TTypeLib lib = [] {
    TTypeLib l;
    l.Name = "TovikProj";
    l.Guid = LIBID_TovikProj;
    l.MajorVersion = 4;
    l.MinorVersion = 3;
    l.HelpString = "TovikProj Library";
    TTypeInfo coclass{TTypeKind::CoClass, "Tovik", CLSID_Tovik, "Tovik Control",
                      TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL};
    coclass.Impls = {{"ITovik", true, false}, {"ITovikEvents", true, true}};
    // The enums come before the interface that refers to them by name, and the coclass ends the
    // list.
    l.Types = {
        Enum("TxActiveFormBorderStyle", "99bab63f-bd01-480e-9209-a86d8a227d29",
             {{"afbNone", 0}, {"afbSingle", 1}, {"afbSunken", 2}, {"afbRaised", 3}}),
        Enum("TxPrintScale", "ab0df273-741b-42d9-b8c9-f91c777263d8",
             {{"poNone", 0}, {"poProportional", 1}, {"poPrintToFit", 2}}),
        Enum("TxMouseButton", "f08c7ae5-056d-4d5d-b780-788a43fa51d3",
             {{"mbLeft", 0}, {"mbRight", 1}, {"mbMiddle", 2}}),
        Enum("TxHelpType", "60358324-ad77-4ef1-8c1e-c26c51cb97b1", {{"htKeyword", 0}, {"htContext", 1}}),
        Interface(),
        Events(),
        coclass,
    };
    l.Link();
    return l;
  }();
  return lib;
}

}  // namespace tovik
