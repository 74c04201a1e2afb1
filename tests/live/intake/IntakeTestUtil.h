#pragma once
// Datagrams and a frame collector for the intake tests.
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "live/intake/Unpack.h"

namespace tovik::test {

// Header written by hand, blank-padded, so that the parser is not checked against the library's
// own writer.
inline std::vector<uint8_t> Datagram(int64_t count, int64_t index, int64_t id,
                                     const std::string& payload = "") {
  char header[40];
  std::snprintf(header, sizeof header, "%10lld|%10lld|%10lld", static_cast<long long>(count),
                static_cast<long long>(index), static_cast<long long>(id));
  std::vector<uint8_t> d(header, header + 32);
  d.insert(d.end(), payload.begin(), payload.end());
  return d;
}

inline std::vector<uint8_t> RawDatagram(const std::string& text) {
  return {text.begin(), text.end()};
}

inline int32_t Send(TUnpack& unpack, const std::vector<uint8_t>& d) {
  return unpack.Receive(d.data(), d.size());
}

// Collects delivered frames; read it only after WaitIdle.
struct TCollector {
  std::mutex Lock;
  std::vector<std::string> Frames;

  void Attach(TUnpack& unpack) {
    unpack.SetFrameHandler([this](const uint8_t* data, int32_t size) {
      std::lock_guard lock(Lock);
      Frames.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    });
  }
};

}  // namespace tovik::test
