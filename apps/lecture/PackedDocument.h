#pragma once
// A courseware given as its XML document rather than a container: an author checks a document
// before packing it. The document is packed into a container file of its own for as long as the
// object lives, then the file is removed again. A path that is not an XML document (a container, a
// file that does not open) is left as it is, for the player to report.
#include <filesystem>
#include <string>

namespace lecture {

class TPackedDocument {
 public:
  // Replaces path by the container's when it names an XML document. The container goes into folder
  // (resource names of the document are resolved beside the container), or into the system's
  // temporary folder when folder is empty. Throws std::runtime_error when it cannot be written.
  explicit TPackedDocument(std::string& path, const std::filesystem::path& folder = {});
  ~TPackedDocument();
  TPackedDocument(const TPackedDocument&) = delete;
  TPackedDocument& operator=(const TPackedDocument&) = delete;

 private:
  std::filesystem::path FPath;
};

}  // namespace lecture
