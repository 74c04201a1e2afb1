#pragma once
// Coursewares for the player tests, written as the container the player opens.
#include <cstdint>
#include <string>
#include <vector>

namespace kalvora::test {

struct RRes {
  std::uint32_t Time;  // delay from the previous resource's start, ms
  std::string Type = "ppthtml";
  std::string Url = "p.htm";
};

struct RStreamDef {
  std::string Name;
  std::vector<RRes> Resources;
  bool Enabled = true;
};

std::string CoursewareXml(const std::vector<RStreamDef>& streams, const std::string& version = "2.0");
// The container: payload length, then the zlib stream of the document.
std::string Pack(const std::string& xml);

}  // namespace kalvora::test
