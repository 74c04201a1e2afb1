// The media-length probe that the resource tree reaches through its seam, over the real engine.
#include <gtest/gtest.h>

#include <QWidget>

#include "common/components/ComponentFactory.h"
#include "common/components/MediaDuration.h"
#include "common/components/qt/QtComponentFactory.h"
#include "tests/support/QtTestApp.h"

namespace lecture {
namespace {

// The probe is used through InstallQtComponents; the probe and the factory are set back to null at
// the end so later tests do not inherit them.
TEST(MediaDurationProbe, ReturnsTheLengthOfMediaItCanOpenAndZeroAfterItsWaitOtherwise) {
  InstallQtComponents();
  const struct {
    const char* File;
    double Seconds;
  } cases[] = {
      {"lesson.mkv", 4.0},
      {"sound.m4a", 3.0},
      {"broken.mp4", 0.0},
      {"missing.mkv", 0.0},
  };
  // Within 0.2 s, and an undecodable file and an absent one both come back as 0.
  for (const auto& c : cases)
    EXPECT_NEAR(ProbeMediaDuration(TestMediaPath(c.File)), c.Seconds, 0.2) << c.File;
  SetMediaDurationProbe(nullptr);
  SetComponentFactory(nullptr);
}

TEST(MediaDurationProbe, RunsNoEventLoopWhileItWaits) {
  // The probe answers a property read: timers, layout passes and host calls must not run inside it.
  int ticks = 0;
  // A 1 ms timer is already due when the probes run; the test itself never runs the loop, so any
  // tick counted came from inside a probe.
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(1);
  InstallQtComponents();
  EXPECT_NEAR(ProbeMediaDuration(TestMediaPath("lesson.mkv")), 4.0, 0.2);
  EXPECT_EQ(ProbeMediaDuration(TestMediaPath("broken.mp4")), 0.0);
  SetMediaDurationProbe(nullptr);
  SetComponentFactory(nullptr);
  EXPECT_EQ(ticks, 0);
}

TEST(QtComponentFactory, PutsEachComponentIntoItsHostAndKeepsItFilled) {
  // Each component must become a child of the host and follow its resize from 200×100 to 300×150,
  // covering its whole rect.
  TQtComponentFactory factory;
  QWidget host;
  host.resize(200, 100);
  host.show();
  auto media = factory.CreateMediaPlayer(&host);
  auto media64 = factory.CreateMediaPlayer64(&host);
  auto page = factory.CreateWebPage(&host);
  host.resize(300, 150);
  ASSERT_EQ(host.children().size(), 3);
  for (QObject* child : host.children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), host.rect());
  }
  // A freed component leaves its host.
  media.reset();
  media64.reset();
  EXPECT_EQ(host.children().size(), 1);
}

}  // namespace
}  // namespace lecture

namespace lecture {
namespace {

TEST(QtComponentFactory, ComponentsOutlivingTheirHostFailCleanly) {
  // The host is destroyed first: the media player then ignores calls and reports defaults, while
  // the web page throws EComponentError on navigation but still reads as not busy.
  TQtComponentFactory factory;
  auto host = std::make_unique<QWidget>();
  auto media = factory.CreateMediaPlayer(host.get());
  auto page = factory.CreateWebPage(host.get());
  host.reset();
  media->SetVisible(true);
  media->SetFullScreen(true);
  EXPECT_FALSE(media->GetFullScreen());
  EXPECT_EQ(media->GetImageSourceWidth(), 0);
  EXPECT_THROW(page->Navigate("about:blank"), EComponentError);
  EXPECT_THROW(page->ClickFirstFrameBody(), EComponentError);
  EXPECT_FALSE(page->GetBusy());
}

}  // namespace
}  // namespace lecture
