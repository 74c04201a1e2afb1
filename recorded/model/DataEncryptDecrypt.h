#pragma once
// The courseware container: a signed 32-bit little-endian payload length followed by a zlib
// stream whose first PayloadLength inflated bytes are the document. Despite the name there is no
// ciphering, only inflation. Bytes after the zlib stream and inflated bytes beyond the length are
// ignored.
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kalvora {

struct EContainerError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TDataEncryptDecrypt {
 public:
  // Deflate cannot expand data more than about 1032 to 1, so a length word beyond that many times
  // the bytes that follow it cannot be honest.
  static constexpr uint64_t kMaxRatio = 1032;
  // No courseware document comes near this; a length word above it is refused before inflating.
  static constexpr int32_t kMaxPayload = 256 * 1024 * 1024;
  // The largest container a reader takes: the largest document, stored, plus what deflate and the
  // length word add (zlib's compressBound, rounded up).
  static constexpr uint64_t kMaxContainer = uint64_t(kMaxPayload) + uint64_t(kMaxPayload) / 1024 + 64;

  // Appends exactly PayloadLength payload bytes of the container at source's position to dest.
  // EContainerError for a short container, a length of 0 or less or beyond what the input can
  // inflate to, a damaged zlib stream or one that ends before PayloadLength bytes. Memory grows
  // with what actually inflates or at most kWholeRatio times the container, never with the
  // length word alone.
  static void DecodeStream(std::istream& source, std::string& dest);
  static std::string DecodeToString(std::istream& source);
  static std::string DecodeToString(std::string_view container);

  // True when head (the first bytes of a file) can begin a container: a length word the reader
  // takes followed by a zlib header. An XML document never does.
  static bool LooksLikeContainer(std::string_view head);

  // The inverse: a container holding payload (which must not be empty).
  static std::string EncodeToString(std::string_view payload, int level = 9);

 private:
  // A container whose payload is at most this many times its size is inflated whole, its output
  // buffer filled at once; beyond it the stream is inflated as it arrives.
  static constexpr uint64_t kWholeRatio = 64;
  // zlib's streaming inflater: length bytes from source's position appended to dest.
  static void InflateStream(std::istream& source, int32_t length, std::string& dest);
};

}  // namespace kalvora
