#pragma once
// The demonstration's lecture video: the teacher in front of the board, drawn frame by frame and
// encoded by ffmpeg into MP4 with a text track of script commands, the way a lecture recorder's
// encoder carries the lecture time inside the media. MP4 rather than Matroska because the video is
// served over HTTP and viewers seek in it: Qt asks the media framework for a seek with an end
// position, which GStreamer's Matroska reader refuses while it streams, and MP4's accepts.
#include <QImage>
#include <QSize>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace lecture {

// A program the demonstration needs is missing or failed.
class EDemoTool : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The person running the demonstration asked it to stop while the content was being made.
class EDemoStopped : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Asked between frames; true stops the making.
using TStopRequested = std::function<bool()>;

struct RDemoVideo {
  std::uint32_t Seconds = 120;
  int Fps = 10;
  QSize Size{640, 360};
  // A cue of script commands every this many ms, from CueFirst on.
  std::uint32_t CueEvery = 2000, CueFirst = 1000;
};

// The SubRip text of the video's script commands: one short cue every CueEvery ms whose two lines
// are "TIME MS" (for the broadcast viewer) and "kalvoralivetime MS" (for the courseware player), MS
// being the cue's own start on the media time line.
std::string DemoScriptCommands(const RDemoVideo& video);

// The frame at ms into the video.
QImage RenderPresenterFrame(std::uint32_t ms, QSize size);

// The path of ffmpeg on PATH; throws EDemoTool saying how to get it when there is none.
std::string FindFfmpeg();

// Writes the video to out (H.264 in MP4 with its index first, the commands as a mov_text track, read
// from the SubRip file written beside it). Throws EDemoTool
// when ffmpeg is missing, fails or does not finish in reasonable time, with what it said; EDemoStopped
// when stop asks for it (ffmpeg is then ended).
void MakeDemoVideo(const std::filesystem::path& out, const RDemoVideo& video,
                   const TStopRequested& stop = {});

}  // namespace lecture
