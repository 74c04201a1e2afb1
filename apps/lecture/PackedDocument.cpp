#include "apps/lecture/PackedDocument.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "recorded/model/DataEncryptDecrypt.h"

namespace lecture {

namespace {

// The document's text, or empty when the path names no readable XML document.
std::string DocumentText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto first = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  if (first == std::string::npos || text[first] != '<') return {};
  return text;
}

}  // namespace

TPackedDocument::TPackedDocument(std::string& path, const std::filesystem::path& folder) {
  const std::string text = DocumentText(path);
  if (text.empty()) return;
  std::string container = kalvora::TDataEncryptDecrypt::EncodeToString(text);
  // A fresh name made by the system: a guessable one in a shared folder could be a planted link.
  const std::filesystem::path where = folder.empty() ? std::filesystem::temp_directory_path() : folder;
  std::string name = (where / ".lecture-XXXXXX.kcw").string();
  int fd = mkstemps(name.data(), 4);
  if (fd < 0) throw std::runtime_error("cannot make a container file for " + path + " in " + where.string());
  bool written = ::write(fd, container.data(), container.size()) == static_cast<ssize_t>(container.size());
  if (::close(fd) != 0 || !written) {
    ::unlink(name.c_str());
    throw std::runtime_error("cannot write " + name);
  }
  FPath = name;
  path = name;
}

TPackedDocument::~TPackedDocument() {
  std::error_code ec;
  if (!FPath.empty()) std::filesystem::remove(FPath, ec);
}

}  // namespace lecture
