// lecture pack / unpack: the authoring side of the courseware container.
#include <cstdio>
#include <stdexcept>

#include "apps/lecture/Command.h"
#include "apps/lecture/CoursewareInput.h"
#include "common/components/XmlDocument.h"
#include "common/platform/AtomicFile.h"
#include "recorded/model/DataEncryptDecrypt.h"

namespace lecture {
namespace {

using kalvora::TDataEncryptDecrypt;

// Packs an XML document into a container: the input is capped at the container's maximum size, the
// output may not be the input, and ContainerDocument yields the payload that is parsed here and
// then encoded.
int Pack(const std::vector<std::string>& args) {
  if (args.size() != 2) throw EUsage("expected IN.xml and OUT");
  TInputFile in(args[0], TDataEncryptDecrypt::kMaxContainer);
  RefuseOverwritingInput(in, args[1]);
  std::string payload = ContainerDocument(in.ReadAll());
  TXmlDocument doc;
  doc.LoadXml(payload);
  // A version other than 2.0 only warns; the container is still written.
  std::string ver = doc.DocumentElement().GetAttribute("ver").value_or("(none)");
  if (ver != "2.0")
    std::fprintf(stderr,
                 "lecture pack: warning: %s has version %s, not 2.0: the player will show nothing of it\n",
                 args[0].c_str(), ver.c_str());
  // The same payload that was checked is encoded, so the container holds exactly what LoadXml
  // accepted.
  WriteFileAtomically(args[1], TDataEncryptDecrypt::EncodeToString(payload));
  return 0;
}

// Decodes a container back to its XML, to OUT or to standard output.
int Unpack(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) throw EUsage("expected IN and an optional OUT.xml");
  TInputFile in(args[0], TDataEncryptDecrypt::kMaxContainer);
  if (args.size() == 2) RefuseOverwritingInput(in, args[1]);
  std::string xml = TDataEncryptDecrypt::DecodeToString(in.Stream());
  if (args.size() == 2) {
    WriteFileAtomically(args[1], xml);
  } else if (std::fwrite(xml.data(), 1, xml.size(), stdout) != xml.size() || std::fflush(stdout) != 0) {
    throw std::runtime_error("cannot write the document to standard output");
  }
  return 0;
}

TRegisterCommand pack({"pack", "IN.xml OUT", "write a courseware container from an XML document", Pack,
                       "The document may declare any encoding; the container holds it as UTF-8. A document\n"
                       "the player would refuse is refused with the player's message. OUT is replaced\n"
                       "atomically (a device or FIFO is written in place) and may not be IN itself."});
TRegisterCommand unpack(
    {"unpack", "IN [OUT.xml]", "write the XML document of a courseware container (stdout without OUT)",
     Unpack,
     "OUT is replaced atomically (a device or FIFO is written in place) and may not be IN\n"
     "itself."});

}  // namespace
}  // namespace lecture
