#include "common/components/gst/GstMediaEngine.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/pbutils/missing-plugins.h>
#include <gst/video/video.h>

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "common/components/gst/GstSetup.h"

namespace lecture {
namespace {

constexpr std::int64_t NsPerSecond = 1000000000;
// playbin's flag for text tracks: script commands travel in one.
constexpr guint PlayFlagText = 1u << 2;
// A burst of a few seconds of a multicast stream waits in the socket rather than being dropped by
// the kernel while the demuxer starts.
constexpr int UdpBufferBytes = 4 * 1024 * 1024;

// Frees what GStreamer hands out, whatever path leaves the scope.
struct TUnref {
  void operator()(GstMessage* m) const { gst_message_unref(m); }
  void operator()(GstSample* s) const { gst_sample_unref(s); }
  void operator()(GstCaps* c) const { gst_caps_unref(c); }
  void operator()(GstPad* p) const { gst_object_unref(p); }
  void operator()(GError* e) const { g_error_free(e); }
  void operator()(gchar* t) const { g_free(t); }
};
template <class T>
using TOwned = std::unique_ptr<T, TUnref>;

std::string LastLine(const gchar* Text) {
  if (!Text) return {};
  std::string text(Text);
  const auto end = text.find_last_not_of(" \n\r\t");
  if (end == std::string::npos) return {};
  text.resize(end + 1);
  const auto nl = text.rfind('\n');
  return nl == std::string::npos ? std::string() : text.substr(nl + 1);
}

}  // namespace

// What GStreamer's threads share with the engine. The engine may go while a streaming thread is
// about to report: every report goes through here, under the lock, and finds no engine once it is
// gone. The newest picture waits here too, so a decoder never waits for the UI thread.
struct TGstMediaEngine::RLink {
  std::mutex Lock;
  TGstMediaEngine* Engine = nullptr;
  unsigned Opening = 0;
  GstSample* Frame = nullptr;
  bool FramePosted = false;

  ~RLink() {
    if (Frame) gst_sample_unref(Frame);
  }

  // Runs Fn on the engine's thread, if the engine is still there then.
  template <class F>
  void Post(F&& Fn) {
    std::lock_guard<std::mutex> lock(Lock);
    if (Engine) QMetaObject::invokeMethod(Engine, std::forward<F>(Fn), Qt::QueuedConnection);
  }
};

namespace {

using TLinkRef = std::shared_ptr<TGstMediaEngine::RLink>;

// User data handed to GStreamer: one reference to the link, freed with the element that holds it.
gpointer NewRef(const TLinkRef& Link) {
  return new TLinkRef(Link);
}
void FreeRef(gpointer Data) {
  delete static_cast<TLinkRef*>(Data);
}

}  // namespace

// One opened media: playbin with our sinks. Freed on the engine's thread, which waits for the
// streaming threads to stop (the state change to NULL joins them).
class TGstMediaEngine::TPipeline {
 public:
  TPipeline(const std::string& Uri, const TLinkRef& Link, unsigned Opening) {
    FPlaybin = gst_element_factory_make("playbin", nullptr);
    if (!FPlaybin) throw EGstMissing("playbin (gstreamer1.0-plugins-base)");
    gst_object_ref_sink(FPlaybin);
    g_object_set(FPlaybin, "uri", Uri.c_str(), nullptr);
    guint flags = 0;
    g_object_get(FPlaybin, "flags", &flags, nullptr);
    g_object_set(FPlaybin, "flags", flags | PlayFlagText, nullptr);

    // Pictures as 32-bit RGB, the layout QImage draws without converting, square pixels.
    GstElement* video = gst_element_factory_make("appsink", "video");
    TOwned<GstCaps> videoCaps(gst_caps_from_string("video/x-raw,format=BGRx,pixel-aspect-ratio=1/1"));
    g_object_set(video, "caps", videoCaps.get(), "max-buffers", 1u, "drop", TRUE, "enable-last-sample", FALSE,
                 "qos", TRUE, nullptr);
    GstAppSinkCallbacks pictures{};
    pictures.new_sample = &TPipeline::NewPicture;
    // The picture a paused player holds (after opening without playing, or a seek while paused)
    // arrives as the preroll.
    pictures.new_preroll = &TPipeline::NewPrerollPicture;
    gst_app_sink_set_callbacks(GST_APP_SINK(video), &pictures, NewRef(Link), &FreeRef);
    g_object_set(FPlaybin, "video-sink", video, nullptr);

    // Cues are taken as playing reaches them; a sparse track must not hold up the preroll.
    GstElement* text = gst_element_factory_make("appsink", "text");
    TOwned<GstCaps> textCaps(gst_caps_from_string("text/x-raw"));
    g_object_set(text, "caps", textCaps.get(), "sync", TRUE, "async", FALSE, "enable-last-sample", FALSE,
                 nullptr);
    GstAppSinkCallbacks cues{};
    cues.new_sample = &TPipeline::NewCue;
    gst_app_sink_set_callbacks(GST_APP_SINK(text), &cues, NewRef(Link), &FreeRef);
    g_object_set(FPlaybin, "text-sink", text, nullptr);

    if (GstElement* sound = MakeAudioSink()) g_object_set(FPlaybin, "audio-sink", sound, nullptr);
    // Speed without moving the voice's pitch.
    if (GstElement* tempo = gst_element_factory_make("scaletempo", nullptr))
      g_object_set(FPlaybin, "audio-filter", tempo, nullptr);

    g_signal_connect(FPlaybin, "source-setup", G_CALLBACK(&TPipeline::SourceSetup), nullptr);

    GstBus* bus = gst_element_get_bus(FPlaybin);
    gst_bus_set_sync_handler(bus, &TPipeline::BusMessage, new RBusData{Link, Opening},
                             &TPipeline::FreeBusData);
    gst_object_unref(bus);
  }

  ~TPipeline() {
    gst_element_set_state(FPlaybin, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(FPlaybin);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(FPlaybin);
  }

  GstElement* Playbin() const { return FPlaybin; }

  // The negotiated picture size; empty before the first picture or without one.
  QSize PictureSize() const {
    QSize size(0, 0);
    GstElement* video = nullptr;
    g_object_get(FPlaybin, "video-sink", &video, nullptr);
    if (!video) return size;
    if (TOwned<GstPad> pad{gst_element_get_static_pad(video, "sink")}) {
      if (TOwned<GstCaps> caps{gst_pad_get_current_caps(pad.get())}) {
        GstVideoInfo info;
        if (gst_video_info_from_caps(&info, caps.get())) size = QSize(info.width, info.height);
      }
    }
    gst_object_unref(video);
    return size;
  }

 private:
  struct RBusData {
    TLinkRef Link;
    unsigned Opening;
  };
  static void FreeBusData(gpointer Data) { delete static_cast<RBusData*>(Data); }

  static GstElement* MakeAudioSink() {
    // Tests record what is played by naming a sink of their own.
    if (const char* description = std::getenv("LECTURE_AUDIO_SINK"); description && *description) {
      GError* error = nullptr;
      GstElement* sink = gst_parse_bin_from_description(description, TRUE, &error);
      if (sink) return sink;
      std::fprintf(stderr, "lecture: LECTURE_AUDIO_SINK \"%s\" cannot be made: %s\n", description,
                   error ? error->message : "unknown error");
      if (error) g_error_free(error);
    }
    // The automatic sink falls back to a silent one of its own where the machine has no sound
    // device, so a player without sound still plays, in time. Which sink it finds is asked once:
    // trying every sound system again costs each opening tens of milliseconds.
    static const std::string chosen = [] {
      std::string name;
      GstElement* probe = gst_element_factory_make("autoaudiosink", nullptr);
      if (!probe) return name;
      gst_object_ref_sink(probe);
      if (gst_element_set_state(probe, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE &&
          GST_IS_CHILD_PROXY(probe) && gst_child_proxy_get_children_count(GST_CHILD_PROXY(probe)) > 0) {
        if (GObject* child = gst_child_proxy_get_child_by_index(GST_CHILD_PROXY(probe), 0)) {
          if (GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(child)))
            name = GST_OBJECT_NAME(factory);
          g_object_unref(child);
        }
      }
      gst_element_set_state(probe, GST_STATE_NULL);
      gst_object_unref(probe);
      return name;
    }();
    if (!chosen.empty()) {
      if (GstElement* sink = gst_element_factory_make(chosen.c_str(), nullptr)) {
        if (chosen == "fakesink") g_object_set(sink, "sync", TRUE, nullptr);
        return sink;
      }
    }
    return gst_element_factory_make("autoaudiosink", nullptr);
  }

  static void SourceSetup(GstElement*, GstElement* Source, gpointer) {
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(Source), "buffer-size") &&
        g_str_has_prefix(G_OBJECT_TYPE_NAME(Source), "GstUDPSrc"))
      g_object_set(Source, "buffer-size", UdpBufferBytes, nullptr);
  }

  static GstBusSyncReply BusMessage(GstBus*, GstMessage* Message, gpointer Data) {
    auto* bus = static_cast<RBusData*>(Data);
    switch (GST_MESSAGE_TYPE(Message)) {
      case GST_MESSAGE_ERROR:
      case GST_MESSAGE_EOS:
      case GST_MESSAGE_STATE_CHANGED:
      case GST_MESSAGE_ASYNC_DONE:
      case GST_MESSAGE_BUFFERING:
      case GST_MESSAGE_DURATION_CHANGED:
      case GST_MESSAGE_ELEMENT:
      case GST_MESSAGE_LATENCY:
      case GST_MESSAGE_CLOCK_LOST: {
        std::shared_ptr<GstMessage> held(gst_message_ref(Message),
                                         [](GstMessage* m) { gst_message_unref(m); });
        const unsigned opening = bus->Opening;
        RLink& link = *bus->Link;
        std::lock_guard<std::mutex> lock(link.Lock);
        if (link.Engine)
          QMetaObject::invokeMethod(
              link.Engine, [engine = link.Engine, held, opening] { engine->Handle(held.get(), opening); },
              Qt::QueuedConnection);
        break;
      }
      default:
        break;
    }
    return GST_BUS_DROP;
  }

  static GstFlowReturn NewPicture(GstAppSink* Sink, gpointer Data) {
    return KeepPicture(gst_app_sink_pull_sample(Sink), Data);
  }
  static GstFlowReturn NewPrerollPicture(GstAppSink* Sink, gpointer Data) {
    return KeepPicture(gst_app_sink_pull_preroll(Sink), Data);
  }
  static GstFlowReturn KeepPicture(GstSample* Pulled, gpointer Data) {
    RLink& link = **static_cast<TLinkRef*>(Data);
    TOwned<GstSample> pulled(Pulled);
    if (!pulled) return GST_FLOW_OK;
    // A picture of our own: appsink reuses the sample it hands out once nobody else holds it, and
    // the newest picture is held until the next one comes.
    GstSample* sample = gst_sample_new(gst_sample_get_buffer(pulled.get()), gst_sample_get_caps(pulled.get()),
                                       nullptr, nullptr);
    pulled.reset();
    std::lock_guard<std::mutex> lock(link.Lock);
    if (link.Frame) gst_sample_unref(link.Frame);
    link.Frame = sample;
    // One wake-up for any number of pictures that arrive before the UI thread looks.
    if (link.Engine && !link.FramePosted) {
      link.FramePosted = true;
      QMetaObject::invokeMethod(
          link.Engine,
          [engine = link.Engine, &link] {
            {
              std::lock_guard<std::mutex> again(link.Lock);
              link.FramePosted = false;
            }
            if (auto frame = engine->FCallbacks.Frame) frame();
          },
          Qt::QueuedConnection);
    }
    return GST_FLOW_OK;
  }

  static GstFlowReturn NewCue(GstAppSink* Sink, gpointer Data) {
    TLinkRef link = *static_cast<TLinkRef*>(Data);
    TOwned<GstSample> sample(gst_app_sink_pull_sample(Sink));
    if (!sample) return GST_FLOW_OK;
    GstBuffer* buffer = gst_sample_get_buffer(sample.get());
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_FLOW_OK;
    QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(map.data), static_cast<qsizetype>(map.size));
    gst_buffer_unmap(buffer, &map);
    unsigned opening;
    {
      std::lock_guard<std::mutex> lock(link->Lock);
      opening = link->Opening;
    }
    link->Post([link, text, opening] {
      if (link->Engine) link->Engine->TakeCue(text, opening);
    });
    return GST_FLOW_OK;
  }

  GstElement* FPlaybin = nullptr;
};

TGstMediaEngine::TGstMediaEngine(QObject* Parent) : QObject(Parent), FLink(std::make_shared<RLink>()) {
  EnsureGstreamer();
  FLink->Engine = this;
}

TGstMediaEngine::~TGstMediaEngine() {
  FCallbacks = {};
  {
    std::lock_guard<std::mutex> lock(FLink->Lock);
    FLink->Engine = nullptr;
  }
  FPipeline.reset();
}

std::string TGstMediaEngine::UriOf(const std::string& Address) {
  const QString text = QString::fromStdString(Address).trimmed();
  if (text.isEmpty()) return {};
  const std::string trimmed = text.toStdString();
  // A scheme of letters before "://" is an address; anything else is a path on this machine.
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
  if (scheme.match(text).hasMatch()) return trimmed;
  const QString path = QFileInfo(QDir::current(), text).absoluteFilePath();
  TOwned<gchar> uri(gst_filename_to_uri(path.toLocal8Bit().constData(), nullptr));
  return uri ? std::string(uri.get()) : std::string();
}

void TGstMediaEngine::Close() {
  {
    std::lock_guard<std::mutex> lock(FLink->Lock);
    ++FLink->Opening;
    if (FLink->Frame) gst_sample_unref(std::exchange(FLink->Frame, nullptr));
  }
  FPipeline.reset();
  FPrerolled = false;
  FReachedPlaying = false;
  FLive = false;
  FSeekable = false;
  FFailed = false;
  FBufferingPercent = 100;
  FPendingSeekNs = -1;
  FSeekTargetNs = -1;
  FStoppedPosition = 0;
  FLastPositionNs = 0;
  FDuration = 0;
  FLastError.clear();
  FMissingPart.clear();
}

void TGstMediaEngine::Open(const std::string& Address) {
  Close();
  FSource = Address;
  ++FOpenings;
  {
    std::lock_guard<std::mutex> lock(FLink->Lock);
    FLink->Opening = FOpenings;
  }
  FTarget = EState::Stopped;
  // The picture of the media before goes with it.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (auto frame = FCallbacks.Frame) frame();
      },
      Qt::QueuedConnection);
  const std::string uri = UriOf(Address);
  if (uri.empty()) {
    ScheduleUpdate();
    return;
  }
  try {
    FPipeline = std::make_unique<TPipeline>(uri, FLink, FOpenings);
  } catch (const EGstMissing& missing) {
    FMissingPart = missing.what();
    QMetaObject::invokeMethod(
        this,
        [this, opening = FOpenings] {
          if (opening == FOpenings) Fail("no GStreamer element " + FMissingPart + " is installed");
        },
        Qt::QueuedConnection);
    return;
  }
  ApplyVolume();
  FRateDirty = FRate != 1;
  if (FAutoStart) FTarget = EState::Playing;
  // Prerolled at once, playing or not: the length, the picture's size and the first picture are
  // known without playing, and the text track is chosen before playing reads past its first cues.
  SetPipelineState(GST_STATE_PAUSED);
  ScheduleUpdate();
}

void TGstMediaEngine::SetPipelineState(int State) {
  if (!FPipeline) return;
  const GstStateChangeReturn result =
      gst_element_set_state(FPipeline->Playbin(), static_cast<GstState>(State));
  if (result == GST_STATE_CHANGE_FAILURE) {
    // The error message that says why follows on the bus.
    return;
  }
  if (result == GST_STATE_CHANGE_NO_PREROLL && State == GST_STATE_PAUSED) {
    // A live source has nothing to show before it plays: it is ready as it is.
    FLive = true;
    if (!FPrerolled) {
      FPrerolled = true;
      Prerolled();
    }
  }
}

void TGstMediaEngine::Play() {
  if (!FPipeline || FFailed) {
    FTarget = FPipeline && !FFailed ? EState::Playing : FTarget;
    ScheduleUpdate();
    return;
  }
  if (FTarget != EState::Playing) FReachedPlaying = false;
  FTarget = EState::Playing;
  if (FPrerolled && FPendingSeekNs < 0 && FBufferingPercent >= 100) {
    // A prerolled pipeline holds what it needs (a seek within it takes a moment of its own): it
    // plays at once, with nothing to wait for.
    FReachedPlaying = true;
    SetPipelineState(GST_STATE_PLAYING);
  } else if (!FPrerolled)
    SetPipelineState(GST_STATE_PAUSED);
  ScheduleUpdate();
}

void TGstMediaEngine::Pause() {
  if (!FPipeline || FFailed) return;
  FTarget = EState::Paused;
  SetPipelineState(GST_STATE_PAUSED);
  ScheduleUpdate();
}

void TGstMediaEngine::Stop() {
  if (!FPipeline) return;
  FTarget = EState::Stopped;
  if (!FFailed) SetPipelineState(GST_STATE_READY);
  FPrerolled = false;
  FReachedPlaying = false;
  FStoppedPosition = 0;
  FLastPositionNs = 0;
  FPendingSeekNs = -1;
  FSeekTargetNs = -1;
  FRateDirty = FRate != 1;
  FBufferingPercent = 100;
  ScheduleUpdate();
}

double TGstMediaEngine::Position() const {
  if (FPendingSeekNs >= 0) return static_cast<double>(FPendingSeekNs) / NsPerSecond;
  if (FSeekTargetNs >= 0) return static_cast<double>(FSeekTargetNs) / NsPerSecond;
  if (FTarget == EState::Stopped || !FPipeline) return FStoppedPosition;
  gint64 position = 0;
  if (FPrerolled && gst_element_query_position(FPipeline->Playbin(), GST_FORMAT_TIME, &position) &&
      position >= 0)
    FLastPositionNs = position;
  return static_cast<double>(FLastPositionNs) / NsPerSecond;
}

void TGstMediaEngine::Seek(double Seconds) {
  if (!std::isfinite(Seconds) || Seconds < 0) Seconds = 0;
  Seconds = std::min(Seconds, 1e9);
  const double old = Position();
  FStoppedPosition = Seconds;
  // Without media there is no position to jump: nothing is reported, as nothing moved.
  if (!FPipeline || FFailed) return;
  const auto ns = static_cast<std::int64_t>(std::llround(Seconds * NsPerSecond));
  if (FPrerolled && FSeekable)
    SeekNow(ns);
  else if (!FPrerolled)
    FPendingSeekNs = ns;
  QMetaObject::invokeMethod(
      this,
      [this, old, Seconds] {
        if (auto jump = FCallbacks.PositionJump) jump(old, Seconds);
      },
      Qt::QueuedConnection);
}

void TGstMediaEngine::SeekNow(std::int64_t Nanoseconds) {
  // No end position: Debian 12's Matroska demuxer refuses a seek that names one in a streamed file.
  // Accurate: the picture shown after a seek is the one of the time asked for, not a key frame's.
  const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  FRateDirty = false;
  if (gst_element_seek(FPipeline->Playbin(), FRate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, Nanoseconds,
                       GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE)) {
    FSeekTargetNs = Nanoseconds;
    FLastPositionNs = Nanoseconds;
  }
}

double TGstMediaEngine::Duration() const {
  if (FDuration > 0 || !FPipeline || FLive || !FPrerolled) return FDuration;
  gint64 duration = 0;
  if (gst_element_query_duration(FPipeline->Playbin(), GST_FORMAT_TIME, &duration) && duration > 0)
    FDuration = static_cast<double>(duration) / NsPerSecond;
  return FDuration;
}

int TGstMediaEngine::ImageSourceWidth() const {
  return FPipeline ? FPipeline->PictureSize().width() : 0;
}

int TGstMediaEngine::ImageSourceHeight() const {
  return FPipeline ? FPipeline->PictureSize().height() : 0;
}

int TGstMediaEngine::BufferingProgress() const {
  return std::clamp(FBufferingPercent, 0, 100);
}

void TGstMediaEngine::SetVolume(double Linear) {
  if (!std::isfinite(Linear)) return;
  FVolume = std::clamp(Linear, 0.0, 1.0);
  ApplyVolume();
}

void TGstMediaEngine::SetMuted(bool Value) {
  FMuted = Value;
  ApplyVolume();
}

void TGstMediaEngine::ApplyVolume() {
  if (FPipeline)
    g_object_set(FPipeline->Playbin(), "volume", FVolume, "mute", FMuted ? TRUE : FALSE, nullptr);
}

void TGstMediaEngine::SetRate(double Value) {
  if (!std::isfinite(Value) || Value < 1.0 / 16 || Value > 16) return;
  if (Value == FRate) return;
  FRate = Value;
  if (!FPipeline || FFailed || FLive) return;
  if (FPrerolled && FSeekable && FTarget != EState::Stopped)
    SeekNow(FSeekTargetNs >= 0 ? FSeekTargetNs : static_cast<std::int64_t>(Position() * NsPerSecond));
  else
    FRateDirty = true;
}

QImage TGstMediaEngine::CurrentFrame() const {
  GstSample* sample = nullptr;
  {
    std::lock_guard<std::mutex> lock(FLink->Lock);
    if (FLink->Frame) sample = gst_sample_ref(FLink->Frame);
  }
  if (!sample) return {};
  GstCaps* caps = gst_sample_get_caps(sample);
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstVideoInfo info;
  if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) {
    gst_sample_unref(sample);
    return {};
  }
  // The image reads the decoder's buffer in place and lets it go when the last copy of the image
  // goes.
  struct RHeld {
    GstVideoFrame Frame;
    GstSample* Sample;
  };
  auto* held = new RHeld{{}, sample};
  if (!gst_video_frame_map(&held->Frame, &info, buffer, GST_MAP_READ)) {
    gst_sample_unref(sample);
    delete held;
    return {};
  }
  return QImage(
      static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&held->Frame, 0)),
      GST_VIDEO_FRAME_WIDTH(&held->Frame), GST_VIDEO_FRAME_HEIGHT(&held->Frame),
      GST_VIDEO_FRAME_PLANE_STRIDE(&held->Frame, 0), QImage::Format_RGB32,
      [](void* Data) {
        auto* held = static_cast<RHeld*>(Data);
        gst_video_frame_unmap(&held->Frame);
        gst_sample_unref(held->Sample);
        delete held;
      },
      held);
}

void TGstMediaEngine::Handle(GstMessage* Message, unsigned Opening) {
  // After a failure the rest of what the pipeline says is its echo.
  if (Opening != FOpenings || !FPipeline || FFailed) return;
  GstElement* playbin = FPipeline->Playbin();
  switch (GST_MESSAGE_TYPE(Message)) {
    case GST_MESSAGE_ERROR: {
      GError* raw = nullptr;
      gchar* debug = nullptr;
      gst_message_parse_error(Message, &raw, &debug);
      TOwned<GError> error(raw);
      TOwned<gchar> details(debug);
      std::string why = error ? error->message : "the media cannot be played";
      if (!FMissingPart.empty()) {
        why = "no GStreamer element for " + FMissingPart + " is installed";
      } else if (std::string detail = LastLine(debug); !detail.empty() && detail != why) {
        // The HTTP source repeats its message with the status and the address: that alone says it.
        if (const auto redirect = detail.find(", Redirect to: (NULL)"); redirect != std::string::npos)
          detail.erase(redirect);
        why = detail.rfind(why, 0) == 0 ? detail : why + " (" + detail + ")";
      }
      Fail(why);
      return;
    }
    case GST_MESSAGE_EOS:
      // At the end the player stands stopped at the start, as the platform's players do.
      Stop();
      break;
    case GST_MESSAGE_STATE_CHANGED: {
      if (GST_MESSAGE_SRC(Message) != GST_OBJECT(playbin)) return;
      GstState old, now, pending;
      gst_message_parse_state_changed(Message, &old, &now, &pending);
      if (now == GST_STATE_PLAYING && FTarget == EState::Playing) FReachedPlaying = true;
      break;
    }
    case GST_MESSAGE_ASYNC_DONE:
      FSeekTargetNs = -1;
      if (!FPrerolled) {
        FPrerolled = true;
        GstQuery* query = gst_query_new_seeking(GST_FORMAT_TIME);
        gboolean seekable = FALSE;
        if (gst_element_query(playbin, query))
          gst_query_parse_seeking(query, nullptr, &seekable, nullptr, nullptr);
        gst_query_unref(query);
        FSeekable = seekable && !FLive;
      }
      Prerolled();
      break;
    case GST_MESSAGE_BUFFERING: {
      if (FLive) return;
      gint percent = 100;
      gst_message_parse_buffering(Message, &percent);
      FBufferingPercent = percent;
      // Playing waits while the buffer fills, then goes on by itself.
      if (FTarget == EState::Playing && FPrerolled)
        SetPipelineState(percent < 100 ? GST_STATE_PAUSED : GST_STATE_PLAYING);
      break;
    }
    case GST_MESSAGE_DURATION_CHANGED:
      FDuration = 0;
      break;
    case GST_MESSAGE_ELEMENT:
      if (gst_is_missing_plugin_message(Message)) {
        TOwned<gchar> description(gst_missing_plugin_message_get_description(Message));
        if (description) FMissingPart = description.get();
      }
      return;
    case GST_MESSAGE_LATENCY:
      gst_bin_recalculate_latency(GST_BIN(playbin));
      return;
    case GST_MESSAGE_CLOCK_LOST:
      if (FTarget == EState::Playing) {
        SetPipelineState(GST_STATE_PAUSED);
        SetPipelineState(GST_STATE_PLAYING);
      }
      return;
    default:
      return;
  }
  ScheduleUpdate();
}

void TGstMediaEngine::Prerolled() {
  if (FFailed || !FPipeline) return;
  // What was asked while the media loaded: one seek carries the position and the rate.
  // A seek to where the media stands already is left out: a server without ranges cannot seek at
  // all, and a lecture asks its video for its start before it plays.
  if (FPendingSeekNs >= 0 && !FRateDirty) {
    gint64 now = 0;
    if (gst_element_query_position(FPipeline->Playbin(), GST_FORMAT_TIME, &now) &&
        std::llabs(now - FPendingSeekNs) < GST_MSECOND)
      FPendingSeekNs = -1;
  }
  if ((FPendingSeekNs >= 0 || FRateDirty) && FSeekable) {
    const std::int64_t at = FPendingSeekNs >= 0 ? std::exchange(FPendingSeekNs, -1)
                                                : static_cast<std::int64_t>(Position() * NsPerSecond);
    SeekNow(at);
    // Playing follows once this seek has prerolled too.
    if (FSeekTargetNs >= 0) return;
  }
  FPendingSeekNs = -1;
  FRateDirty = false;
  if (FTarget == EState::Playing && FBufferingPercent >= 100) SetPipelineState(GST_STATE_PLAYING);
  ScheduleUpdate();
}

void TGstMediaEngine::TakeCue(const QString& Text, unsigned Opening) {
  if (Opening != FOpenings || !FPipeline || FTarget != EState::Playing) return;
  auto command = FCallbacks.ScriptCommand;
  if (command) ParseCue(Text, command);
}

void TGstMediaEngine::Fail(const std::string& Why) {
  FFailed = true;
  FLastError = Why;
  FTarget = EState::Stopped;
  FPrerolled = false;
  FPendingSeekNs = -1;
  FSeekTargetNs = -1;
  if (FPipeline) gst_element_set_state(FPipeline->Playbin(), GST_STATE_NULL);
  std::fprintf(stderr, "lecture: media %s: %s\n", FSource.c_str(), Why.c_str());
  // The stopped state first, then why: a handler of the error reads a player that has stopped.
  QPointer<TGstMediaEngine> alive(this);
  auto error = FCallbacks.Error;
  Update();
  if (alive && error) error(Why);
}

void TGstMediaEngine::ScheduleUpdate() {
  if (FUpdatePending) return;
  FUpdatePending = true;
  QMetaObject::invokeMethod(
      this, [this] { Update(); }, Qt::QueuedConnection);
}

TGstMediaEngine::EState TGstMediaEngine::Current() const {
  if (!FPipeline || FFailed || FTarget == EState::Stopped) return EState::Stopped;
  if (FTarget == EState::Paused) return EState::Paused;
  return FReachedPlaying && FBufferingPercent >= 100 ? EState::Playing : EState::Buffering;
}

void TGstMediaEngine::Update() {
  FUpdatePending = false;
  // A handler may free this engine: work from copies and look before touching it again.
  const EState state = Current();
  const bool buffering = state == EState::Buffering;
  auto callbacks = FCallbacks;
  QPointer<TGstMediaEngine> alive(this);
  if (buffering != FBufferingReported) {
    FBufferingReported = buffering;
    if (callbacks.Buffering) callbacks.Buffering(buffering);
    if (!alive) return;
  }
  if (state != FReported) {
    const EState old = FReported;
    FReported = state;
    if (callbacks.StateChange) callbacks.StateChange(old, state);
  }
}

void TGstMediaEngine::ParseCue(const QString& Text,
                               const std::function<void(const std::string&, const std::string&)>& Command) {
  // The text track may arrive as markup: drop the tags and undo the escapes of the plain text.
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  static const QRegularExpression blank(QStringLiteral("\\s"));
  QString plain = Text;
  plain.remove(tag);
  plain.replace(QLatin1String("&lt;"), QLatin1String("<"))
      .replace(QLatin1String("&gt;"), QLatin1String(">"))
      .replace(QLatin1String("&quot;"), QLatin1String("\""))
      .replace(QLatin1String("&apos;"), QLatin1String("'"))
      .replace(QLatin1String("&amp;"), QLatin1String("&"));
  for (const QString& raw : plain.split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.isEmpty()) continue;
    const qsizetype at = line.indexOf(blank);
    const QString type = at < 0 ? line : line.left(at);
    const QString param = at < 0 ? QString() : line.mid(at).trimmed();
    Command(type.toStdString(), param.toStdString());
  }
}

}  // namespace lecture
