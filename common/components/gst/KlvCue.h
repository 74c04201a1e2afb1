#pragma once
// Script commands inside an MPEG-TS stream. GStreamer's MPEG-TS muxer and demuxer carry no text
// track, but they do carry KLV metadata (a private stream of key-length-value packets, each with its
// time stamp), and it survives the multicast stream, HLS segments and a recorded file alike. The
// teacher's side puts each command ("TYPE PARAM") into one KLV packet under our own key; the
// viewer's side registers a small decoder that turns those packets back into a text track, which
// the media engine then delivers as script commands at their time like any subtitle cue.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lecture {

// The longest command a packet carries; longer ones are cut.
inline constexpr std::size_t kMaxKlvCue = 1024;

// One KLV packet holding one command line (line breaks become blanks).
std::vector<std::uint8_t> KlvCuePacket(const std::string& command);

// The command lines of the packets under our key in data, in order; packets under other keys are
// skipped, and a damaged packet ends the reading (what came before it is kept).
std::vector<std::string> ParseKlvCues(const std::uint8_t* data, std::size_t size);

// Makes the decoder known to GStreamer, so that playing any stream with such a track delivers its
// commands as text. Called once, with GStreamer initialised.
void RegisterKlvCueDecoder();

}  // namespace lecture
