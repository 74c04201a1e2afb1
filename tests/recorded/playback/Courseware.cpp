/*
 * Builds the courseware document the player tests open: each stream becomes a stream element, with
 * enabled="false" added when it is disabled, and each resource becomes an element carrying time,
 * type and url. Pack turns that text into the file contents through
 * TDataEncryptDecrypt::EncodeToString.
 */
#include "tests/recorded/playback/Courseware.h"

#include <cstdio>

#include "recorded/model/DataEncryptDecrypt.h"

namespace kalvora::test {

std::string CoursewareXml(const std::vector<RStreamDef>& streams, const std::string& version) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kelcourseware ver=\"" + version +
                    "\" id=\"4711\"><content>";
  for (auto& s : streams) {
    xml += "<stream name=\"" + s.Name + "\"" + (s.Enabled ? "" : " enabled=\"false\"") + "><resources>";
    for (auto& r : s.Resources) {
      char time[48];
      // The time is split into hours, minutes, seconds and ms, so 3723004 is written "1:2:3.4".
      std::snprintf(time, sizeof time, "%u:%u:%u.%u", r.Time / 3600000, r.Time / 60000 % 60,
                    r.Time / 1000 % 60, r.Time % 1000);
      xml += "<resource time=\"" + std::string(time) + "\" type=\"" + r.Type + "\" url=\"" + r.Url + "\"/>";
    }
    xml += "</resources></stream>";
  }
  return xml + "</content></kelcourseware>";
}

std::string Pack(const std::string& xml) {
  return TDataEncryptDecrypt::EncodeToString(xml);
}

}  // namespace kalvora::test
