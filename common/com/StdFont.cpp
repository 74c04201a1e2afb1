/*
 * Builds the standard font object's type library once and gives it to each TStdFont. A TStdFont
 * answers gets and puts of the font members by DISPID from its own RFontDesc and reports each put
 * to its owner through a callback. ReadFontDesc goes the other way, reading the same members by
 * name from any dispatch object. The DISPID constants below number both the type description and
 * the bound handlers, so the two agree on which id means which member.
 */
#include "common/com/StdFont.h"

namespace lecture {

const IID IID_IFontDisp = GUID::FromString("bef6e003-a874-101a-8bba-00aa00300cab");

namespace {
// These constants number both the type library entries and the handlers bound in the constructor,
// so changing one renumbers both.
constexpr DISPID Name = 0, Size = 2, Bold = 3, Italic = 4, Underline = 5, Strikethrough = 6, Weight = 7,
                 Charset = 8;
}

const TTypeLib& StdFontTypeLib() {
  // Built on first use in a function-local static, so every call returns the same library object.
  static const TTypeLib lib = [] {
    TTypeLib l;
    l.Name = "stdole";
    l.Guid = GUID::FromString("00020430-0000-0000-c000-000000000046");
    l.MajorVersion = 2;
    l.HelpString = "OLE Automation";
    TTypeInfo font{TTypeKind::Dispatch, "IFontDisp", IID_IFontDisp};
    // Each property is listed as its get, then its put taking one Value argument; the put leaves
    // Result at its default Void.
    auto prop = [&](DISPID id, const char* name, RTypeRef type) {
      font.Funcs.push_back({id, name, INVOKE_PROPERTYGET, {}, type});
      font.Funcs.push_back({id, name, INVOKE_PROPERTYPUT, {{"Value", type}}});
    };
    prop(Name, "Name", types::Bstr());
    prop(Size, "Size", types::Double());
    prop(Bold, "Bold", types::Bool());
    prop(Italic, "Italic", types::Bool());
    prop(Underline, "Underline", types::Bool());
    prop(Strikethrough, "Strikethrough", types::Bool());
    prop(Weight, "Weight", types::Short());
    prop(Charset, "Charset", types::Short());
    TTypeInfo coclass{TTypeKind::CoClass, "StdFont",
                      GUID::FromString("0be35203-8f91-11ce-9de3-00aa004bb851")};
    // IFontDisp is the default, non-source interface; without TYPEFLAG_FCANCREATE the coclass
    // prints as noncreatable in IDL.
    coclass.Impls = {{"IFontDisp", true, false}};
    l.Types = {font, coclass};
    l.Link();
    return l;
  }();
  return lib;
}

TStdFont::TStdFont(RFontDesc font, std::function<void(const RFontDesc&)> changed)
    : TComObject(StdFontTypeLib(), "StdFont"), FFont(std::move(font)), FChanged(std::move(changed)) {
  auto& t = Table();
  // The setter converts the variant before assigning, so a failed conversion throws out of the put
  // with the field unchanged and no change report; a successful put reports the whole descriptor,
  // even when the value did not change.
  auto bind = [&](DISPID id, auto get, auto set) {
    t.OnGet(id, [this, get] { return get(FFont); });
    t.OnPut(id, [this, set](const TVariant& v) {
      set(FFont, v);
      if (FChanged) FChanged(FFont);
    });
  };
  bind(
      Name, [](const RFontDesc& f) { return TVariant(f.Name); },
      [](RFontDesc& f, const TVariant& v) { f.Name = v.AsString(); });
  bind(
      Size, [](const RFontDesc& f) { return TVariant(f.Size); },
      [](RFontDesc& f, const TVariant& v) { f.Size = v.AsDouble(); });
  bind(
      Bold, [](const RFontDesc& f) { return TVariant(f.Bold); },
      [](RFontDesc& f, const TVariant& v) { f.Bold = v.AsBool(); });
  bind(
      Italic, [](const RFontDesc& f) { return TVariant(f.Italic); },
      [](RFontDesc& f, const TVariant& v) { f.Italic = v.AsBool(); });
  bind(
      Underline, [](const RFontDesc& f) { return TVariant(f.Underline); },
      [](RFontDesc& f, const TVariant& v) { f.Underline = v.AsBool(); });
  bind(
      Strikethrough, [](const RFontDesc& f) { return TVariant(f.Strikethrough); },
      [](RFontDesc& f, const TVariant& v) { f.Strikethrough = v.AsBool(); });
  bind(
      Weight, [](const RFontDesc& f) { return TVariant(f.Weight); },
      [](RFontDesc& f, const TVariant& v) { f.Weight = v.AsShort(); });
  bind(
      Charset, [](const RFontDesc& f) { return TVariant(f.Charset); },
      [](RFontDesc& f, const TVariant& v) { f.Charset = v.AsShort(); });
}

// Members are read by name; Weight and Charset go through AsShort, so 700.6 becomes 701 and values
// beyond the short range throw DISP_E_OVERFLOW.
RFontDesc ReadFontDesc(IDispatch* font) {
  RFontDesc f;
  f.Name = GetProperty(font, u"Name").AsString();
  f.Size = GetProperty(font, u"Size").AsDouble();
  f.Bold = GetProperty(font, u"Bold").AsBool();
  f.Italic = GetProperty(font, u"Italic").AsBool();
  f.Underline = GetProperty(font, u"Underline").AsBool();
  f.Strikethrough = GetProperty(font, u"Strikethrough").AsBool();
  f.Weight = GetProperty(font, u"Weight").AsShort();
  f.Charset = GetProperty(font, u"Charset").AsShort();
  return f;
}

}  // namespace lecture
