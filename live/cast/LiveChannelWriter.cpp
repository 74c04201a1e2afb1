#include "live/cast/LiveChannelWriter.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "common/platform/AtomicFile.h"
#include "live/screen/LiveTimeline.h"

namespace tovik {

namespace fs = std::filesystem;

namespace {

// The number in "incN.dat" or "N.jpg", or -1 for any other name.
std::int32_t NumberOf(const std::string& name) {
  std::string_view digits;
  if (name.size() > 7 && name.compare(0, 3, "inc") == 0 && name.compare(name.size() - 4, 4, ".dat") == 0)
    digits = std::string_view(name).substr(3, name.size() - 7);
  else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0)
    digits = std::string_view(name).substr(0, name.size() - 4);
  else
    return -1;
  std::int32_t n = -1;
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return ec == std::errc() && end == digits.data() + digits.size() ? n : -1;
}

void CheckValue(const std::string& value, const char* what) {
  if (value.find_first_of("#\r\n") != std::string::npos)
    throw std::invalid_argument(std::string("the ") + what +
                                " of a live resource cannot hold '#' or a line break");
}

}  // namespace

TLiveChannelWriter::TLiveChannelWriter(fs::path dir, std::size_t keep) : FDir(std::move(dir)), FKeep(keep) {
  if (keep == 0) throw std::invalid_argument("a live channel keeps at least one resource");
  const fs::path screen = FDir / "resource" / "screen";
  std::error_code ec;
  // The pictures go into these folders themselves, never through a link named like them.
  for (const fs::path& folder : {FDir / "resource", screen})
    if (fs::is_symlink(fs::symlink_status(folder, ec)))
      throw lecture::EFileError("will not write into " + folder.string() + ": it is a link, not a folder");
  fs::create_directories(screen, ec);
  if (ec) throw lecture::EFileError("cannot make " + screen.string() + ": " + ec.message());
  std::set<std::int32_t> found;
  for (fs::directory_iterator it(screen, ec), end; !ec && it != end; it.increment(ec)) {
    std::int32_t n = NumberOf(it->path().filename().string());
    if (n >= 0) found.insert(n);
  }
  if (ec) throw lecture::EFileError("cannot read " + screen.string() + ": " + ec.message());
  FKept.assign(found.begin(), found.end());
  if (!found.empty()) {
    if (*found.rbegin() == std::numeric_limits<std::int32_t>::max())
      throw lecture::EFileError(screen.string() + " holds the last increment number there can be");
    FNext = *found.rbegin() + 1;
  }
  // A fresh channel has an index from the start: a viewer that comes before the first picture
  // begins at increment 0 and waits for it.
  if (!fs::exists(IndexPath(), ec)) WriteIndex();
}

std::string TLiveChannelWriter::PictureName(std::int32_t n) {
  return "resource/screen/" + std::to_string(n) + ".jpg";
}

std::int32_t TLiveChannelWriter::AddPicture(std::uint32_t time, const std::uint8_t* jpeg, std::size_t size) {
  // The picture is whole on disk before any increment names it.
  Write(FDir / PictureName(FNext), std::string_view(reinterpret_cast<const char*>(jpeg), size));
  RLiveEntry entry;
  entry.Time = time;
  entry.Location = PictureName(FNext);
  return Add(entry);
}

std::int32_t TLiveChannelWriter::AddEntry(const RLiveEntry& entry) {
  CheckValue(entry.Location, "location");
  CheckValue(entry.Curl, "curl");
  CheckValue(entry.Type, "type");
  return Add(entry);
}

std::int32_t TLiveChannelWriter::Add(const RLiveEntry& entry) {
  if (FNext == std::numeric_limits<std::int32_t>::max())
    throw lecture::EFileError("the live channel has used every increment number");
  const std::int32_t n = FNext;
  // "url=" must come before "curl=": a reader finds the first "url=" in the text.
  std::string text = "time=" + std::to_string(entry.Time) + "#\r\nurl=" + entry.Location +
                     "#\r\ncurl=" + entry.Curl + "#\r\ntype=" + entry.Type + "#\r\n";
  Write(FDir / IncrementFileName(n), text);
  ++FNext;
  FKept.push_back(n);
  FIndexed.push_back({n, entry});
  while (FIndexed.size() > std::min(FKeep, MaxIndexEntries)) FIndexed.pop_front();
  WriteIndex();
  // Old files go only once the index no longer lists them.
  while (FKept.size() > FKeep) RemoveOldest();
  return n;
}

void TLiveChannelWriter::Write(const fs::path& path, std::string_view data) {
  // Our own names: whatever a link named so points at is left alone.
  lecture::ReplaceFileAtomically(path.string(), data);
  FBytes += data.size();
}

void TLiveChannelWriter::WriteIndex() {
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = doc.append_child("screen");
  // A viewer whose newest entry is not a picture starts its increments at fileid; for a picture it
  // reads the number from the picture's name. Both name the newest increment, which it reads again.
  root.append_attribute("fileid") = FIndexed.empty() ? FNext : FIndexed.back().Number;
  for (const RIndexed& i : FIndexed) {
    // The viewer takes the attributes by position: time, location, curl, type.
    pugi::xml_node item = root.append_child("item");
    item.append_attribute("time") = i.Entry.Time;
    item.append_attribute("url") = i.Entry.Location.c_str();
    item.append_attribute("curl") = i.Entry.Curl.c_str();
    item.append_attribute("type") = i.Entry.Type.c_str();
  }
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  Write(IndexPath(), out.str());
}

void TLiveChannelWriter::RemoveOldest() {
  const std::int32_t n = FKept.front();
  FKept.pop_front();
  std::error_code ec;
  // The increment first: a viewer never finds an increment whose picture is gone.
  fs::remove(FDir / IncrementFileName(n), ec);
  fs::remove(FDir / PictureName(n), ec);
}

}  // namespace tovik
