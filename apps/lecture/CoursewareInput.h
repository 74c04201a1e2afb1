#pragma once
// What the courseware tools (pack, unpack, inspect, timeline) take, in one place so that they agree:
// a container, or the XML document of one in any encoding it declares; read as bounded regular
// files and checked the way the player checks them.
#include <filesystem>
#include <string>

#include "recorded/model/KelCourseWare.h"

namespace lecture {

// An http:// or https:// address, which a player fetches, rather than a file it opens.
bool IsHttpAddress(const std::string& s);

// The document bytes as the UTF-8 text a container holds (decoded from the encoding they declare,
// the declaration then naming UTF-8). Throws with the player's own message when the player would
// refuse the document.
std::string ContainerDocument(const std::string& bytes);

// Loads the file at path into courseware as the player loads a container; an XML document is taken
// as the document a container of it would hold.
void LoadCoursewareFile(kalvora::TKelCourseWare& courseware, const std::string& path);

// A courseware's length counts the video its last resource shows, as the player counts it: the
// media's own length, asked of GStreamer (at most a few seconds).
void CountMediaLengths();

// The folder, with its separator, that the player resolves the page and media names of the local
// courseware at path in.
std::string CoursewareFolder(const std::string& path);

// A player opens its courseware file itself: for an XML document, path is pointed at a temporary
// container of it, removed again at the end. A container, or a file that cannot be read (the
// player reports it), is left as it is. The container goes into folder (a player resolves the
// document's page and media names beside its container), or the system's temporary folder.
// Containers beside the document that a killed run left behind are removed first.
class TPackedDocument {
 public:
  explicit TPackedDocument(std::string& path, const std::filesystem::path& folder = {});
  ~TPackedDocument();
  TPackedDocument(const TPackedDocument&) = delete;
  TPackedDocument& operator=(const TPackedDocument&) = delete;

 private:
  std::filesystem::path FPath;
  // Held locked while the container is in use: one that nobody holds was left by a run that was
  // killed, and the next run beside it removes it.
  int FLock = -1;
};

}  // namespace lecture
