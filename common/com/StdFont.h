#pragma once
// The standard font object that controls hand out for their Font property: a dispatch object
// with the usual font members. Changes made through it are reported to its owner.
#include <functional>
#include <string>

#include "common/com/ComObject.h"

namespace lecture {

struct RFontDesc {
  std::u16string Name = u"MS Sans Serif";
  double Size = 8;  // points
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Strikethrough = false;
  std::int16_t Weight = 400;
  std::int16_t Charset = 1;
  friend bool operator==(const RFontDesc&, const RFontDesc&) = default;
};

extern const IID IID_IFontDisp;
const TTypeLib& StdFontTypeLib();

class TStdFont final : public TComObject {
 public:
  TStdFont(RFontDesc font, std::function<void(const RFontDesc&)> changed);
  const RFontDesc& Font() const { return FFont; }

 private:
  RFontDesc FFont;
  std::function<void(const RFontDesc&)> FChanged;
};

// A font object's members read through dispatch (any object offering them will do). Throws
// EComError when one is missing.
RFontDesc ReadFontDesc(IDispatch* font);

}  // namespace lecture
