// Screen pictures of a 1920 x 1080 desktop: decode and draw as the viewer does, beside libjpeg-turbo
// decoding the same bytes and nothing else (the floor), and the whole way of a multicast frame from
// the frame handler to the end of ShowResource.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench/DesktopPicture.h"
#include "live/screen/Picture.h"
#include "live/screen/ScreenChannel.h"
#include "live/screen/global.h"
#include "live/screen/ui/ScreenArea.h"
#include "tests/live/screen/PictureFiles.h"

namespace {

using namespace tovik;

const test::TPictureBytes& Plain() {
  static const test::TPictureBytes bytes = test::EncodeJpeg(bench::Desktop(), 85);
  return bytes;
}

const test::TPictureBytes& Compressed() {
  static const test::TPictureBytes bytes = test::CompressedPicture(Plain());
  return bytes;
}

TScreenArea& Area() {
  static TScreenArea* area = [] {
    auto* a = new TScreenArea;
    a->resize(1280, 800);
    a->DBufPaintBoxScreen->SetAutoFlip(true);
    a->show();
    CreateScreenResources(a);
    CurrentResourceType.Set("SCR");
    return a;
  }();
  return *area;
}

void BM_BareLibjpegDecode(benchmark::State& state) {
  const test::TPictureBytes& jpeg = Plain();
  std::vector<std::uint8_t> pixels(1920 * 1080 * 4);
  for (auto _ : state) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = pixels.data() + std::size_t(cinfo.output_scanline) * 1920 * 4;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["jpeg_kB"] = double(jpeg.size()) / 1024;
}
BENCHMARK(BM_BareLibjpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// Unpacks and decodes a picture file into ScreenPicture, then draws it as WM_SHOWRESOURCE does.
void DecodeAndDraw(benchmark::State& state, const test::TPictureBytes& file, TPictureForm form,
                   bool stretch) {
  TScreenArea& area = Area();
  area.FScrStretch = stretch;
  for (auto _ : state) {
    TPictureBytes bytes = file;
    std::size_t offset = 0;
    ROverlay overlay;
    if (!UnpackPicture(bytes, form, offset, overlay) ||
        !DecodePicture(bytes.data() + offset, bytes.size() - offset)) {
      state.SkipWithError("picture refused");
      return;
    }
    area.ShowResource();
  }
  state.SetLabel("floor=BM_BareLibjpegDecode");
}

void BM_DecodeAndDrawPlain(benchmark::State& state) {
  DecodeAndDraw(state, Plain(), TPictureForm::Plain, false);
}
void BM_DecodeAndDrawCompressed(benchmark::State& state) {
  DecodeAndDraw(state, Compressed(), TPictureForm::Compressed, false);
}
void BM_DecodeAndDrawStretched(benchmark::State& state) {
  DecodeAndDraw(state, Plain(), TPictureForm::Plain, true);
}
BENCHMARK(BM_DecodeAndDrawPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeAndDrawCompressed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeAndDrawStretched)->Unit(benchmark::kMillisecond)->UseRealTime();

// A multicast frame handed to the frame handler, taken as the newest entry the way the live step
// takes it, decoded, posted, and drawn when the UI thread delivers WM_SHOWRESOURCE, in a screen area
// of the given size (stretched over it or not). The picture is decoded no larger than it was drawn
// the frame before.
void FrameHandlerToShown(benchmark::State& state, QSize areaSize, bool stretch) {
  TScreenArea& area = Area();
  const QSize before = area.size();
  area.FScrStretch = stretch;
  area.resize(areaSize);
  MulticastMode = true;
  test::TPictureBytes frame = {0, 0, 0, 0};
  frame.insert(frame.end(), Plain().begin(), Plain().end());
  std::uint32_t stamp = 0;
  for (auto _ : state) {
    ++stamp;
    std::memcpy(frame.data(), &stamp, 4);
    ScreenFrameReceived(frame.data(), std::int32_t(frame.size()));
    TPictureBytes picture;
    {
      std::lock_guard lock(ResourceListLock);
      picture = ResourceList[ResourceList.Count() - 1].Buffer;
    }
    CurrentResourceTime = stamp;
    if (DecodePicture(picture.data(), picture.size(), nullptr, PictureDrawnSize())) PostShowResource();
    QCoreApplication::sendPostedEvents(&area, WM_SHOWRESOURCE);
  }
  MulticastMode = false;
  area.FScrStretch = false;
  area.resize(before);
  SetPictureDrawnSize({});
  state.SetLabel("floor=BM_BareLibjpegDecode");
}
// Drawn at its own size, in an area with room for it.
void BM_FrameHandlerToShown(benchmark::State& state) {
  FrameHandlerToShown(state, {1940, 1100}, false);
}
// In the screen area of lecture watch's default window (692 x 640): shrunk to 692 x 389 with its
// aspect kept, so decoded at half its size.
void BM_FrameHandlerToShownFitted(benchmark::State& state) {
  FrameHandlerToShown(state, {692, 640}, false);
}
// Stretched into a 960 x 540 screen area: decoded at half its size.
void BM_FrameHandlerToShownHalf(benchmark::State& state) {
  FrameHandlerToShown(state, {960, 540}, true);
}
BENCHMARK(BM_FrameHandlerToShown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameHandlerToShownFitted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameHandlerToShownHalf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
