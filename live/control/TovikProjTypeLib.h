#pragma once
// The type library of the TovikProj control: what a host sees of it, with the identifiers, DISPIDs
// and member order hosts were built against.
#include "common/com/TypeInfo.h"

namespace tovik {

const lecture::TTypeLib& TovikProjTypeLib();

extern const lecture::GUID LIBID_TovikProj;
extern const lecture::CLSID CLSID_Tovik;
extern const lecture::IID IID_ITovik;
extern const lecture::IID DIID_ITovikEvents;
constexpr const char* TovikProgId = "TovikProj.Tovik";

namespace dispid {
// Members of the form the interface passes through, first in the interface.
constexpr lecture::DISPID Visible = 1, AutoScroll = 2, AutoSize = 3, AxBorderStyle = 4, Caption = -518,
                          Color = -501, Font = -512, KeyPreview = 5, PixelsPerInch = 6, PrintScale = 7,
                          Scaled = 8, Active = 9, DropTarget = 10, HelpFile = 11, DoubleBuffered = 12,
                          AlignDisabled = 13, VisibleDockClientCount = 14, Enabled = -514, Cursor = 15,
                          HelpType = 16, HelpKeyword = 17;
// Own members of ITovik.
constexpr lecture::DISPID SkinType = 18, VideoAlign = 19, FLivingBr = 20, URLKel = 21, URLMedia = 22,
                          ScrStretch = 23, BroadCastType = 24, Start = 25, mode = 26, PlayerName = 27,
                          Stop = 28;
// ITovikEvents.
constexpr lecture::DISPID OnActivate = 1, OnClick = 2, OnCreate = 3, OnDblClick = 5, OnDestroy = 6,
                          OnDeactivate = 7, OnKeyPress = 11, OnPaint = 16;
}  // namespace dispid

}  // namespace tovik
