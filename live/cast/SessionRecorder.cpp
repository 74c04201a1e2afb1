/*
 * Records a session's pictures as a numbered series on disk, each kept both as a plain JPEG and as
 * a compressed copy, plus two index files listing every picture so far. TSessionRecorder keeps the
 * entries in memory and rewrites both indexes after each new picture. TRecordingFrameSink hands
 * each frame to the live sink first and then to the recorder, so a failed recording ends only the
 * recording, never the live cast.
 */
#include "live/cast/SessionRecorder.h"

#include <zlib.h>

#include <cstdio>
#include <pugixml.hpp>
#include <sstream>

#include "common/platform/AtomicFile.h"

namespace tovik {

namespace fs = std::filesystem;

// Only the pictures folder is made here; both index files go directly into dir.
TSessionRecorder::TSessionRecorder(fs::path dir) : FDir(std::move(dir)) {
  std::error_code ec;
  fs::create_directories(FDir / "pictures", ec);
  if (ec) throw lecture::EFileError("cannot make " + (FDir / "pictures").string() + ": " + ec.message());
}

std::string TSessionRecorder::Deflated(std::string_view bytes) {
  // compressBound is the most compress2 can produce; compress2 then lowers size to the actual
  // length, and the string is cut to match.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(4 + size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data() + 4), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                static_cast<uLong>(bytes.size()), Z_BEST_SPEED) != Z_OK)
    throw lecture::EFileError("cannot compress " + std::to_string(bytes.size()) + " bytes");
  out.resize(4 + size);
  const auto n = static_cast<std::uint32_t>(bytes.size());
  // The output begins with the uncompressed length, low byte first: for 300 input bytes those four
  // bytes are 2C 01 00 00.
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(n >> (8 * i));
  return out;
}

std::string TSessionRecorder::IndexDocument(const std::vector<REntry>& entries) {
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  auto root = doc.append_child("index");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // A viewer reads the attributes by position: caption, (not read), time, location, (not read), type.
    auto entry = root.append_child("entry");
    entry.append_attribute("caption") = entries[i].Caption.c_str();
    // The zero-based position of the entry in the list.
    entry.append_attribute("number") = static_cast<unsigned>(i);
    entry.append_attribute("time") = entries[i].Time;
    entry.append_attribute("location") = entries[i].Location.c_str();
    entry.append_attribute("overlay") = "";
    entry.append_attribute("type") = "SCR";
  }
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

bool TSessionRecorder::AddPicture(std::uint32_t time, const std::vector<std::uint8_t>& jpeg,
                                  const std::string& caption) {
  // A picture identical to the previous one is not recorded; false tells the caller that nothing
  // was written.
  if (!FEntries.empty() && jpeg == FLast) return false;
  char name[32];
  // Names run pictures/0001, pictures/0002, and so on: one more than the number of entries so far.
  std::snprintf(name, sizeof name, "pictures/%04zu", FEntries.size() + 1);
  const std::string_view bytes(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
  lecture::WriteFileAtomically((FDir / (std::string(name) + ".jpg")).string(), bytes);
  // A compressed picture begins with 8 bytes that a viewer skips.
  lecture::WriteFileAtomically((FDir / (std::string(name) + ".ghj")).string(),
                               Deflated(std::string(8, '\0') + std::string(bytes)));
  // The entries are built in a copy and stored only after both indexes are written, so a throw
  // leaves FEntries and FLast unchanged.
  std::vector<REntry> entries = FEntries;
  entries.push_back({caption.empty() ? "Picture " + std::to_string(entries.size() + 1) : caption, time,
                     std::string(name) + ".jpg"});
  const std::string xml = IndexDocument(entries);
  // The GHX form names the compressed copies.
  std::vector<REntry> compressed = entries;
  // Every location ends in ".jpg", so the last four characters are swapped for ".ghj".
  for (REntry& e : compressed) e.Location.replace(e.Location.size() - 4, 4, ".ghj");
  const std::string ghx = Deflated(IndexDocument(compressed));
  lecture::WriteFileAtomically((FDir / XmlIndexName).string(), xml);
  lecture::WriteFileAtomically((FDir / GhxIndexName).string(), ghx);
  FEntries = std::move(entries);
  FLast = jpeg;
  return true;
}

std::uint64_t TRecordingFrameSink::SendFrame(std::uint32_t stamp, const std::vector<std::uint8_t>& jpeg) {
  const std::uint64_t sent = FLive.SendFrame(stamp, jpeg);
  // After the first failure the recorder is not called again; the live sink's byte count is
  // returned either way.
  if (!FFailed) {
    try {
      // Pictures before the recording's start are shown from its start.
      const std::uint32_t since = stamp - FOrigin();
      FRecorder.AddPicture(since > 0x7FFFFFFFu ? 0 : since, jpeg, FCaption ? FCaption() : std::string());
    } catch (const std::exception& e) {
      FFailed = true;
      if (FOnFailed) FOnFailed(std::string("recording stopped: ") + e.what());
    }
  }
  return sent;
}

}  // namespace tovik
