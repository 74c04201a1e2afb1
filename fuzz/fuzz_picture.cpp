// Screen picture files as the broadcast viewer reads them. The first byte picks the form (plain,
// compressed, compressed with overlay); the rest is the file.
#include <cstddef>
#include <cstdint>

#include "live/screen/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const tovik::TPictureForm forms[] = {tovik::TPictureForm::Plain, tovik::TPictureForm::Compressed,
                                              tovik::TPictureForm::Overlay};
  QImage picture;
  tovik::ReadScreenPicture(tovik::TPictureBytes(data + 1, data + size), forms[data[0] % 3], picture);
  return 0;
}
