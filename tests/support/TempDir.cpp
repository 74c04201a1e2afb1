/*
 * Makes a uniquely named folder under the system temporary folder; mkdtemp replaces the XXXXXX in
 * place. The destructor removes the folder and its contents, ignoring errors.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace lecture::test {

TTempDir::TTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lecture-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  FPath = pattern;
}

TTempDir::~TTempDir() {
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

std::filesystem::path TTempDir::Write(const std::string& name, const std::string& content) const {
  auto path = FPath / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
  // The flush check turns a file that could not be opened or written into an exception.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
  return path;
}

}  // namespace lecture::test
