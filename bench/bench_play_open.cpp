// The recorded player as a viewer meets it: the time from opening a courseware (and pressing play) to
// its first lecture page drawn on screen, offscreen with the real web and media engines. The control
// comes from its library as any host makes it; making it and closing it are not timed.
//
// Run as root with QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <filesystem>
#include <fstream>

#include "common/com/ComCreate.h"
#include "common/com/Dispatch.h"
#include "common/platform/RegistryStore.h"
#include "recorded/model/DataEncryptDecrypt.h"

namespace {

using namespace lecture;

const QColor PageColour(40, 200, 40);

// A lecture of a green page beside a video, written into a fresh folder.
std::string WriteCourseware(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "page.html") << "<html><body style=\"margin: 0; background: rgb(40,200,40)\">"
                                         "<p>first page</p></body></html>";
  const std::filesystem::path video = std::filesystem::path(LECTURE_TEST_MEDIA_DIR) / "colour.mkv";
  std::error_code ec;
  std::filesystem::create_symlink(video, folder / "video.mkv", ec);
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kelcourseware ver=\"2.0\" id=\"bench-open\"><content>"
      "<stream name=\"video\"><resources><resource time=\"0:0:0.0\" type=\"asf\" url=\"video.mkv\"/>"
      "</resources></stream>"
      "<stream name=\"lecture\"><resources><resource time=\"0:0:0.0\" type=\"html\" url=\"page.html\"/>"
      "</resources></stream>"
      "<stream name=\"mark\"><resources><resource time=\"0:0:0.0\" type=\"string\" url=\"Start\"/>"
      "</resources></stream></content></kelcourseware>";
  const std::filesystem::path file = folder / "bench.kcw";
  std::ofstream(file, std::ios::binary) << kalvora::TDataEncryptDecrypt::EncodeToString(xml);
  return file.string();
}

// The visible page view of the lecture area, if it shows the page's colour in its middle.
bool PageDrawn(QWidget& form) {
  QWidget* pages = form.findChild<QWidget*>("PanelLecture");
  if (!pages) return false;
  for (QWebEngineView* view : pages->findChildren<QWebEngineView*>()) {
    if (!view->isVisible()) continue;
    const QImage image = view->grab().toImage();
    if (!image.isNull() && image.pixelColor(image.width() / 2, image.height() / 2) == PageColour) return true;
  }
  return false;
}

void BM_OpenToFirstPageDrawn(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "lecture-bench-open";
  const std::string courseware = WriteCourseware(folder);
  ::setenv("LECTURE_DOCUMENTS_DIR", (folder / "docs").c_str(), 1);
  ::setenv(TRegistryStore::EnvironmentVariable, (folder / "registry.reg").c_str(), 1);
  RegisterLibrary(LECTURE_KALVORAPLAYER_LIBRARY);
  for (auto _ : state) {
    TComPtr<IDispatch> player = CreateObject("KalvoraPlayer.KalvoraPlayerForm");
    void* widget = nullptr;
    player.As<IWidgetControl>(IID_IWidgetControl)->GetWidget(&widget);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = static_cast<QWidget*>(widget);
    layout->addWidget(form);
    window.resize(940, 662);
    window.show();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    PutProperty(player.Get(), u"CourseWare", TVariant::FromUtf8(courseware));
    CallMethod(player.Get(), u"Play");
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (PageDrawn(*form) || clock.elapsed() > 30000) loop.quit();
    });
    poll.start(5);
    loop.exec();
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    if (clock.elapsed() > 30000) state.SkipWithError("the first page was never drawn");

    CallMethod(player.Get(), u"Close");
    layout->removeWidget(form);
    form->setParent(nullptr);
    player = nullptr;
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_OpenToFirstPageDrawn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
