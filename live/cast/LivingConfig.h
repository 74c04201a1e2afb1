#pragma once
// The configuration document a broadcast's viewers read first ("LivingBr.xml"): one element whose
// attributes, taken by position, name the video (the 5th) and the screen channel (the 7th).
#include <string>

namespace tovik {

inline constexpr const char* kLivingConfigName = "LivingBr.xml";

// mediaAddress: what the viewer's player opens ("http://.../live.m3u8", "udp://GROUP:PORT");
// screenAddress: the HTTP channel's live index ("http://.../screen.xml") or "GROUP:PORT".
std::string LivingConfigDocument(const std::string& mediaAddress, const std::string& screenAddress,
                                 const std::string& title = "Lecture");

}  // namespace tovik
