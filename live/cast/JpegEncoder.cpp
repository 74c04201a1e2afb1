#include "live/cast/JpegEncoder.h"

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

namespace tovik {

namespace {

// libjpeg ends the process on a fatal error unless its error manager returns control: jump back to
// the encode call, where only C frames of libjpeg lie in between.
struct RJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX] = {};
  // Written by libjpeg's memory destination, read again after a jump, freed on every way out.
  unsigned char* Buffer = nullptr;
  unsigned long Size = 0;
};

[[noreturn]] void JpegFail(j_common_ptr cinfo) {
  auto* error = reinterpret_cast<RJpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, error->Message);
  std::longjmp(error->Jump, 1);
}

void JpegSilent(j_common_ptr) {}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const QImage& image, int quality) {
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) throw EJpegEncode("no picture to encode");
  if (quality < 1 || quality > 100) throw EJpegEncode("JPEG quality must be 1..100");
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  if (rgb.isNull()) throw EJpegEncode("the picture cannot be converted for encoding");

  jpeg_compress_struct cinfo;
  RJpegError error;
  cinfo.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = JpegFail;
  error.Manager.output_message = JpegSilent;
  if (setjmp(error.Jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(error.Buffer);
    throw EJpegEncode(std::string("JPEG encoding failed: ") + error.Message);
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &error.Buffer, &error.Size);
  cinfo.image_width = static_cast<JDIMENSION>(rgb.width());
  cinfo.image_height = static_cast<JDIMENSION>(rgb.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> out(error.Buffer, error.Buffer + error.Size);
  std::free(error.Buffer);
  return out;
}

}  // namespace tovik
