#include "live/screen/Picture.h"

// clang-format off
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <png.h>
#include <zlib.h>

#include <QPainter>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

#include "live/screen/global.h"

namespace tovik {

namespace {

// libjpeg ends the process on a fatal error unless its error manager returns control; we jump back
// to the decode call. Only C frames of libjpeg lie between the jump and its target.
struct RJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

[[noreturn]] void JpegFail(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<RJpegError*>(cinfo->err)->Jump, 1);
}

void JpegMessage(j_common_ptr cinfo, int level) {
  // A file that ends early is decoded by libjpeg as grey rows after a warning; for the viewer it is
  // a damaged picture.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) JpegFail(cinfo);
}

void JpegSilent(j_common_ptr) {}

// A progressive file may claim any number of scans; real pictures have a few dozen at most.
constexpr int MaxJpegScans = 500;
void JpegProgress(j_common_ptr cinfo) {
  auto dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (dinfo->input_scan_number > MaxJpegScans) JpegFail(cinfo);
}

bool SizeAllowed(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= MaxPictureSide && height <= MaxPictureSide &&
         width * height <= MaxPicturePixels;
}

// The pictures of a live stream mostly share one size, and a fresh image of a screen costs a page
// fault for every 4 KiB of it on first touch: pictures that nobody holds any longer (not the screen,
// not the look-back history) are decoded into again. The pool holds at most two.
std::mutex RecycledLock;
std::array<QImage, 2> Recycled;
std::size_t RecycledNext = 0;

QImage TakeRecycled(QSize size, QImage::Format format) {
  std::lock_guard lock(RecycledLock);
  for (QImage& image : Recycled) {
    const bool fits = image.size() == size && image.format() == format;
    if (fits && image.isDetached()) return std::exchange(image, QImage());
  }
  return QImage();
}

void Recycle(QImage image) {
  if (image.isNull()) return;
  std::lock_guard lock(RecycledLock);
  for (QImage& slot : Recycled)
    if (slot.isNull()) {
      slot = std::move(image);
      return;
    }
  Recycled[RecycledNext] = std::move(image);
  RecycledNext = (RecycledNext + 1) % Recycled.size();
}

// Allocation happens in its own frame so that a later jump skips no C++ object.
bool AllocateImage(QImage& image, int width, int height, QImage::Format format) {
  image = TakeRecycled(QSize(width, height), format);
  if (image.isNull()) image = QImage(width, height, format);
  return !image.isNull();
}

std::atomic<std::uint32_t> DrawnSize{0};  // width << 16 | height; 0: a picture's own size

// Where an image decoded smaller than its picture keeps the picture's own size.
QString SourceSizeKey() {
  return QStringLiteral("SourceSize");
}

bool DecodeJpegInto(const std::uint8_t* data, std::size_t size, QImage& image, QSize drawn) {
  jpeg_decompress_struct cinfo;
  RJpegError error;
  jpeg_progress_mgr progress;
  cinfo.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = JpegFail;
  error.Manager.emit_message = JpegMessage;
  error.Manager.output_message = JpegSilent;
  progress.progress_monitor = JpegProgress;
  if (setjmp(error.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  cinfo.mem->max_memory_to_use = 256L << 20;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  if (!SizeAllowed(cinfo.image_width, cinfo.image_height)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.scale_num = 1;
  cinfo.scale_denom = unsigned(JpegScaleFor(QSize(int(cinfo.image_width), int(cinfo.image_height)), drawn));
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 4 ||
      !AllocateImage(image, int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  std::uint8_t* bits = image.bits();
  std::size_t stride = std::size_t(image.bytesPerLine());
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[8];
    int count = 0;
    for (; count < 8 && cinfo.output_scanline + count < cinfo.output_height; ++count)
      rows[count] = bits + (cinfo.output_scanline + count) * stride;
    jpeg_read_scanlines(&cinfo, rows, JDIMENSION(count));
  }
  const QSize source(int(cinfo.image_width), int(cinfo.image_height));
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  // A recycled image may still carry the size of the picture it held.
  image.setText(SourceSizeKey(), source == image.size()
                                     ? QString()
                                     : QStringLiteral("%1x%2").arg(source.width()).arg(source.height()));
  if (cmyk) {
    // Adobe writes CMYK inverted: each channel already holds 255 - ink.
    for (int y = 0; y < image.height(); ++y) {
      std::uint8_t* p = bits + y * stride;
      for (int x = 0; x < image.width(); ++x, p += 4) {
        unsigned c = p[0], m = p[1], yel = p[2], k = p[3];
        p[0] = std::uint8_t(yel * k / 255);
        p[1] = std::uint8_t(m * k / 255);
        p[2] = std::uint8_t(c * k / 255);
        p[3] = 0xff;
      }
    }
  }
  return true;
}

bool DecodePng(const std::uint8_t* data, std::size_t size, QImage& image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data, size)) return false;
  if (!SizeAllowed(png.width, png.height)) {
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_BGRA;  // byte order of QImage's ARGB32 on a little-endian machine
  QImage decoded(int(png.width), int(png.height), QImage::Format_ARGB32);
  if (decoded.isNull()) {
    png_image_free(&png);
    return false;
  }
  if (!png_image_finish_read(&png, nullptr, decoded.bits(), decoded.bytesPerLine(), nullptr)) return false;
  image = std::move(decoded);
  return true;
}

std::int32_t ReadInt32(const std::uint8_t* p) {
  return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                      std::uint32_t(p[3]) << 24);
}

void DrawOverlay(QImage& picture, const ROverlay& overlay) {
  if (overlay.Graphic.isNull()) return;
  QPainter painter(&picture);
  painter.drawImage(QPoint(overlay.X, overlay.Y), overlay.Graphic);
}

}  // namespace

int JpegScaleFor(QSize picture, QSize drawn) {
  if (drawn.width() <= 0 || drawn.height() <= 0) return 1;
  int denom = 1;
  // libjpeg rounds a scaled side up, so a side of ceil(side / d) pixels is what d gives.
  auto covers = [&](int d) {
    return (picture.width() + d - 1) / d >= drawn.width() && (picture.height() + d - 1) / d >= drawn.height();
  };
  while (denom < 8 && covers(denom * 2)) denom *= 2;
  return denom;
}

void SetPictureDrawnSize(QSize drawn) {
  const bool none = drawn.width() <= 0 || drawn.height() <= 0;
  DrawnSize =
      none ? 0 : std::uint32_t(std::min(drawn.width(), 0xFFFF)) << 16 | std::min(drawn.height(), 0xFFFF);
}

QSize PictureDrawnSize() {
  const std::uint32_t v = DrawnSize;
  return v == 0 ? QSize() : QSize(int(v >> 16), int(v & 0xFFFF));
}

QSize PictureSourceSize(const QImage& image) {
  const QString text = image.text(SourceSizeKey());
  const qsizetype x = text.indexOf(u'x');
  if (x > 0) {
    bool wide = false, high = false;
    const QSize source(text.left(x).toInt(&wide), text.mid(x + 1).toInt(&high));
    if (wide && high && source.width() >= image.width() && source.height() >= image.height()) return source;
  }
  return image.size();
}

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, QImage& image, QSize drawn) {
  if (!data || size == 0) return false;
  QImage decoded;
  if (!DecodeJpegInto(data, size, decoded, drawn)) return false;
  image = std::move(decoded);
  return true;
}

bool DecodeImage(const std::uint8_t* data, std::size_t size, QImage& image) {
  static const std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size >= 8 && std::memcmp(data, pngSignature, 8) == 0) return DecodePng(data, size, image);
  if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff)
    return DecodeJpeg(data, size, image);
  return false;
}

bool InflatePicture(TPictureBytes& stream, std::int64_t limit) {
  if (stream.size() < 4) return false;
  std::int32_t length = ReadInt32(stream.data());
  std::size_t packed = stream.size() - 4;
  // Deflate cannot expand beyond 1032:1, so a larger claim is a lie; refuse it before allocating.
  if (length < 0 || length > limit || std::uint64_t(length) > 1032ull * packed) return false;
  if (packed > std::numeric_limits<uInt>::max()) return false;
  TPictureBytes out(static_cast<std::size_t>(length));
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = stream.data() + 4;
  z.avail_in = uInt(packed);
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  int result = out.empty() ? Z_OK : inflate(&z, Z_FINISH);
  inflateEnd(&z);
  // Data beyond the N bytes is left unread; fewer than N bytes is a damaged picture.
  bool whole = z.avail_out == 0 && (result == Z_STREAM_END || result == Z_OK || result == Z_BUF_ERROR);
  if (!whole) return false;
  stream.swap(out);
  return true;
}

int ReadOverlay(const std::uint8_t* data, std::size_t size, std::size_t& consumed, ROverlay& overlay) {
  overlay = ROverlay();
  consumed = 0;
  if (size < 4) return -1;
  std::int32_t length = ReadInt32(data);
  int flags = 0;
  if (length == 0) {
    consumed = 4;
  } else {
    if (length <= 12 || std::uint64_t(length) > size) return -1;
    QImage graphic;
    if (!DecodeImage(data + 12, std::size_t(length) - 12, graphic)) return -1;
    overlay.X = ReadInt32(data + 4);
    overlay.Y = ReadInt32(data + 8);
    overlay.Graphic = std::move(graphic);
    consumed = std::size_t(length);
    flags = 1;
  }
  if (consumed < size) flags = 3;
  return flags;
}

bool UnpackPicture(TPictureBytes& bytes, TPictureForm form, std::size_t& offset, ROverlay& overlay) {
  overlay = ROverlay();
  offset = 0;
  if (form != TPictureForm::Plain) {
    if (!InflatePicture(bytes) || bytes.size() <= 8) return false;
    offset = 8;
    if (form == TPictureForm::Overlay) {
      std::size_t consumed = 0;
      if (ReadOverlay(bytes.data() + offset, bytes.size() - offset, consumed, overlay) != 3) return false;
      offset += consumed;
    }
  }
  return offset < bytes.size();
}

TPictureForm PictureFormOfName(const std::string& name) {
  if (name.find("ghc") != std::string::npos) return TPictureForm::Overlay;
  if (name.find("ghj") != std::string::npos) return TPictureForm::Compressed;
  return TPictureForm::Plain;
}

bool DecodePicture(const std::uint8_t* data, std::size_t size, const ROverlay* overlay, QSize drawn) {
  QImage picture;
  const bool withOverlay = overlay && !overlay->Graphic.isNull();
  if (!DecodeJpeg(data, size, picture, withOverlay ? QSize() : drawn)) return false;
  if (overlay) DrawOverlay(picture, *overlay);
  {
    std::lock_guard lock(PictureLock);
    std::swap(ScreenPicture, picture);
  }
  Recycle(std::move(picture));
  return true;
}

bool ReadScreenPicture(TPictureBytes bytes, TPictureForm form, QImage& picture) {
  std::size_t offset = 0;
  ROverlay overlay;
  if (!UnpackPicture(bytes, form, offset, overlay)) return false;
  QImage decoded;
  if (!DecodeJpeg(bytes.data() + offset, bytes.size() - offset, decoded)) return false;
  DrawOverlay(decoded, overlay);
  picture = std::move(decoded);
  return true;
}

}  // namespace tovik
