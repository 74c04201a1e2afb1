// lecture pack / unpack: the authoring side of the courseware container.
#include <cstdio>
#include <regex>

#include "apps/lecture/Command.h"
#include "common/platform/AtomicFile.h"
#include "common/components/XmlDocument.h"
#include "recorded/model/DataEncryptDecrypt.h"

namespace lecture {
namespace {

// The document as the UTF-8 text a container holds: decoded from whatever encoding it declares,
// with the declaration then naming UTF-8 so that the text stays truthful when unpacked.
std::string ToUtf8Document(const std::string& bytes) {
  std::string text = DecodeXmlBytes(bytes);
  static const std::regex declared(R"(^(<\?xml[^>]*?encoding\s*=\s*)(["'])[^"']*\2)");
  text = std::regex_replace(text, declared, "$1$2UTF-8$2", std::regex_constants::format_first_only);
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
