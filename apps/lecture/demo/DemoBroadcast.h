#pragma once
// The live side of the demonstration: the teacher's screen (the broadcast lesson's slides with a
// live badge and a moving pointer) written as the HTTP screen channel into a folder of this run,
// and the configuration document that tells a viewer where the video and the channel are. Paced by
// the scheduler, so its timing is tested in virtual time.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/platform/Scheduler.h"
#include "live/cast/LiveChannelWriter.h"
#include "live/cast/ScreenCaster.h"
#include "live/cast/SessionRecorder.h"

namespace lecture {

class TDemoBroadcast {
 public:
  static constexpr const char* ConfigName = "LivingBr.xml";
  // How long each slide stays on the teacher's screen.
  static constexpr std::uint32_t SlideMs = 6000;

  // Writes the channel into folder (made when missing); fps pictures a second. With a recording
  // folder, the slides are kept there too, for on demand, on the time line that recordOrigin
  // gives (the lecture's time at the recorded video's start; 0 without one).
  TDemoBroadcast(IScheduler& scheduler, const std::filesystem::path& folder, double fps = 1,
                 const std::filesystem::path& recording = {});
  void SetRecordOrigin(std::function<std::uint32_t()> origin) { FRecordOrigin = std::move(origin); }
  // The lecture's time: ms since Start, as the pictures are stamped.
  std::uint32_t Elapsed() const { return FScheduler.Now() - FStart; }
  ~TDemoBroadcast();
  TDemoBroadcast(const TDemoBroadcast&) = delete;
  TDemoBroadcast& operator=(const TDemoBroadcast&) = delete;

  // Writes the configuration document naming mediaUrl as the video and the channel's index below
  // folderUrl (the address the folder is served at, ending in "/"), then puts the first picture out
  // at once and the next ones at the pace asked for. The pictures' times count from here, as the
  // video's script commands count from its start.
  void Start(const std::string& mediaUrl, const std::string& folderUrl);
  void Stop();
  tovik::RCastStatus Status() const { return FCaster->Status(); }
  // Called when a picture cannot be written (a full disk): the broadcast has stopped.
  void OnFailed(std::function<void(const std::string& error)> handler) { FOnFailed = std::move(handler); }

  // The slide the teacher shows at ms into the broadcast.
  static int SlideAt(std::uint32_t ms);
  // The configuration document: its first element's 5th attribute is the media, its 7th the screen
  // channel, as viewers read them.
  static std::string ConfigDocument(const std::string& mediaUrl, const std::string& screenUrl);

 private:
  IScheduler& FScheduler;
  std::filesystem::path FFolder;
  tovik::TLiveChannelWriter FWriter;
  tovik::TChannelFileSink FSink;
  std::unique_ptr<tovik::TSessionRecorder> FRecorder;
  std::unique_ptr<tovik::TRecordingFrameSink> FRecording;
  std::function<std::uint32_t()> FRecordOrigin;
  int FSlide = 0;  // the slide of the picture being sent
  std::unique_ptr<tovik::TScreenCaster> FCaster;
  TTick FStart = 0;
  std::function<void(const std::string&)> FOnFailed;
};

}  // namespace lecture
