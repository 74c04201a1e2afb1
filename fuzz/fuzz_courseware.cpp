// Courseware files and the XML inside them come from anywhere (local files, HTTP bodies, live
// reloads): every byte sequence must load or fail with an exception, never crash or hang, and a
// loaded tree must answer lookups as its ordered scan would.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "common/components/XmlDocument.h"
#include "recorded/model/DataEncryptDecrypt.h"
#include "recorded/model/KelCourseWare.h"
#include "tests/recorded/model/ScanIndexAt.h"
#include "tests/support/UnseekableBuffer.h"

namespace {

void Exercise(kalvora::TKelCourseWare& cw) {
  kalvora::TKelComposite& root = cw.Root();
  (void)cw.GetLength();
  for (int i = 0; i < root.StreamCount(); ++i) {
    const kalvora::TKelStream& s = *root.GetStream(i);
    for (int j = 0; j < s.ResourceCount() && j < 64; ++j) {
      for (uint32_t d : {0xFFFFFFFFu, 0u, 1u}) {
        uint32_t t = s.StartTime(j) + d;
        if (s.IndexAt(t) != kalvora::ScanIndexAt(s, t)) __builtin_trap();
      }
    }
  }
  lecture::TXmlDocument out;
  root.SaveToXml(out.CreateDocumentElement("content"));
  (void)out.SaveToString();
}

// Both ways of inflating must agree on every container: the same payload, or both refuse it. A
// stream that can tell its size may be inflated whole; one that cannot never is.
void CompareInflaters(const std::string& bytes) {
  std::string whole, streamed;
  bool wholeOk = true, streamedOk = true;
  try {
    std::istringstream in(bytes);
    kalvora::TDataEncryptDecrypt::DecodeStream(in, whole);
  } catch (const kalvora::EContainerError&) {
    wholeOk = false;
  }
  try {
    lecture::test::TUnseekableBuffer buf(bytes);  // always inflated as a stream
    std::istream in(&buf);
    kalvora::TDataEncryptDecrypt::DecodeStream(in, streamed);
  } catch (const kalvora::EContainerError&) {
    streamedOk = false;
  }
  if (wholeOk != streamedOk || (wholeOk && whole != streamed)) __builtin_trap();
}

template <typename Load>
void TryLoad(kalvora::TKelCourseWare& cw, Load load) {
  try {
    load();
  } catch (const std::exception&) {
  }
  Exercise(cw);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  CompareInflaters(bytes);

  // As a container, loaded and then reloaded live.
  {
    kalvora::TKelCourseWare cw;
    for (bool refresh : {false, true}) {
      TryLoad(cw, [&] {
        std::istringstream in(bytes);
        cw.LoadFromStream(in, refresh);
      });
    }
  }
  // As the document inside a container, so that the tree sees inputs zlib would not let through.
  {
    kalvora::TKelCourseWare cw;
    TryLoad(cw, [&] { cw.LoadFromXmlText(bytes, false); });
    TryLoad(cw, [&] { cw.LoadFromXmlText(bytes, true); });
  }
  // As an XML byte stream in whatever encoding it declares.
  try {
    lecture::TXmlDocument doc;
    doc.LoadFromBytes(bytes);
    if (lecture::TXmlNode e = doc.DocumentElement()) {
      for (int i = 0; i < e.AttributeCount(); ++i) (void)e.Attribute(i);
      for (int i = 0; i < e.ChildNodeCount(); ++i) (void)e.ChildNode(i).Text();
    }
  } catch (const lecture::EXmlError&) {
  }
  return 0;
}
