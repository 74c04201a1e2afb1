#include "recorded/model/DataEncryptDecrypt.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <sstream>

namespace kalvora {

namespace {

constexpr size_t kBlock = 65536;

// Bytes left in source from its position, or -1 when the stream cannot tell.
int64_t Remaining(std::istream& source) {
  std::streampos here = source.tellg();
  if (here == std::streampos(-1)) return -1;
  source.seekg(0, std::ios::end);
  std::streampos end = source.tellg();
  source.seekg(here);
  if (end == std::streampos(-1) || !source) {
    source.clear();
    source.seekg(here);
    return -1;
  }
  return static_cast<int64_t>(end - here);
}

struct TInflater {
  z_stream Z{};
  TInflater() {
    if (inflateInit(&Z) != Z_OK) throw EContainerError("cannot start the zlib inflater");
  }
  ~TInflater() { inflateEnd(&Z); }
};

}  // namespace

void TDataEncryptDecrypt::DecodeStream(std::istream& source, std::string& dest) {
  unsigned char word[4];
  source.read(reinterpret_cast<char*>(word), 4);
  if (source.gcount() != 4)
    throw EContainerError("courseware container is shorter than its 4-byte length word");
  int32_t length = static_cast<int32_t>(uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 |
                                        uint32_t(word[3]) << 24);
  if (length <= 0) {
    throw EContainerError("not a courseware container: its length word says " + std::to_string(length) +
                          " bytes");
  }
  if (length > kMaxPayload) {
    throw EContainerError("not a courseware container: its length word says " + std::to_string(length) +
                          " bytes, beyond the limit of " + std::to_string(kMaxPayload));
  }
  int64_t remaining = Remaining(source);
  if (remaining >= 0 && static_cast<uint64_t>(length) > kMaxRatio * static_cast<uint64_t>(remaining)) {
    throw EContainerError("not a courseware container: its length word says " + std::to_string(length) +
                          " bytes, more than the " + std::to_string(remaining) + " bytes after it can hold");
  }
  size_t wanted = static_cast<size_t>(length);
  if (remaining >= 0 && wanted <= kWholeRatio * static_cast<uint64_t>(remaining) &&
      static_cast<uint64_t>(remaining) <= wanted + wanted / 8 + kBlock) {
    // The whole stream in one call: libdeflate inflates about four times faster than zlib's
    // streaming inflater. Whatever it does not take as it stands (a stream that inflates to
    // more or fewer bytes than the length word says, or that it finds damaged) goes through the
    // streaming inflater after all, which decides as it always has.
    std::string input(static_cast<size_t>(remaining), '\0');
    source.read(input.data(), remaining);
    input.resize(static_cast<size_t>(source.gcount()));
    size_t before = dest.size();
    dest.resize(before + wanted);
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> whole(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (whole && libdeflate_zlib_decompress(whole.get(), input.data(), input.size(), dest.data() + before,
                                            wanted, nullptr) == LIBDEFLATE_SUCCESS)
      return;
    dest.resize(before);
    std::istringstream again(std::move(input));
    InflateStream(again, length, dest);
    return;
  }
  // An honest length sizes the buffer once. The reservation is address space only: pages are
  // touched as inflated bytes arrive, so a length word that lies costs no memory.
  if (remaining >= 0) dest.reserve(dest.size() + wanted);
  InflateStream(source, length, dest);
}

void TDataEncryptDecrypt::InflateStream(std::istream& source, int32_t length, std::string& dest) {
  TInflater inflater;
  z_stream& z = inflater.Z;
  auto in = std::make_unique<unsigned char[]>(kBlock);
  size_t wanted = static_cast<size_t>(length);
  bool inputEnded = false;
  while (wanted > 0) {
    if (z.avail_in == 0 && !inputEnded) {
      source.read(reinterpret_cast<char*>(in.get()), kBlock);
      z.next_in = in.get();
      z.avail_in = static_cast<uInt>(source.gcount());
      if (z.avail_in == 0) inputEnded = true;
    }
    // Inflate straight into dest, growing it only by the block about to be written.
    size_t block = std::min(kBlock, wanted);
    size_t before = dest.size();
    dest.resize(before + block);
    z.next_out = reinterpret_cast<Bytef*>(dest.data() + before);
    z.avail_out = static_cast<uInt>(block);
    int rc = inflate(&z, Z_NO_FLUSH);
    size_t produced = block - z.avail_out;
    dest.resize(before + produced);
    wanted -= produced;
    if (wanted == 0) break;
    if (rc == Z_STREAM_END) {
      throw EContainerError("courseware zlib stream inflates to " + std::to_string(length - wanted) +
                            " bytes, fewer than the " + std::to_string(length) + " its length word declares");
    }
    if ((rc == Z_NEED_DICT || rc == Z_DATA_ERROR) && z.total_out == 0) {
      throw EContainerError(
          std::string("not a courseware container: no zlib stream after the length word (") +
          (z.msg ? z.msg : zError(rc)) + ")");
    }
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
      throw EContainerError(std::string("damaged courseware zlib stream: ") + (z.msg ? z.msg : zError(rc)));
    }
    if (rc == Z_BUF_ERROR && inputEnded) {
      throw EContainerError("courseware zlib stream is cut short after " + std::to_string(length - wanted) +
                            " of " + std::to_string(length) + " bytes");
    }
  }
}

std::string TDataEncryptDecrypt::DecodeToString(std::istream& source) {
  std::string dest;
  DecodeStream(source, dest);
  return dest;
}

std::string TDataEncryptDecrypt::DecodeToString(std::string_view container) {
  std::istringstream in{std::string(container)};
  return DecodeToString(in);
}

bool TDataEncryptDecrypt::LooksLikeContainer(std::string_view head) {
  if (head.size() < 6) return false;
  auto u = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(head[i])); };
  const auto length = static_cast<int32_t>(u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24);
  // RFC 1950: deflate with a window of at most 32 KiB, and a check value over the two bytes.
  const uint32_t cmf = u(4), flg = u(5);
  return length > 0 && length <= kMaxPayload && (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 &&
         (cmf * 256 + flg) % 31 == 0;
}

std::string TDataEncryptDecrypt::EncodeToString(std::string_view payload, int level) {
  if (payload.empty()) throw EContainerError("a courseware container cannot hold an empty document");
  if (payload.size() > static_cast<size_t>(kMaxPayload)) {
    throw EContainerError("document of " + std::to_string(payload.size()) +
                          " bytes is too large for a container");
  }
  uLongf bound = compressBound(static_cast<uLong>(payload.size()));
  std::string out(4 + bound, '\0');
  int rc =
      compress2(reinterpret_cast<Bytef*>(out.data() + 4), &bound,
                reinterpret_cast<const Bytef*>(payload.data()), static_cast<uLong>(payload.size()), level);
  if (rc != Z_OK) throw EContainerError(std::string("cannot compress the document: ") + zError(rc));
  out.resize(4 + bound);
  uint32_t n = static_cast<uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return out;
}

}  // namespace kalvora
