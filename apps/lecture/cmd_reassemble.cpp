// lecture reassemble FILE: the black-box view of the datagram intake. FILE holds datagrams, each
// as a 4-byte little-endian length and the datagram's bytes; they go through the intake one
// after another and every delivered frame is printed.
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <vector>

#include "apps/lecture/Command.h"
#include "apps/lecture/FrameLine.h"
#include "common/platform/AtomicFile.h"
#include "live/intake/Unpack.h"

namespace lecture {
namespace {

constexpr std::uint64_t kMaxCaptureBytes = std::uint64_t{64} << 30;

int Reassemble(const std::vector<std::string>& args) {
  if (args.size() != 1) throw EUsage("expected one FILE");
  // Read as it goes, so any length of capture is fine; but only a regular file, since a device
  // such as /dev/zero would feed empty datagrams without end.
  TInputFile file(args[0], kMaxCaptureBytes);
  std::istream& in = file.Stream();

  tovik::TUnpack unpack;
  uint64_t frames = 0;
  unpack.SetFrameHandler(
      [&](const uint8_t* data, int32_t size) { PrintFrameLine(stdout, ++frames, data, size); });

  std::string error;
  std::vector<uint8_t> datagram;
  uint64_t records = 0;
  for (uint64_t offset = 0;; ++records) {
    uint8_t prefix[4];
    in.read(reinterpret_cast<char*>(prefix), 4);
    if (in.bad()) {
      error = "read failed at offset " + std::to_string(offset);
      break;
    }
    if (in.gcount() == 0) break;
    if (in.gcount() < 4) {
      error = "truncated length at offset " + std::to_string(offset);
      break;
    }
    uint32_t length = prefix[0] | prefix[1] << 8 | prefix[2] << 16 | uint32_t{prefix[3]} << 24;
    if (length > tovik::TUnpack::MaxDatagramSize) {
      error = "datagram " + std::to_string(records + 1) + " at offset " + std::to_string(offset) +
              " claims " + std::to_string(length) + " bytes, more than 65536";
      break;
    }
    datagram.resize(length);
    in.read(reinterpret_cast<char*>(datagram.data()), length);
    if (static_cast<uint32_t>(in.gcount()) != length) {
      error = "datagram " + std::to_string(records + 1) + " at offset " + std::to_string(offset) +
              " is cut short";
      break;
    }
    unpack.Receive(datagram.data(), datagram.size());
    offset += 4 + length;
  }
  unpack.WaitIdle();
  auto stats = unpack.Stats();
  std::fprintf(stderr, "%llu datagrams, %llu rejected, %llu frames delivered\n",
               static_cast<unsigned long long>(records), static_cast<unsigned long long>(stats.Rejected),
               static_cast<unsigned long long>(stats.FramesDelivered));
  if (!error.empty()) throw std::runtime_error(args[0] + ": " + error);
  return 0;
}

TRegisterCommand reg({"reassemble", "FILE",
                      "feed stored datagrams (4-byte little-endian length + bytes each) through the intake",
                      Reassemble});

}  // namespace
}  // namespace lecture
