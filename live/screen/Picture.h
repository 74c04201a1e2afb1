#pragma once
// Screen picture files and their decoding. Three forms reach the viewer:
//   plain       a JPEG file;
//   compressed  32-bit little-endian length N, then zlib data inflating to N bytes; the first 8 of
//               them are skipped, the rest is a JPEG file;
//   overlay     like compressed, but an overlay record sits between the 8 skipped bytes and the
//               JPEG file: 32-bit length L, x, y, then L - 12 bytes of a JPEG or PNG image that is
//               drawn over the picture at (x, y); L = 0 is a record of 4 bytes with no image.
// Every decoder refuses bad input with false and never allocates more than its bounds allow.
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tovik {

using TPictureBytes = std::vector<std::uint8_t>;

enum class TPictureForm { Plain, Compressed, Overlay };

// Bounds on what a screen picture may claim before anything is allocated for it.
constexpr int MaxPictureSide = 16384;
constexpr std::int64_t MaxPicturePixels = 40'000'000;
constexpr std::int64_t MaxInflatedPicture = 256 << 20;
// A picture file or body is no larger than this, fetched or read from disk.
constexpr std::uint64_t MaxPictureBytes = 64u << 20;

// Decodes a whole JPEG file into an RGB32 image (the format the screen's canvas draws). A corrupt,
// truncated or oversized file gives false and leaves image as it was. With a drawn size smaller than
// the picture, it is decoded at the smallest scale libjpeg offers (1/2, 1/4, 1/8) that still covers
// that size: the pixels drawn come from no fewer than the screen shows, at a fraction of the work.
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, QImage& image, QSize drawn = {});
// The scale denominator (1, 2, 4 or 8) that DecodeJpeg uses for a picture of size shown at drawn.
int JpegScaleFor(QSize picture, QSize drawn);

// The size of the picture an image was decoded from: larger than the image when DecodeJpeg made it
// smaller than the picture, else the image's own size. Whether a picture fits the screen, and where
// it goes, is decided by this size, whatever size it was decoded at.
QSize PictureSourceSize(const QImage& image);

// The size the screen draws live pictures at when that is not their own (stretched over the area,
// or shrunk to fit it); empty when they are drawn at their own size. Set by the UI thread, read by
// the live decoders.
void SetPictureDrawnSize(QSize drawn);
QSize PictureDrawnSize();
// Decodes a JPEG or a PNG file, told apart by their signatures (PNG keeps its alpha channel).
bool DecodeImage(const std::uint8_t* data, std::size_t size, QImage& image);

// Replaces stream by the N bytes that its zlib data inflates to. False, with stream unchanged,
// when the length word cannot be honest (or claims more than limit) or the data is damaged or
// inflates to fewer bytes.
bool InflatePicture(TPictureBytes& stream, std::int64_t limit = MaxInflatedPicture);

struct ROverlay {
  std::int32_t X = -1;  // -1 when no image was loaded
  std::int32_t Y = 0;
  QImage Graphic;
};

// Reads the overlay record at data. Returns -1 for a damaged record (L from 1 to 12, a record
// running past the data, an image that does not decode); otherwise bit 0 alone when an overlay was
// loaded and nothing follows, bits 0 and 1 when picture bytes follow (starting at data + consumed),
// 0 when neither. overlay.Graphic stays null unless an image was loaded.
int ReadOverlay(const std::uint8_t* data, std::size_t size, std::size_t& consumed, ROverlay& overlay);

// Turns the bytes of a picture file of the given form into the JPEG file inside it, found at
// bytes[offset]. False when the viewer would drop the picture or has nothing to draw.
bool UnpackPicture(TPictureBytes& bytes, TPictureForm form, std::size_t& offset, ROverlay& overlay);

// The form the viewer reads a picture file in, by its name: "ghc" overlay, "ghj" compressed,
// anything else plain.
TPictureForm PictureFormOfName(const std::string& name);

// Decodes the JPEG at data, draws the overlay over it, and only then replaces ScreenPicture under
// PictureLock. A bad picture leaves ScreenPicture as it was.
// A live picture passes PictureDrawnSize() as drawn, so that it is decoded no larger than shown; a
// picture with an overlay is always decoded whole, the overlay's place being in its pixels.
bool DecodePicture(const std::uint8_t* data, std::size_t size, const ROverlay* overlay = nullptr,
                   QSize drawn = {});

// The whole way from the bytes of a picture file to the picture the viewer would show, without
// touching ScreenPicture.
bool ReadScreenPicture(TPictureBytes bytes, TPictureForm form, QImage& picture);

}  // namespace tovik
