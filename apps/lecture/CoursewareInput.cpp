#include "apps/lecture/CoursewareInput.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "common/components/MediaDuration.h"
#include "common/components/XmlDocument.h"
#include "common/components/gst/GstMediaDuration.h"
#include "common/platform/AtomicFile.h"
#include "recorded/model/DataCache.h"
#include "recorded/model/DataEncryptDecrypt.h"
#include "recorded/model/KelUtils.h"

namespace lecture {
namespace {

using kalvora::TDataEncryptDecrypt;

// Makes the XML declaration at the start of text, when it names an encoding, name UTF-8. A plain
// scan: the declaration is the author's input and may be of any length.
void DeclareUtf8(std::string& text) {
  if (text.rfind("<?xml", 0) != 0) return;
  const size_t end = std::min(text.find('>'), text.size());
  auto skipBlanks = [&](size_t p) {
    while (p < text.size() && std::strchr(" \t\r\n\f\v", text[p]) && text[p] != '\0') ++p;
    return p;
  };
  for (size_t at = text.find("encoding", 5); at < end; at = text.find("encoding", at + 1)) {
    size_t p = skipBlanks(at + 8);
    if (p >= text.size() || text[p] != '=') continue;
    p = skipBlanks(p + 1);
    if (p >= text.size() || (text[p] != '"' && text[p] != '\'')) continue;
    size_t close = text.find_first_of("\"'", p + 1);
    if (close == std::string::npos || text[close] != text[p]) continue;
    text.replace(p + 1, close - p - 1, "UTF-8");
    return;
  }
}

// True when head begins like an XML document: a byte-order mark, or "<" after blanks, in 8-bit or
// wider code units.
bool LooksLikeXmlDocument(std::string_view head) {
  auto u = [&](size_t i) { return i < head.size() ? static_cast<unsigned char>(head[i]) : 0x100u; };
  if ((u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF) || (u(0) == 0xFF && u(1) == 0xFE) ||
      (u(0) == 0xFE && u(1) == 0xFF) || (u(0) == 0 && u(1) == 0 && u(2) == 0xFE && u(3) == 0xFF))
    return true;
  if ((u(0) == '<' && u(1) == 0) || (u(0) == 0 && u(1) == '<') || (u(0) == 0 && u(3) == '<')) return true;
  size_t first = head.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && head[first] == '<';
}

// The first bytes of the file, and the stream put back at its start.
std::string Head(std::istream& in) {
  char head[512];
  in.read(head, sizeof head);
  std::string bytes(head, static_cast<size_t>(in.gcount()));
  in.clear();
  in.seekg(0);
  return bytes;
}

// Removes the hidden containers in folder that no running program holds locked.
void RemoveAbandonedContainers(const std::filesystem::path& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Exactly the names made below: ".lecture-" six characters ".kcw".
    if (name.size() != 19 || name.rfind(".lecture-", 0) != 0 || name.compare(15, 4, ".kcw") != 0) continue;
    // Not following links: a planted link must not make us remove what it names.
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(it->path().c_str());
    ::close(fd);
  }
}

// Where in the document a load failed, for the author to mend: the first stream without its name,
// or resource without its time, type or address or whose time is no clock text, as
// "stream "lecture", resource 3 at line 14 (url "b.html")". Empty when none is found there.
std::string FailingPlace(const std::string& text) {
  pugi::xml_document doc;
  if (!doc.load_buffer(text.data(), text.size())) return {};
  const auto line = [&](pugi::xml_node n) {
    const auto at = std::min(static_cast<size_t>(std::max<ptrdiff_t>(n.offset_debug(), 0)), text.size());
    return " at line " + std::to_string(1 + std::count(text.begin(), text.begin() + at, '\n'));
  };
  int streams = 0;
  for (pugi::xml_node stream : doc.document_element().child("content").children("stream")) {
    ++streams;
    const pugi::xml_attribute name = stream.attribute("name");
    if (!name) return "stream " + std::to_string(streams) + line(stream);
    int resources = 0;
    for (pugi::xml_node resource : stream.child("resources").children("resource")) {
      ++resources;
      const pugi::xml_attribute type = resource.attribute("type");
      if (type && !*type.value()) continue;  // skipped by the player
      bool wrong = !type || !resource.attribute("url") || !resource.attribute("time");
      try {
        if (!wrong) kalvora::ParseClock(resource.attribute("time").value());
      } catch (const std::exception&) {
        wrong = true;
      }
      if (wrong)
        return std::string("stream \"") + name.value() + "\", resource " + std::to_string(resources) +
               line(resource) + " (url \"" + resource.attribute("url").value() + "\")";
    }
  }
  return {};
}

}  // namespace

std::string ContainerDocument(const std::string& bytes) {
  std::string text = DecodeXmlBytes(bytes);
  DeclareUtf8(text);
  // The player's own load, so that what it would refuse is refused here with its message.
  kalvora::TKelCourseWare check;
  try {
    check.LoadFromXmlText(text, false);
  } catch (const std::exception& e) {
    const std::string place = FailingPlace(text);
    if (place.empty()) throw;
    throw std::runtime_error(std::string(e.what()) + " in " + place);
  }
  return text;
}

void CountMediaLengths() {
  SetMediaDurationProbe(&GstProbeMediaDuration);
}

std::string CoursewareFolder(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return kalvora::LocalFolderOf(ec ? path : absolute.string());
}

void LoadCoursewareFile(kalvora::TKelCourseWare& courseware, const std::string& path) {
  TInputFile file(path, TDataEncryptDecrypt::kMaxContainer);
  std::istream& in = file.Stream();
  if (TDataEncryptDecrypt::LooksLikeContainer(Head(in)) || !LooksLikeXmlDocument(Head(in))) {
    // Anything that is no document gets the container reader's verdict.
    courseware.LoadFromStream(in, false);
  } else {
    courseware.LoadFromXmlText(ContainerDocument(file.ReadAll()), false);
  }
}

TPackedDocument::TPackedDocument(std::string& path, const std::filesystem::path& folder) {
  std::string text;
  try {
    TInputFile file(path, TDataEncryptDecrypt::kMaxContainer);
    std::string head = Head(file.Stream());
    if (TDataEncryptDecrypt::LooksLikeContainer(head) || !LooksLikeXmlDocument(head)) return;
    text = file.ReadAll();
  } catch (const EFileError&) {
    return;  // the player reports the file it cannot read, in its own words
  }
  std::string container = TDataEncryptDecrypt::EncodeToString(ContainerDocument(text));
  // A fresh name made by the system: a guessable one in a shared folder could be a planted link.
  const std::filesystem::path where = folder.empty() ? std::filesystem::temp_directory_path() : folder;
  if (!folder.empty()) RemoveAbandonedContainers(folder);
  // Hidden where it lies beside the document.
  std::string name =
      (where / (folder.empty() ? "lecture-courseware-XXXXXX.kcw" : ".lecture-XXXXXX.kcw")).string();
  int fd = mkstemps(name.data(), 4);
  if (fd < 0) throw std::runtime_error("cannot make a container file for " + path + " in " + where.string());
  // Locked before anything is written, so that another run never takes it for an abandoned one.
  const bool locked = ::flock(fd, LOCK_EX) == 0;
  bool written = ::write(fd, container.data(), container.size()) == static_cast<ssize_t>(container.size());
  if (!locked || !written) {
    ::close(fd);
    ::unlink(name.c_str());
    throw std::runtime_error("cannot write " + name);
  }
  FLock = fd;
  FPath = name;
  path = name;
}

TPackedDocument::~TPackedDocument() {
  std::error_code ec;
  if (!FPath.empty()) std::filesystem::remove(FPath, ec);
  if (FLock >= 0) ::close(FLock);
}

bool IsHttpAddress(const std::string& s) {
  return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0;
}

}  // namespace lecture
