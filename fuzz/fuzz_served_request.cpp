// What a client of lecture serve controls: the request target and its headers. The first line of
// the input is a header value (read as Range, If-None-Match, If-Modified-Since and If-Range), the
// rest the target, also taken as a decoded path. Whatever they hold, a served entry lies inside the
// folder, a partial answer's range lies inside the file, a decoded path holds no control character
// and what goes into the log holds neither a control byte nor a blank.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/platform/HttpCaching.h"
#include "common/platform/RequestTarget.h"
#include "common/platform/StaticHttpServer.h"

namespace {

namespace fs = std::filesystem;

// A folder with a file, a sub-folder, a link inside and links out, beside a secret.
struct RServedFolder {
  RServedFolder() {
    char name[] = "/tmp/fuzz_served_XXXXXX";
    Base = ::mkdtemp(name);
    fs::create_directories(Base / "root/sub");
    std::ofstream(Base / "secret") << "secret";
    std::ofstream(Base / "root/a.txt") << "0123456789";
    std::ofstream(Base / "root/sub/b.txt") << "b";
    fs::create_symlink("a.txt", Base / "root/in");
    fs::create_symlink("../secret", Base / "root/out");
    fs::create_symlink("/", Base / "root/top");
    Root = fs::canonical(Base / "root").string();
    Fd = ::open(Root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  ~RServedFolder() {
    ::close(Fd);
    std::error_code ec;
    fs::remove_all(Base, ec);
  }
  fs::path Base;
  std::string Root;
  int Fd;
};

std::string RealPath(int fd) {
  std::error_code ec;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static RServedFolder folder;
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t line = input.find('\n');
  std::string range = line == std::string::npos ? input : input.substr(0, line);
  std::string path = line == std::string::npos ? "/" : input.substr(line + 1);

  for (std::uint64_t fileSize : {0ull, 1ull, 10ull, 1ull << 40}) {
    lecture::RByteRange r;
    if (lecture::ParseRange(range.c_str(), fileSize, r) == lecture::TRangeAnswer::Partial &&
        !(r.First <= r.Last && r.Last < fileSize))
      __builtin_trap();
  }
  const lecture::RFileStamp stamp{10, 1, 784111777, 0};
  std::int64_t date = 0;
  lecture::ParseHttpDate(range, date);
  lecture::NotModified(range.c_str(), nullptr, stamp);
  lecture::NotModified(nullptr, range.c_str(), stamp);
  lecture::RangeStillApplies(range.c_str(), stamp);

  std::string decoded;
  const bool served = lecture::DecodeRequestTarget(path, decoded);
  for (unsigned char c : decoded)
    if (c < 0x20 || c == 0x7f) __builtin_trap();
  for (unsigned char c : lecture::EscapeForLog(input))
    if (c <= 0x20 || c == 0x7f) __builtin_trap();

  for (const std::string* p : {&path, served ? &decoded : nullptr}) {
    if (!p) continue;
    for (auto how : {lecture::TBeneathCheck::Kernel, lecture::TBeneathCheck::AfterOpen}) {
      lecture::TServedEntry entry = lecture::OpenServed(folder.Fd, *p, how);
      if (entry.Fd() < 0) continue;
      std::string real = RealPath(entry.Fd());
      if (real != folder.Root && real.compare(0, folder.Root.size() + 1, folder.Root + "/") != 0)
        __builtin_trap();
    }
  }
  return 0;
}
