#pragma once
// The teacher's screen as the JPEG file that a screen frame carries.
#include <QImage>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tovik {

class EJpegEncode : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Encodes image (any format; transparency is dropped) as a baseline JPEG of the given quality
// (1..100). Throws EJpegEncode for an empty image or when the encoder fails.
std::vector<std::uint8_t> EncodeJpeg(const QImage& image, int quality = 85);

}  // namespace tovik
