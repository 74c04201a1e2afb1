// Script commands carried as KLV packets in MPEG-TS, the form a broadcast's video carries the
// lecture's time in: the packets' reading, and the media engine delivering them at their cues.
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include "common/components/gst/GstMediaEngine.h"
#include "common/components/gst/GstSetup.h"
#include "common/components/gst/KlvCue.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TempDir.h"

namespace lecture {
namespace {

// Appends each part's bytes in order so several packets read as one stream; an empty list gives an
// empty buffer.
std::vector<std::uint8_t> Join(const std::vector<std::vector<std::uint8_t>>& parts) {
  std::vector<std::uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(KlvCue, ReadsOurPacketsAndStopsAtDamage) {
  const std::string longLine(300, 'x');
  std::vector<std::uint8_t> other = KlvCuePacket("TIME 1");
  // Byte 16 holds the length, so byte 15 is the key's last byte; the flipped packet stays well
  // formed, and the commands after it must still be read.
  other[15] ^= 0xFF;  // another key: skipped
  // The 300-character payload needs more than a one-byte length, and the newline in "a\nb" comes
  // back as a space.
  const auto stream = Join({KlvCuePacket("TIME 1000"), other, KlvCuePacket(longLine), KlvCuePacket("a\nb")});
  EXPECT_EQ(ParseKlvCues(stream.data(), stream.size()),
            (std::vector<std::string>{"TIME 1000", longLine, "a b"}));

  struct RCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
  };
  auto cut = KlvCuePacket("TIME 2000");
  // One byte short of the length the packet declares.
  cut.pop_back();
  auto huge = KlvCuePacket("TIME 3000");
  // The eight bytes taken as the length are the payload's own characters, which gives a size far
  // past the buffer's end.
  huge[16] = 0x88;  // eight length bytes
  auto endless = KlvCuePacket("TIME 4000");
  // Cut to the 16 key bytes plus the length byte, so the buffer ends where the length bytes should
  // begin.
  endless.resize(17);
  endless[16] = 0x84;  // four length bytes that are not there
  for (const RCase& c :
       std::vector<RCase>{{"cut short", cut}, {"huge length", huge}, {"missing length", endless}}) {
    // Each damaged packet follows a good one: the command read before the damage must come back,
    // and nothing after it.
    const auto bytes = Join({KlvCuePacket("TIME 1"), c.Bytes});
    EXPECT_EQ(ParseKlvCues(bytes.data(), bytes.size()), std::vector<std::string>{"TIME 1"}) << c.Name;
  }
}

// A short MPEG-TS file: a test picture, and the commands "TIME 1000" at 1 s and "TIME 2000" at 2 s.
void MakeStream(const std::string& path) {
  // 75 frames at 25 per second give three seconds of video, which covers both cues.
  EnsureGstreamer();
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(
      ("videotestsrc num-buffers=75 ! video/x-raw,format=I420,width=160,height=120,framerate=25/1 ! "
       "x264enc ! h264parse ! mux. appsrc name=cues format=time caps=meta/x-klv,parsed=true ! mux. "
       "mpegtsmux name=mux ! filesink location=" +
       path)
          .c_str(),
      &error);
  ASSERT_EQ(error, nullptr) << error->message;
  GstElement* cues = gst_bin_get_by_name(GST_BIN(pipeline), "cues");
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  for (int second : {1, 2}) {
    const auto packet = KlvCuePacket("TIME " + std::to_string(second * 1000));
    GstBuffer* buffer = gst_buffer_new_memdup(packet.data(), packet.size());
    // The PTS is the cue time, e.g. second 2 gives 2 × GST_SECOND; each command lasts a quarter of
    // a second.
    GST_BUFFER_PTS(buffer) = second * GST_SECOND;
    GST_BUFFER_DURATION(buffer) = GST_SECOND / 4;
    gst_app_src_push_buffer(GST_APP_SRC(cues), buffer);
  }
  // The muxer ends only after all its inputs end, so the EOS awaited below also needs the cue
  // source to end.
  gst_app_src_end_of_stream(GST_APP_SRC(cues));
  GstBus* bus = gst_element_get_bus(pipeline);
  // Null if neither EOS nor an error arrives within 60 s.
  GstMessage* done = gst_bus_timed_pop_filtered(
      bus, 60 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(GST_MESSAGE_TYPE(done), GST_MESSAGE_EOS);
  gst_message_unref(done);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(cues);
  gst_object_unref(pipeline);
}

TEST(KlvCue, TheMediaEngineDeliversTheCommandsAtTheirTimes) {
  test::TTempDir temp;
  const std::string path = (temp.Path() / "timed.ts").string();
  MakeStream(path);
  TGstMediaEngine engine;
  struct RSeen {
    std::string Type, Param;
    double Position;
  };
  std::vector<RSeen> seen;
  // The engine position is read at delivery so it can be compared with the cue times.
  engine.Callbacks().ScriptCommand = [&](const std::string& type, const std::string& param) {
    seen.push_back({type, param, engine.Position()});
  };
  engine.Open(path);
  engine.Play();
  // An engine error ends the wait early, so the failure shows that error rather than a timeout.
  ASSERT_TRUE(WaitFor([&] { return seen.size() >= 2 || !engine.LastError().empty(); })) << seen.size();
  ASSERT_EQ(seen.size(), 2u) << engine.LastError();
  EXPECT_EQ(seen[0].Type, "TIME");
  EXPECT_EQ(seen[0].Param, "1000");
  EXPECT_EQ(seen[1].Param, "2000");
  // Never before its cue (a loaded machine may deliver late, never early).
  EXPECT_GE(seen[0].Position, 1.0 - 0.1);
  EXPECT_GE(seen[1].Position, 2.0 - 0.1);
}

}  // namespace
}  // namespace lecture
