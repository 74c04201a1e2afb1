#pragma once
// The type library of the KalvoraPlayer control: what a host sees of it, with the identifiers,
// DISPIDs and member order hosts were built against.
#include "common/com/TypeInfo.h"

namespace kalvora {

const lecture::TTypeLib& KalvoraPlayerTypeLib();

extern const lecture::GUID LIBID_KalvoraPlayer;
extern const lecture::CLSID CLSID_KalvoraPlayerForm;
extern const lecture::IID IID_IKalvoraPlayerForm;
extern const lecture::IID DIID_IKalvoraPlayerFormEvents;
constexpr const char* KalvoraPlayerProgId = "KalvoraPlayer.KalvoraPlayerForm";

namespace dispid {
// Own members of IKalvoraPlayerForm.
constexpr lecture::DISPID AboutBox = -552, CourseWare = 217, Play = 218, Pause = 219, Stop = 220, Close = 221,
                          Length = 222, Position = 223, CoursewareSpec = 224, SetHttpCourseware = 225,
                          ShowMode = 226, SetLiveCourseware = 227, ShowAccessories = 228,
                          SetAccessories = 229;
// Members of the form the interface passes through.
constexpr lecture::DISPID Visible = 201, AutoScroll = 202, AutoSize = 203, AxBorderStyle = 204,
                          Caption = -518, Color = -501, Font = -512, KeyPreview = 205, PixelsPerInch = 206,
                          PrintScale = 207, Scaled = 208, Active = 209, DropTarget = 210, HelpFile = 211,
                          ScreenSnap = 212, SnapBuffer = 213, DoubleBuffered = 214, AlignDisabled = 215,
                          VisibleDockClientCount = 216, Enabled = -514;
// IKalvoraPlayerFormEvents.
constexpr lecture::DISPID OnActivate = 201, OnClick = 202, OnCreate = 203, OnDblClick = 204, OnDestroy = 205,
                          OnDeactivate = 206, OnKeyPress = 207, OnPaint = 208;
}  // namespace dispid

}  // namespace kalvora
