#pragma once
// The slides of the demonstration's broadcast lesson ("Lenses"), drawn as the teacher's screen
// would show them: the pictures of the on-demand index, and, with a live badge and a moving
// pointer, the frames of the live screen channel.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <string>

namespace lecture {

struct RDemoSlide {
  const char* Title;
  const char* Subtitle;  // the title in Chinese
  QColor Accent;         // the header band (the whole background of the title slide)
  std::uint32_t Time;    // where the slide starts in the recorded lesson, ms
};

int DemoSlideCount();
// Slide index, 0 <= index < DemoSlideCount().
const RDemoSlide& DemoSlide(int index);

// What a live frame adds: the badge with the time since the broadcast started, and the teacher's
// pointer, which moves from frame to frame.
struct RLiveOverlay {
  std::uint32_t ElapsedMs = 0;
};

// The face the demonstration draws its text in, px pixels high: a sans face for Latin text; Qt
// takes the Chinese glyphs from whichever installed font has them.
QFont DemoFont(double px, bool bold = false, bool italic = false);

// The slide drawn at the given size (the layout is made for 4:3 and scales with the width).
QImage RenderDemoSlide(int index, QSize size, const RLiveOverlay* live = nullptr);

}  // namespace lecture
