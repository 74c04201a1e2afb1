/*
 * Builds picture bytes for the screen tests. MakeImage draws a one-colour image with a marked
 * corner, and EncodeJpeg or EncodePng turns it into file bytes through libjpeg or libpng. Compress
 * wraps any bytes in the compressed form: a little-endian length word, then a zlib stream.
 * CompressedPicture and OverlayPicture chain these steps, putting the 8 Skipped bytes and, for an
 * overlay, a record holding a second image ahead of the JPEG before compressing. Near then
 * compares decoded colours with a tolerance. Every helper is inline and keeps no state, so each
 * call returns new bytes.
 */
#pragma once
// Makes screen picture files for the tests: JPEG and PNG images of known colours, and the
// compressed forms around them.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>
#include <zlib.h>

#include <QColor>
#include <QImage>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovik::test {

using TPictureBytes = std::vector<std::uint8_t>;

// A picture of one colour with a differently coloured 8x8 block at its top-left corner, so that
// position and scaling can be checked.
inline QImage MakeImage(int width, int height, QColor fill, QColor corner = Qt::black) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(fill);
  // Both loops stop at the image's own size, so a picture smaller than 8x8 gets a corner block
  // clipped to fit.
  for (int y = 0; y < std::min(8, height); ++y)
    for (int x = 0; x < std::min(8, width); ++x) image.setPixelColor(x, y, corner);
  return image;
}

inline TPictureBytes EncodeJpeg(const QImage& source, int quality = 95, bool progressive = false) {
  // RGB888 packs each scan line as 3-byte RGB, which matches input_components 3 and JCS_RGB, so
  // rows can be handed to libjpeg unchanged.
  QImage image = source.convertToFormat(QImage::Format_RGB888);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // With the standard error manager, a libjpeg error ends the process instead of throwing.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output buffer and sets out and size when compression finishes; the
  // buffer is released with free below.
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = JDIMENSION(image.width());
  cinfo.image_height = JDIMENSION(image.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so the colour space must be set before this call.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg takes non-const rows but only reads them, so the const_cast leaves the image
    // unchanged.
    JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  TPictureBytes bytes(out, out + size);
  std::free(out);
  return bytes;
}

inline TPictureBytes EncodePng(const QImage& source) {
  // In memory, ARGB32 is stored as B, G, R, A on a little-endian host, which is the
  // PNG_FORMAT_BGRA the writer is told to expect.
  QImage image = source.convertToFormat(QImage::Format_ARGB32);
  png_image png;
  // Every png_image field except version must start at zero before libpng's simplified API uses
  // the struct.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.width());
  png.height = png_uint_32(image.height());
  png.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // A null buffer makes this first call only measure the size it needs.
  png_image_write_to_memory(&png, nullptr, &size, 0, image.constBits(), image.bytesPerLine(), nullptr);
  TPictureBytes bytes(size);
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.constBits(), image.bytesPerLine(),
                                 nullptr))
    throw std::runtime_error("png encode");
  bytes.resize(size);
  return bytes;
}

inline void PutInt32(TPictureBytes& out, std::int32_t value) {
  // Writes little-endian, low byte first: 300 becomes 2C 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(std::uint32_t(value) >> (8 * i)));
}

// 32-bit length of the inflated bytes, then their zlib stream. claimed overrides the length word.
inline TPictureBytes Compress(const TPictureBytes& plain, std::optional<std::int64_t> claimed = {}) {
  // compressBound gives the worst-case size; compress then shrinks size to the bytes it actually
  // wrote, and the vector is trimmed to that.
  uLongf size = compressBound(uLong(plain.size()));
  TPictureBytes packed(size);
  compress(packed.data(), &size, plain.data(), uLong(plain.size()));
  packed.resize(size);
  TPictureBytes out;
  // The length word is cut to 32 bits. A plain size of 100 writes 64 00 00 00 unless claimed
  // replaces it.
  PutInt32(out, std::int32_t(claimed.value_or(std::int64_t(plain.size()))));
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

inline TPictureBytes Concat(std::initializer_list<TPictureBytes> parts) {
  TPictureBytes out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline TPictureBytes Truncated(TPictureBytes bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// The 8 bytes every compressed picture starts with once inflated; the viewer skips them.
inline TPictureBytes Skipped() {
  return TPictureBytes{'G', 'H', 'J', 'P', 'I', 'C', '0', '1'};
}

inline TPictureBytes OverlayRecord(std::int32_t x, std::int32_t y, const TPictureBytes& image) {
  TPictureBytes out;
  // The length counts the record's own three 4-byte words as well as the image, so a 100-byte PNG
  // gives 112.
  PutInt32(out, std::int32_t(12 + image.size()));
  PutInt32(out, x);
  PutInt32(out, y);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

inline TPictureBytes CompressedPicture(const TPictureBytes& jpeg) {
  return Compress(Concat({Skipped(), jpeg}));
}

inline TPictureBytes OverlayPicture(const TPictureBytes& record, const TPictureBytes& jpeg) {
  return Compress(Concat({Skipped(), record, jpeg}));
}

// Colours survive JPEG only approximately.
inline bool Near(QColor a, QColor b, int tolerance = 24) {
  // Each channel is checked on its own: a red off by 25 fails the default tolerance of 24 even
  // when green and blue match exactly.
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace tovik::test
