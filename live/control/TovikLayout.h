#pragma once
// The shape of the single-video window, the small framed window the video moves into while the
// screen area is maximised: its height follows its width so that the video keeps 4:3 inside the
// frame, and its top-right corner is cut round.
#include <QRegion>
#include <cstdint>

namespace tovik {

// The narrowest single-video window and its height.
inline constexpr int32_t kSingleVideoMinWidth = 219;
// The frame around the video: left and right strips, title, bottom and control strips.
inline constexpr int32_t kSingleFrameWidth = 10 + 13;
inline constexpr int32_t kSingleFrameHeight = 36 + 8 + 46;

// The window's height for width: the video 4:3 inside the frame, rounded halves to even.
int32_t SingleVideoHeight(int32_t width);
// The window's outline at width: its rectangle without the cut of the top-right corner.
QRegion SingleVideoRegion(int32_t width);

}  // namespace tovik
