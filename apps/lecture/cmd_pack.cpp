// lecture pack / unpack: the authoring side of the courseware container.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "apps/lecture/Command.h"
#include "common/platform/AtomicFile.h"
#include "common/components/XmlDocument.h"
#include "recorded/model/DataEncryptDecrypt.h"

namespace lecture {
namespace {

// Makes the XML declaration at the start of text, when it names an encoding, name UTF-8. A plain
// scan: the declaration is the author's input and may be of any length.
void DeclareUtf8(std::string& text) {
  if (text.rfind("<?xml", 0) != 0) return;
  const size_t end = std::min(text.find('>'), text.size());
  auto skipBlanks = [&](size_t p) {
    while (p < text.size() && std::strchr(" \t\r\n\f\v", text[p]) && text[p] != '\0') ++p;
    return p;
  };
  for (size_t at = text.find("encoding", 5); at < end; at = text.find("encoding", at + 1)) {
    size_t p = skipBlanks(at + 8);
    if (p >= text.size() || text[p] != '=') continue;
    p = skipBlanks(p + 1);
    if (p >= text.size() || (text[p] != '"' && text[p] != '\'')) continue;
    size_t close = text.find_first_of("\"'", p + 1);
    if (close == std::string::npos || text[close] != text[p]) continue;
    text.replace(p + 1, close - p - 1, "UTF-8");
    return;
  }
}

// The document as the UTF-8 text a container holds: decoded from whatever encoding it declares,
// with the declaration then naming UTF-8 so that the text stays truthful when unpacked.
std::string ToUtf8Document(const std::string& bytes) {
  std::string text = DecodeXmlBytes(bytes);
  DeclareUtf8(text);
  TXmlDocument check;
  if (!check.LoadXml(text)) throw std::runtime_error("not a well-formed XML document: " + check.ParseError());
  return text;
}

int Pack(const std::vector<std::string>& args) {
  if (args.size() != 2) throw EUsage("expected IN.xml and OUT");
  std::string payload = ToUtf8Document(ReadWholeFile(args[0]));
  WriteFileAtomically(args[1], kalvora::TDataEncryptDecrypt::EncodeToString(payload));
  return 0;
}

int Unpack(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) throw EUsage("expected IN and an optional OUT.xml");
  std::string xml = kalvora::TDataEncryptDecrypt::DecodeToString(ReadWholeFile(args[0]));
  if (args.size() == 2) {
    WriteFileAtomically(args[1], xml);
  } else if (std::fwrite(xml.data(), 1, xml.size(), stdout) != xml.size() || std::fflush(stdout) != 0) {
    throw std::runtime_error("cannot write the document to standard output");
  }
  return 0;
}

TRegisterCommand pack({"pack", "IN.xml OUT", "write a courseware container from an XML document", Pack});
TRegisterCommand unpack({"unpack", "IN [OUT.xml]",
                         "write the XML document of a courseware container (stdout without OUT)", Unpack});

}  // namespace
}  // namespace lecture
