// The live configuration document, in any bytes and under each form of address (ending in "xml",
// holding ".asp", neither): it must give the two addresses, one of the two refusals or the
// too-short error, never crash. The addresses read then go where a start sends them: the folder of
// an HTTP channel, the group and port of a multicast one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/platform/MulticastClient.h"
#include "live/screen/Session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* const addresses[] = {"http://server/live/LivingBr.xml",
                                          "http://server/live/get.asp?id=1", "/srv/live/LivingBr"};
  const std::string address = addresses[data[0] % 3];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  tovik::RLiveConfiguration config;
  try {
    const char* why = tovik::ReadConfiguration(address, bytes, config);
    if ((why == nullptr) != config.Ok) __builtin_trap();
    if (why && std::string_view(why) != tovik::kConfigNotXml && std::string_view(why) != tovik::kConfigEmpty)
      __builtin_trap();
  } catch (const tovik::ESessionError&) {
    return 0;
  }
  for (const std::string& a : {config.Media, config.Screen}) {
    std::string folder = tovik::UrlDirectory(a);
    if (folder.size() > a.size() || a.compare(0, folder.size(), folder) != 0) __builtin_trap();
    std::size_t colon = a.find(':');
    try {
      (void)lecture::ParseMulticastGroup(a.substr(0, colon));
    } catch (const lecture::EMulticast&) {
    }
  }
  return 0;
}
