/*
 * Encodes script commands as KLV packets under one fixed 16-byte key, decodes them back, and wraps
 * the decoding in a GStreamer element. The element's chain function passes each incoming buffer
 * through ParseKlvCues and pushes the joined lines as one UTF-8 text buffer with the input's
 * timing. KlvCueDecType registers the element type lazily, PluginInit puts it in a static plugin,
 * and RegisterKlvCueDecoder adds that plugin only while no feature of the element's name is known.
 */
#include "common/components/gst/KlvCue.h"

#include <gst/gst.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace lecture {

namespace {

// A SMPTE-style universal label of our own (the private, experimental range).
constexpr std::array<std::uint8_t, 16> kCueKey = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x0E,
                                                  0x0E, 0x4C, 0x45, 0x43, 0x54, 0x43, 0x55, 0x45};

}  // namespace

std::vector<std::uint8_t> KlvCuePacket(const std::string& command) {
  // Cutting before the length is written keeps the length field at most three bytes: kMaxKlvCue,
  // 1024, is written as 0x82 0x04 0x00.
  std::string text = command.substr(0, kMaxKlvCue);
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  // The layout is key, then length, then value, so a 7-character command gives 16 + 1 + 7 = 24
  // bytes.
  std::vector<std::uint8_t> out(kCueKey.begin(), kCueKey.end());
  // BER length: short form below 128, else two length bytes (kMaxKlvCue fits).
  if (text.size() < 128) {
    out.push_back(static_cast<std::uint8_t>(text.size()));
  } else {
    // Long form: 0x82 announces two big-endian length bytes, so a 200-byte text writes 0x82 0x00
    // 0xC8.
    out.push_back(0x82);
    out.push_back(static_cast<std::uint8_t>(text.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(text.size()));
  }
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

std::vector<std::string> ParseKlvCues(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  // A packet needs at least its key and one length byte, so a shorter tail is left unread; at
  // never passes size, so the subtraction cannot wrap.
  while (size - at >= kCueKey.size() + 1) {
    const std::uint8_t* key = data + at;
    at += kCueKey.size();
    std::size_t length = data[at++];
    if (length & 0x80) {
      const std::size_t bytes = length & 0x7F;
      // More than four length bytes cannot be an honest packet of a stream.
      if (bytes == 0 || bytes > 4 || size - at < bytes) break;
      length = 0;
      // Big-endian: the bytes 0x82 0x01 0x00 give bytes = 2 and length = 256.
      for (std::size_t i = 0; i < bytes; ++i) length = length << 8 | data[at++];
    }
    if (length > size - at) break;
    // The key is compared only after the length is known, so a packet under another key is stepped
    // over whole; only the kept text is clipped to kMaxKlvCue, while at still advances by the full
    // length.
    if (std::memcmp(key, kCueKey.data(), kCueKey.size()) == 0)
      lines.emplace_back(reinterpret_cast<const char*>(data + at), std::min(length, kMaxKlvCue));
    at += length;
  }
  return lines;
}

namespace {

// The decoder: KLV packets in, the commands under our key out as UTF-8 text with the packets' time.
struct RKlvCueDec {
  GstElement Parent;
  GstPad* Sink;
  GstPad* Src;
};
struct RKlvCueDecClass {
  GstElementClass Parent;
};

GType KlvCueDecType();

GstStaticPadTemplate kSinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("meta/x-klv"));
GstStaticPadTemplate kSrcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("text/x-raw, format=utf8"));

// Owns buffer and unrefs it on every path; a buffer that cannot be mapped, or that holds no
// command under our key, is dropped without pushing anything downstream.
GstFlowReturn Chain(GstPad*, GstObject* parent, GstBuffer* buffer) {
  auto* self = reinterpret_cast<RKlvCueDec*>(parent);
  GstMapInfo map;
  std::string text;
  if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    for (const std::string& line : ParseKlvCues(map.data, map.size)) text += line + "\n";
    gst_buffer_unmap(buffer, &map);
  }
  if (text.empty()) {
    gst_buffer_unref(buffer);
    return GST_FLOW_OK;
  }
  GstBuffer* out = gst_buffer_new_memdup(text.data(), text.size());
  // Copying the timestamps gives the text buffer the packet's timing, which is what delivers the
  // cue at its time.
  gst_buffer_copy_into(out, buffer, GST_BUFFER_COPY_TIMESTAMPS, 0, static_cast<gsize>(-1));
  gst_buffer_unref(buffer);
  return gst_pad_push(self->Src, out);
}

gboolean SinkEvent(GstPad* pad, GstObject* parent, GstEvent* event) {
  auto* self = reinterpret_cast<RKlvCueDec*>(parent);
  // The upstream caps describe KLV, so they are swallowed and replaced by the source pad's fixed
  // text caps; downstream then sees a text track, while other events take the default path.
  if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
    gst_event_unref(event);
    GstCaps* caps = gst_static_pad_template_get_caps(&kSrcTemplate);
    const gboolean done = gst_pad_push_event(self->Src, gst_event_new_caps(caps));
    gst_caps_unref(caps);
    return done;
  }
  return gst_pad_event_default(pad, parent, event);
}

void ClassInit(gpointer klass, gpointer) {
  auto* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(element, "Lecture script commands", "Decoder/Subtitle",
                                        "Script commands carried as KLV metadata, as a text track",
                                        "lecture");
  gst_element_class_add_static_pad_template(element, &kSinkTemplate);
  gst_element_class_add_static_pad_template(element, &kSrcTemplate);
}

void InstanceInit(GTypeInstance* instance, gpointer) {
  auto* self = reinterpret_cast<RKlvCueDec*>(instance);
  self->Sink = gst_pad_new_from_static_template(&kSinkTemplate, "sink");
  gst_pad_set_chain_function(self->Sink, Chain);
  gst_pad_set_event_function(self->Sink, SinkEvent);
  GST_PAD_SET_PROXY_ALLOCATION(self->Sink);
  gst_element_add_pad(GST_ELEMENT(self), self->Sink);
  self->Src = gst_pad_new_from_static_template(&kSrcTemplate, "src");
  // The source pad does not negotiate; its caps are the ones SinkEvent pushes.
  gst_pad_use_fixed_caps(self->Src);
  gst_element_add_pad(GST_ELEMENT(self), self->Src);
}

GType KlvCueDecType() {
  static GType type =
      g_type_register_static_simple(GST_TYPE_ELEMENT, "LectureKlvCueDec", sizeof(RKlvCueDecClass), ClassInit,
                                    sizeof(RKlvCueDec), InstanceInit, static_cast<GTypeFlags>(0));
  return type;
}

gboolean PluginInit(GstPlugin* plugin) {
  // Primary rank lets autoplugging choose this element for meta/x-klv streams.
  return gst_element_register(plugin, "lectureklvcuedec", GST_RANK_PRIMARY, KlvCueDecType());
}

}  // namespace

void RegisterKlvCueDecoder() {
  // The lookup makes repeated calls harmless, and the reference it returns is released at once.
  if (GstPluginFeature* known = gst_registry_lookup_feature(gst_registry_get(), "lectureklvcuedec")) {
    gst_object_unref(known);
    return;
  }
  gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "lectureklvcue",
                             "Script commands carried as KLV metadata", PluginInit, "1.0", "LGPL", "lecture",
                             "lecture", "https://localhost/");
}

}  // namespace lecture
