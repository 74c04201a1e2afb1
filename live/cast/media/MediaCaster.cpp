/*
 * Builds one GStreamer pipeline from the options as a launch description, starts it, and keeps it
 * going from two Qt timers. One timer polls the bus for errors and for a recording failure; the
 * other pushes the lecture time as KLV cue buffers into the appsrc named cues. The muxed MPEG-TS
 * leaves through a tee to multicast, to HLS, and to an appsink whose callback writes the recorded
 * file on the streaming thread through the shared RRecord, whose mutex guards every field.
 * PushTime, PollBus and Stop do nothing until Start has made the pipeline. Start's pipeline
 * failures, Fail, Stop and the destructor all end in Teardown, which stops the timers, sets the
 * pipeline to NULL and closes the file.
 */
#include "live/cast/media/MediaCaster.h"

#include <fcntl.h>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/components/gst/GstSetup.h"
#include "common/components/gst/KlvCue.h"

namespace tovik {

namespace {

// Turns the header's untyped pointers (FPipeline, FCues) back into elements; a null stays null.
GstElement* Element(void* p) {
  return static_cast<GstElement*>(p);
}

// The elements a description uses, with the package a person installs for each.
struct RPart {
  const char* Element;
  const char* Package;
};

// Only the factory's presence matters, so the reference the lookup returns is dropped at once.
// Start calls this before it opens any file or parses the pipeline, so a missing element leaves
// nothing behind.
void Require(const RPart& part) {
  GstElementFactory* factory = gst_element_factory_find(part.Element);
  if (!factory)
    throw EMediaCast(std::string("the GStreamer element ") + part.Element + " is not installed (package " +
                     part.Package + ")");
  gst_object_unref(factory);
}

// The pipeline's running time now, or GST_CLOCK_TIME_NONE while it has no clock (not playing yet).
GstClockTime RunningTime(GstElement* pipeline) {
  GstClock* clock = gst_element_get_clock(pipeline);
  if (!clock) return GST_CLOCK_TIME_NONE;
  const GstClockTime now = gst_clock_get_time(clock);
  gst_object_unref(clock);
  const GstClockTime base = gst_element_get_base_time(pipeline);
  // Running time is the clock's time minus the base time set when the pipeline went to PLAYING;
  // e.g. a clock at 10.5 s and a base of 10.0 s give 0.5 s. A clock behind the base counts as not
  // running.
  return now < base ? GST_CLOCK_TIME_NONE : now - base;
}

// Escapes each quote and backslash with a backslash so that a path with spaces stays one property
// value for gst_parse_launch; e.g. a"b becomes "a\"b".
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

// The recorded file, written by the recorder's streaming thread and read by the caster's.
struct TMediaCaster::RRecord {
  // Guards every field below. It is taken on the appsink's streaming thread in RecordSample and
  // Write, and on the Qt thread in Start, PushTime, PollBus, Teardown and the getters.
  std::mutex Lock;
  // -1 before Start opens the file, after a failed write and after Teardown; Write then drops what
  // it is given.
  int Fd = -1;
  // Set once by Write on a failed write, with Why holding the reason; PollBus turns the pair into
  // the OnRecordFailed line.
  bool Failed = false;
  std::string Why;
  // Bytes on disk. After a failure this is the length cut to whole packets, or the count from
  // before the failing call when the cut itself fails.
  std::uint64_t Bytes = 0;
  // Set by PushTime when the first cue fixes FOrigin; it lives here so that it shares the lock.
  bool HaveOrigin = false;
  // PTS of the first stamped buffer that reached the appsink; RecordOrigin turns it into the
  // file's start.
  GstClockTime FirstPts = GST_CLOCK_TIME_NONE;
  // Makes PollBus report a failure only once.
  bool Reported = false;

  // Closes a descriptor that is still open when the record goes; Teardown normally closes it
  // first.
  ~RRecord() {
    if (Fd >= 0) ::close(Fd);
  }

  // Loops because write may take only part of the buffer; an EINTR repeats the same call.
  void Write(const std::uint8_t* data, std::size_t size) {
    std::lock_guard<std::mutex> lock(Lock);
    if (Fd < 0 || Failed) return;
    // MPEG-TS is whole packets: a file cut after any of them plays.
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(Fd, data + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      // Zero bytes or a real error ends the recording for good: the file is cut back to a multiple
      // of 188 bytes and closed, and each later call returns at the Fd check.
      if (n <= 0) {
        Failed = true;
        Why = n < 0 ? std::strerror(errno) : "nothing written";
        // Keep only whole packets of what went in.
        const std::uint64_t whole = (Bytes + done) / 188 * 188;
        if (::ftruncate(Fd, static_cast<off_t>(whole)) == 0) Bytes = whole;
        ::close(Fd);
        Fd = -1;
        return;
      }
      done += static_cast<std::size_t>(n);
    }
    // Bytes grows only once the whole buffer is on disk.
    Bytes += size;
  }
};

namespace {

// The appsink's new-sample callback, run on its streaming thread. It returns GST_FLOW_OK even
// after the recording has failed, so a failed file sends no error flow back into the pipeline.
GstFlowReturn RecordSample(GstAppSink* sink, gpointer data) {
  auto* record = static_cast<TMediaCaster::RRecord*>(data);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_OK;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    {
      std::lock_guard<std::mutex> lock(record->Lock);
      // The check and the set share one hold of the lock, so only the first stamped buffer sets
      // FirstPts.
      if (!GST_CLOCK_TIME_IS_VALID(record->FirstPts) && GST_BUFFER_PTS_IS_VALID(buffer))
        record->FirstPts = GST_BUFFER_PTS(buffer);
    }
    // Called after the block above has released the lock, because Write takes the same std::mutex
    // and it is not recursive.
    record->Write(map.data, map.size);
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

}  // namespace

// Checks the options before anything is made: at least one source, at least one destination, and a
// known sound codec. The timers are only set up here; Start starts them.
TMediaCaster::TMediaCaster(RMediaOptions options, std::function<std::uint32_t()> lectureTime)
    : FOptions(std::move(options)),
      FLectureTime(std::move(lectureTime)),
      FRecord(std::make_shared<RRecord>()) {
  if (FOptions.VideoSource.empty() && FOptions.AudioSource.empty())
    throw EMediaCast("a media cast needs a video or a sound source");
  if (FOptions.Group.empty() && FOptions.HlsDir.empty() && FOptions.RecordFile.empty())
    throw EMediaCast("a media cast needs somewhere to go: a multicast group, an HLS folder or a recording");
  if (FOptions.AudioCodec != "aac" && FOptions.AudioCodec != "opus")
    throw EMediaCast("the sound is encoded as aac or opus, not " + FOptions.AudioCodec);
  // The bus is polled every 50 ms from the Qt loop, so errors reach OnFailed on this thread.
  FBusTimer.setInterval(50);
  QObject::connect(&FBusTimer, &QTimer::timeout, this, [this] { PollBus(); });
  // TimeEveryMs also sets each cue buffer's duration in PushTime.
  FTimeTimer.setInterval(FOptions.TimeEveryMs);
  QObject::connect(&FTimeTimer, &QTimer::timeout, this, [this] { PushTime(); });
}

TMediaCaster::~TMediaCaster() {
  Teardown();
}

// GStreamer is brought up first because the lookup needs its registry; only whether a factory was
// found is returned.
bool TMediaCaster::Installed(const std::string& element) {
  lecture::EnsureGstreamer();
  GstElementFactory* factory = gst_element_factory_find(element.c_str());
  if (factory) gst_object_unref(factory);
  return factory != nullptr;
}

std::string TMediaCaster::Description() const {
  const RMediaOptions& o = FOptions;
  std::string d;
  if (!o.VideoSource.empty()) {
    // An Fps under 1 is taken as 1.
    const int fps = std::max(1, o.Fps);
    // A key frame at every segment's start (and at least every two seconds for late joiners of
    // the multicast stream); parameter sets repeated before each.
    const int keyEvery = fps * std::max(1, std::min(2, o.SegmentSeconds));
    d += o.VideoSource + " ! queue ! videoconvert ! videoscale ! videorate ! video/x-raw,format=I420,width=" +
         std::to_string(o.Width) + ",height=" + std::to_string(o.Height) +
         ",framerate=" + std::to_string(fps) +
         "/1,pixel-aspect-ratio=1/1 ! x264enc tune=zerolatency speed-preset=veryfast bitrate=" +
         std::to_string(o.VideoKbps) + " key-int-max=" + std::to_string(keyEvery) +
         " ! video/x-h264,profile=main ! h264parse config-interval=-1 ! queue ! mux. ";
  }
  if (!o.AudioSource.empty()) {
    // The sound is converted to 48 kHz mono before it is encoded.
    d += o.AudioSource + " ! queue ! audioconvert ! audioresample ! audio/x-raw,rate=48000,channels=1 ! ";
    // AudioKbps times 1000 gives the encoders' bit/s; e.g. 96 becomes 96000. The constructor has
    // already limited the codec to these two.
    if (o.AudioCodec == "opus")
      d += "opusenc bitrate=" + std::to_string(o.AudioKbps * 1000) + " ! opusparse";
    else
      d += "avenc_aac bitrate=" + std::to_string(o.AudioKbps * 1000) + " ! aacparse";
    d += " ! queue ! mux. ";
  }
  // The cues appsrc is added unconditionally, so Start always finds an element named cues for
  // PushTime.
  d += "appsrc name=cues is-live=true format=time caps=meta/x-klv,parsed=true ! queue ! mux. ";
  d += "mpegtsmux name=mux alignment=7 ! tee name=out ";
  // With sync and async off, the multicast sink sends packets as they arrive and does not hold up
  // the pipeline's state change.
  if (!o.Group.empty())
    d += "out. ! queue ! udpsink host=" + o.Group + " port=" + std::to_string(o.Port) +
         " auto-multicast=true ttl-mc=" + std::to_string(o.Ttl) + " sync=false async=false ";
  // playlist-length is half the kept segments but at least 3; e.g. 10 kept gives 5, and 4 kept
  // gives 3.
  if (!o.HlsDir.empty())
    d += "out. ! queue ! hlssink location=" + Quoted(o.HlsDir + "/" + kHlsSegments) +
         " playlist-location=" + Quoted(o.HlsDir + "/" + kHlsPlaylist) +
         " target-duration=" + std::to_string(o.SegmentSeconds) +
         " max-files=" + std::to_string(o.KeepSegments) +
         " playlist-length=" + std::to_string(std::max(3, o.KeepSegments / 2)) + " ";
  // The record branch's queue has no time or buffer limit, only 64 MiB of data, so slow file
  // writes are absorbed up to that size.
  if (!o.RecordFile.empty())
    d += "out. ! queue max-size-time=0 max-size-buffers=0 max-size-bytes=67108864 ! appsink name=record "
         "sync=false async=false ";
  return d;
}

// A second call while running does nothing. The order is: check the elements, open the file,
// parse, fetch cues and record, install the callback, and only then set PLAYING.
void TMediaCaster::Start() {
  if (FPipeline) return;
  lecture::EnsureGstreamer();
  const RMediaOptions& o = FOptions;
  if (!o.VideoSource.empty()) {
    Require({"x264enc", "gstreamer1.0-plugins-ugly"});
    Require({"h264parse", "gstreamer1.0-plugins-bad"});
  }
  if (!o.AudioSource.empty()) {
    if (o.AudioCodec == "opus")
      Require({"opusenc", "gstreamer1.0-plugins-base"});
    else
      Require({"avenc_aac", "gstreamer1.0-libav"});
  }
  Require({"mpegtsmux", "gstreamer1.0-plugins-bad"});
  if (!o.HlsDir.empty()) Require({"hlssink", "gstreamer1.0-plugins-bad"});

  if (!o.RecordFile.empty()) {
    // O_TRUNC empties an earlier file of that name; O_CLOEXEC keeps the descriptor out of child
    // processes.
    const int fd = ::open(o.RecordFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw EMediaCast("cannot write " + o.RecordFile + ": " + std::strerror(errno));
    std::lock_guard<std::mutex> lock(FRecord->Lock);
    FRecord->Fd = fd;
  }

  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(Description().c_str(), &error);
  // gst_parse_launch may return a pipeline together with an error; any error counts as fatal, and
  // the partial pipeline is released.
  if (error) {
    const std::string why = error->message;
    g_error_free(error);
    if (pipeline) gst_object_unref(pipeline);
    // Closes the file already opened above and, because nothing was written, deletes it.
    Teardown();
    throw EMediaCast("the media pipeline cannot be made: " + why);
  }
  FPipeline = pipeline;
  // FCues keeps the reference that the lookup returns; Teardown drops it.
  FCues = gst_bin_get_by_name(GST_BIN(pipeline), "cues");
  // The record appsink exists only when RecordFile is set. Its lookup reference is dropped once
  // the callback is in, and the pipeline keeps the element.
  if (GstElement* record = gst_bin_get_by_name(GST_BIN(pipeline), "record")) {
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &RecordSample;
    // The record outlives the pipeline: Teardown stops the streaming threads first.
    gst_app_sink_set_callbacks(GST_APP_SINK(record), &callbacks, FRecord.get(), nullptr);
    gst_object_unref(record);
  }
  if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    // The bus says why (a device that cannot be opened); take it now, while the caller listens.
    GstBus* bus = gst_element_get_bus(pipeline);
    std::string why = "the media pipeline does not start";
    // Only the first error is taken: the break leaves the loop after one message.
    while (GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
      GError* e = nullptr;
      gst_message_parse_error(m, &e, nullptr);
      if (e) {
        why = std::string(GST_OBJECT_NAME(GST_MESSAGE_SRC(m))) + ": " + e->message;
        g_error_free(e);
      }
      gst_message_unref(m);
      break;
    }
    gst_object_unref(bus);
    Teardown();
    throw EMediaCast(why);
  }
  FBusTimer.start();
  // Pushes once at once; while the clock is not yet running, PushTime returns and the timer tries
  // again.
  PushTime();
  FTimeTimer.start();
}

// Each tick wraps "TIME <lecture ms>" in a KLV cue packet and stamps it with the pipeline's
// running time, tying lecture time to media time inside the stream.
void TMediaCaster::PushTime() {
  if (!FPipeline || !FCues) return;
  // Not playing yet: the next tick puts the time in.
  const GstClockTime running = RunningTime(Element(FPipeline));
  if (!GST_CLOCK_TIME_IS_VALID(running)) return;
  const std::uint32_t lecture = FLectureTime();
  const std::vector<std::uint8_t> packet = lecture::KlvCuePacket("TIME " + std::to_string(lecture));
  GstBuffer* buffer = gst_buffer_new_memdup(packet.data(), packet.size());
  // Stamped with the running time at which the sources stamp what they capture now.
  GST_BUFFER_PTS(buffer) = running;
  GST_BUFFER_DURATION(buffer) = static_cast<GstClockTime>(FOptions.TimeEveryMs) * GST_MSECOND;
  // gst_app_src_push_buffer takes over the buffer, so it is not unreffed here.
  gst_app_src_push_buffer(GST_APP_SRC(Element(FCues)), buffer);
  std::lock_guard<std::mutex> lock(FRecord->Lock);
  // The first pushed cue fixes FOrigin; e.g. lecture time 90000 ms at running time 1500 ms gives
  // 88500, the lecture time at running time 0.
  if (!FRecord->HaveOrigin) {
    FRecord->HaveOrigin = true;
    FOrigin = lecture - static_cast<std::uint32_t>(running / GST_MSECOND);
  }
}

// Runs on the Qt thread. It first reports a recording failure once through OnRecordFailed, then
// reads the bus's error messages; the first one tears down the whole cast through Fail.
void TMediaCaster::PollBus() {
  if (!FPipeline) return;
  {
    std::unique_lock<std::mutex> lock(FRecord->Lock);
    if (FRecord->Failed && !FRecord->Reported) {
      FRecord->Reported = true;
      const std::string why = "recording stopped: " + FOptions.RecordFile + ": " + FRecord->Why + " (" +
                              std::to_string(FRecord->Bytes) + " bytes kept)";
      // The lock is released before the handler runs, so a handler that calls RecordedBytes or
      // RecordOrigin does not deadlock.
      lock.unlock();
      if (FOnRecordFailed) FOnRecordFailed(why);
    }
  }
  GstBus* bus = gst_element_get_bus(Element(FPipeline));
  while (GstMessage* m = gst_bus_pop_filtered(bus, static_cast<GstMessageType>(GST_MESSAGE_ERROR))) {
    GError* e = nullptr;
    gst_message_parse_error(m, &e, nullptr);
    const std::string why =
        std::string(GST_OBJECT_NAME(GST_MESSAGE_SRC(m))) + ": " + (e ? e->message : "failed");
    if (e) g_error_free(e);
    gst_message_unref(m);
    // The bus is released here because the return leaves the loop, and Fail then drops the
    // pipeline.
    gst_object_unref(bus);
    Fail(why);
    return;
  }
  gst_object_unref(bus);
}

void TMediaCaster::Fail(const std::string& why) {
  // Tears down first, so the handler already sees Running() as false.
  Teardown();
  if (FOnFailed) FOnFailed(why);
}

void TMediaCaster::Stop() {
  if (!FPipeline) return;
  GstElement* pipeline = Element(FPipeline);
  // The time timer stops first, so no cue follows the cues' end-of-stream.
  FTimeTimer.stop();
  if (FCues) gst_app_src_end_of_stream(GST_APP_SRC(Element(FCues)));
  // Live sources end when the pipeline is told to: the muxer then closes its last packets and the
  // HLS sink its last segment.
  gst_element_send_event(pipeline, gst_event_new_eos());
  GstBus* bus = gst_element_get_bus(pipeline);
  // Waits up to 5 s for either EOS or an error; on a timeout, Teardown runs all the same.
  if (GstMessage* m = gst_bus_timed_pop_filtered(
          bus, 5 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)))
    gst_message_unref(m);
  gst_object_unref(bus);
  Teardown();
}

// Each step checks its own state, so a repeated call does nothing more.
void TMediaCaster::Teardown() {
  FBusTimer.stop();
  FTimeTimer.stop();
  if (FCues) {
    gst_object_unref(Element(FCues));
    FCues = nullptr;
  }
  if (FPipeline) {
    // Setting NULL before the unref stops the streaming threads, so RecordSample no longer runs
    // when the file is closed below.
    gst_element_set_state(Element(FPipeline), GST_STATE_NULL);
    gst_object_unref(Element(FPipeline));
    FPipeline = nullptr;
  }
  std::lock_guard<std::mutex> lock(FRecord->Lock);
  if (FRecord->Fd >= 0) {
    ::fsync(FRecord->Fd);
    ::close(FRecord->Fd);
    FRecord->Fd = -1;
    // A cast whose media never started leaves no empty video behind.
    if (FRecord->Bytes == 0) ::unlink(FOptions.RecordFile.c_str());
  }
}

std::uint32_t TMediaCaster::RecordOrigin() const {
  std::lock_guard<std::mutex> lock(FRecord->Lock);
  // The file's position 0 is its first packet's time.
  const GstClockTime first = FRecord->FirstPts;
  // A first PTS of an hour or more adds 0. Example: FOrigin 88500 and a first PTS of 1.2 s give
  // 89700.
  const std::uint32_t offset = GST_CLOCK_TIME_IS_VALID(first) && first < 3600 * GST_SECOND
                                   ? static_cast<std::uint32_t>(first / GST_MSECOND)
                                   : 0;
  return FOrigin + offset;
}

std::int64_t TMediaCaster::RunningMs() const {
  // -1 both without a pipeline and before its clock runs.
  if (!FPipeline) return -1;
  const GstClockTime running = RunningTime(Element(FPipeline));
  return GST_CLOCK_TIME_IS_VALID(running) ? static_cast<std::int64_t>(running / GST_MSECOND) : -1;
}

std::uint64_t TMediaCaster::RecordedBytes() const {
  std::lock_guard<std::mutex> lock(FRecord->Lock);
  return FRecord->Bytes;
}

}  // namespace tovik
