#pragma once
// The content of the demonstration, made once into a folder that is then served as it is: the
// recorded lesson as a courseware with its pages and video, and the broadcast lesson's pictures
// with the on-demand index that places them on the same video's time line.
//
//   lesson.kcw        the courseware: lecture pages, a slide with animation steps, an index, the video
//   *.html, style.css the pages it shows
//   lesson.mp4        the video, with the script commands (lesson.srt) as its text track
//   pictures/N.jpg    the broadcast lesson's slides
//   ondemand.xml      the on-demand index of those slides
#include <filesystem>
#include <string>

#include "apps/lecture/demo/DemoVideo.h"

namespace lecture {

struct RDemoFiles {
  static constexpr const char* Courseware = "lesson.kcw";
  static constexpr const char* Video = "lesson.mp4";
  static constexpr const char* OnDemandIndex = "ondemand.xml";
};

// Names the content this program makes: it changes whenever the pages or the way the pictures and
// the video are drawn change, so that a newer program makes its content anew.
std::string DemoContentVersion();

// Fills folder (which exists) with everything listed above; the video as described. Throws
// EDemoTool when ffmpeg is missing or fails, lecture::EFileError when a file cannot be written,
// EDemoStopped when stop asks for it.
void MakeDemoContent(const std::filesystem::path& folder, const RDemoVideo& video = {},
                     const TStopRequested& stop = {});

// The on-demand index document for the slides at their times.
std::string DemoOnDemandIndex();

// The picture of slide index, as the on-demand index names it ("pictures/N.jpg").
std::string DemoPictureName(int index);

}  // namespace lecture
