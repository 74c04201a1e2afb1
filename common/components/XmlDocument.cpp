/*
 * Loads XML from bytes, streams or files into a pugixml tree. It first turns any encoding into
 * UTF-8, then parses in place, then checks the depth, the single document element and unique
 * attribute names that pugixml lets through. TXmlNode wraps one pugi node with lookups, index
 * access and edits that throw EXmlError kinds. TXmlDocument owns the parsed tree together with the
 * UTF-8 buffer the tree points into. A failed load leaves the document empty with its message in
 * FParseError, and saving serializes indented UTF-8 and hands it to WriteFileAtomically.
 */
#include "common/components/XmlDocument.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <sstream>
#include <vector>

#include "common/platform/AtomicFile.h"

namespace lecture {

namespace {

std::string Lower(std::string_view s) {
  std::string r(s);
  // The cast through unsigned char keeps bytes above 127 valid arguments for tolower; only ASCII
  // letters change.
  std::transform(r.begin(), r.end(), r.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return r;
}

// Converts the whole input to UTF-8. A failure to open the converter, an invalid sequence or a
// truncated sequence each throw EXmlParseError naming the encoding.
std::string Iconv(std::string_view bytes, const std::string& from) {
  iconv_t cd = iconv_open("UTF-8", from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw EXmlParseError("unsupported document encoding \"" + from + "\"");
  std::string out;
  // The buffer starts at twice the input plus 16 bytes (216 for 100 input bytes) and doubles on
  // E2BIG.
  out.resize(bytes.size() * 2 + 16);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  size_t done = 0;
  while (inLeft > 0) {
    char* dst = out.data() + done;
    size_t outLeft = out.size() - done;
    size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
    // done is recomputed from outLeft after every call, so the converted prefix survives a resize
    // of the buffer.
    done = out.size() - outLeft;
    // Any return other than -1 means all input was consumed.
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // errno is kept before iconv_close. EINVAL marks a sequence cut off at the end of the input;
    // the offset reported is where conversion stopped.
    int err = errno;
    iconv_close(cd);
    throw EXmlParseError(std::string(err == EINVAL ? "truncated" : "invalid") +
                         " byte sequence for encoding \"" + from + "\" at byte " +
                         std::to_string(bytes.size() - inLeft));
  }
  iconv_close(cd);
  out.resize(done);
  return out;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  // substr clamps, so a string shorter than the prefix simply compares unequal.
  return s.substr(0, prefix.size()) == prefix;
}

// The encoding an ASCII-compatible document names in its XML declaration, or "".
std::string DeclaredEncoding(std::string_view bytes) {
  // Only a declaration at the very first byte counts. Without a closing "?>" the search is limited
  // to the first 256 bytes.
  if (!StartsWith(bytes, "<?xml")) return {};
  size_t end = bytes.find("?>");
  std::string_view decl =
      bytes.substr(0, end == std::string_view::npos ? std::min<size_t>(bytes.size(), 256) : end);
  size_t pos = decl.find("encoding");
  if (pos == std::string_view::npos) return {};
  // Skips the eight letters of "encoding".
  pos += 8;
  while (pos < decl.size() &&
         (decl[pos] == ' ' || decl[pos] == '\t' || decl[pos] == '\r' || decl[pos] == '\n'))
    pos++;
  if (pos >= decl.size() || decl[pos] != '=') return {};
  pos++;
  while (pos < decl.size() &&
         (decl[pos] == ' ' || decl[pos] == '\t' || decl[pos] == '\r' || decl[pos] == '\n'))
    pos++;
  // A missing "=", a missing quote or an unclosed quote all give "", which the caller reads as
  // UTF-8.
  if (pos >= decl.size() || (decl[pos] != '"' && decl[pos] != '\'')) return {};
  char quote = decl[pos++];
  size_t close = decl.find(quote, pos);
  if (close == std::string_view::npos) return {};
  return std::string(decl.substr(pos, close - pos));
}

std::string FormatParseError(const pugi::xml_parse_result& r) {
  return std::string("XML parse error: ") + r.description() + " at offset " + std::to_string(r.offset);
}

// Equal only if both strings end together: "id" against "idx" stops at b's 'x' and fails.
bool SameName(const char* a, const char* b) {
  for (; *a; ++a, ++b)
    if (*a != *b) return false;
  return *b == '\0';
}

bool HasDuplicateAttribute(const pugi::xml_node& e) {
  // Elements carry a handful of attributes: compare them pairwise without allocating, and sort
  // only the rare long lists. The walk ends at the empty name of the null attribute after the
  // last (a parsed attribute always has a name), which spares a library call per attribute.
  constexpr size_t kFew = 8;
  const char* few[kFew];
  size_t n = 0;
  pugi::xml_attribute a = e.first_attribute();
  const char* name = a.name();
  // Up to eight names are each compared with the earlier ones, at most 28 comparisons.
  for (; *name && n < kFew; a = a.next_attribute(), name = a.name()) {
    for (size_t i = 0; i < n; ++i) {
      if (SameName(few[i], name)) return true;
    }
    few[n++] = name;
  }
  // The walk reached the empty name, so every attribute fit in the eight and none repeated.
  if (!*name) return false;
  // A longer list is sorted, both the first eight and the rest, so any repeated name lands next to
  // its twin.
  std::vector<std::string_view> names(few, few + n);
  for (; *name; a = a.next_attribute(), name = a.name()) names.emplace_back(name);
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) != names.end();
}

// What pugixml lets through but a well-formed document may not have: nesting deeper than we
// accept, a second document element, an attribute given twice. pugixml's own walk is iterative,
// as a hostile document may nest far deeper than the stack allows recursion, and it moves through
// the tree without a library call per step.
class TWellFormednessWalker : public pugi::xml_tree_walker {
 public:
  explicit TWellFormednessWalker(int limit) : FLimit(limit) {}
  bool for_each(pugi::xml_node& node) override {
    // depth() counts from 0 for the document's own children.
    if (depth() >= FLimit) {
      // Nodes of every type count, so depths 0 to FLimit-1 pass. Returning false stops the whole
      // traversal at once.
      Error = "XML document nested deeper than " + std::to_string(FLimit) + " levels";
      return false;
    }
    // Text, comments and other non-element nodes are checked only for depth.
    if (node.type() != pugi::node_element) return true;
    // The second element met at top level stops the walk.
    if (depth() == 0 && ++FRoots > 1) {
      Error = "XML document has more than one document element";
      return false;
    }
    if (HasDuplicateAttribute(node)) {
      Error = std::string("XML element <") + node.name() + "> has an attribute given twice";
      return false;
    }
    return true;
  }
  // Stays empty while the walk finds nothing wrong.
  std::string Error;

 private:
  const int FLimit;
  int FRoots = 0;
};

std::string WellFormednessError(pugi::xml_document& doc, int limit) {
  TWellFormednessWalker walker(limit);
  doc.traverse(walker);
  // "" when the tree passed every check.
  return walker.Error;
}

}  // namespace

std::string DecodeXmlBytes(std::string_view b) {
  // Past the end, u yields 256, which matches no byte, so short input never reads out of range.
  auto u = [&](size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0x100u; };
  // The UTF-8 mark is dropped and the rest kept unchanged.
  if (u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF) return std::string(b.substr(3));
  // The four-byte marks are tested before the two-byte ones because the UTF-32LE mark begins with
  // the UTF-16LE mark.
  if (u(0) == 0xFF && u(1) == 0xFE && u(2) == 0 && u(3) == 0) return Iconv(b.substr(4), "UTF-32LE");
  if (u(0) == 0 && u(1) == 0 && u(2) == 0xFE && u(3) == 0xFF) return Iconv(b.substr(4), "UTF-32BE");
  if (u(0) == 0xFF && u(1) == 0xFE) return Iconv(b.substr(2), "UTF-16LE");
  if (u(0) == 0xFE && u(1) == 0xFF) return Iconv(b.substr(2), "UTF-16BE");
  // No mark: a leading "<" tells the width and order of the code units.
  if (u(0) == '<' && u(1) == 0 && u(2) == 0 && u(3) == 0) return Iconv(b, "UTF-32LE");
  if (u(0) == 0 && u(1) == 0 && u(2) == 0 && u(3) == '<') return Iconv(b, "UTF-32BE");
  // The UTF-16 patterns come after the UTF-32 ones, which also begin with '<' and a zero.
  if (u(0) == '<' && u(1) == 0) return Iconv(b, "UTF-16LE");
  if (u(0) == 0 && u(1) == '<') return Iconv(b, "UTF-16BE");
  std::string enc = DeclaredEncoding(b);
  std::string lower = Lower(enc);
  // No declaration, or a declared UTF-8, keeps the bytes unchanged.
  if (enc.empty() || lower == "utf-8" || lower == "utf8") return std::string(b);
  // A declaration of UTF-16 on bytes that are plainly 8-bit is a mislabel; read them as UTF-8.
  if (StartsWith(lower, "utf-16") || StartsWith(lower, "utf-32") || lower == "ucs-2") return std::string(b);
  // Any other name goes to iconv, which throws EXmlParseError for a name it does not know.
  return Iconv(b, enc);
}

// ---------------------------------------------------------------------------------------------
// TXmlNode

std::string TXmlNode::Text() const {
  // A non-element node gives its own value.
  if (FNode.type() != pugi::node_element) return FNode.value();
  std::string out;
  pugi::xml_node node = FNode.first_child();
  // Walks the subtree depth-first without recursion and joins text and CDATA in document order.
  // For <a>x<b>y</b>z</a> this gives "xyz".
  while (node) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) out += node.value();
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling() && node != FNode) node = node.parent();
    if (!node || node == FNode) break;
    node = node.next_sibling();
  }
  return out;
}

std::optional<std::string> TXmlNode::GetAttribute(std::string_view name) const {
  // pugixml needs a NUL-terminated name, hence the copy.
  pugi::xml_attribute a = FNode.attribute(std::string(name).c_str());
  // A missing attribute gives nullopt, while an attribute given as "" gives an empty string.
  if (!a) return std::nullopt;
  return std::string(a.value());
}

std::string TXmlNode::AttributeText(std::string_view name) const {
  pugi::xml_attribute a = FNode.attribute(std::string(name).c_str());
  // A missing attribute throws EXmlConvertError naming it and the element; an empty value is
  // returned as "".
  if (!a) {
    throw EXmlConvertError("could not convert variant of type (Null) into type (String): attribute \"" +
                           std::string(name) + "\" of <" + NodeName() + "> is missing");
  }
  return a.value();
}

bool TXmlNode::HasAttribute(std::string_view name) const {
  return bool(FNode.attribute(std::string(name).c_str()));
}

int TXmlNode::AttributeCount() const {
  // Counted by walking the list.
  return static_cast<int>(std::distance(FNode.attributes_begin(), FNode.attributes_end()));
}

std::pair<std::string, std::string> TXmlNode::Attribute(int index) const {
  int i = 0;
  // With three attributes, index 3 or -1 falls through to the throw, whose message includes the
  // count.
  if (index >= 0) {
    for (pugi::xml_attribute a : FNode.attributes()) {
      if (i++ == index) return {a.name(), a.value()};
    }
  }
  throw EXmlRangeError("attribute index " + std::to_string(index) + " out of range (" +
                       std::to_string(AttributeCount()) + " attributes)");
}

void TXmlNode::SetAttribute(std::string_view name, std::string_view value) {
  std::string n(name);
  pugi::xml_attribute a = FNode.attribute(n.c_str());
  // An existing attribute is reused, so the name is never given twice and the tree still passes
  // the duplicate check.
  if (!a) a = FNode.append_attribute(n.c_str());
  if (!a || !a.set_value(std::string(value).c_str())) throw EXmlError("cannot set attribute \"" + n + "\"");
}

TXmlNode TXmlNode::FirstChild(std::string_view name) const {
  // An absent child gives a wrapper around a null node, which tests false.
  return TXmlNode(FNode.child(std::string(name).c_str()));
}

std::vector<TXmlNode> TXmlNode::Children(std::string_view name) const {
  std::vector<TXmlNode> out;
  std::string n(name);
  // Only direct children with exactly this name, in document order.
  for (pugi::xml_node c = FNode.child(n.c_str()); c; c = c.next_sibling(n.c_str())) out.emplace_back(c);
  return out;
}

std::vector<TXmlNode> TXmlNode::ChildNodes() const {
  std::vector<TXmlNode> out;
  // Every child node, text and comments included.
  for (pugi::xml_node c : FNode.children()) out.emplace_back(c);
  return out;
}

int TXmlNode::ChildNodeCount() const {
  return static_cast<int>(std::distance(FNode.begin(), FNode.end()));
}

TXmlNode TXmlNode::ChildNode(int index) const {
  int i = 0;
  // Negative or too large indexes throw EXmlRangeError, as Attribute does.
  if (index >= 0) {
    for (pugi::xml_node c : FNode.children()) {
      if (i++ == index) return TXmlNode(c);
    }
  }
  throw EXmlRangeError("child index " + std::to_string(index) + " out of range (" +
                       std::to_string(ChildNodeCount()) + " children)");
}

TXmlNode TXmlNode::AppendElement(std::string_view name) {
  pugi::xml_node c = FNode.append_child(std::string(name).c_str());
  if (!c) throw EXmlError("cannot append element <" + std::string(name) + ">");
  return TXmlNode(c);
}

void TXmlNode::AppendText(std::string_view text) {
  pugi::xml_node c = FNode.append_child(pugi::node_pcdata);
  if (!c || !c.set_value(std::string(text).c_str())) throw EXmlError("cannot append text");
}

bool TXmlNode::RemoveChild(TXmlNode child) {
  // Only a direct child is removed. A null node, or a node under another parent, returns false and
  // leaves the tree untouched.
  if (!child || child.FNode.parent() != FNode) return false;
  return FNode.remove_child(child.FNode);
}

// ---------------------------------------------------------------------------------------------
// TXmlDocument

TXmlDocument::TXmlDocument() : FDoc(std::make_unique<pugi::xml_document>()) {}
TXmlDocument::~TXmlDocument() = default;

// Parses into a fresh tree and only then replaces the current one. load_buffer_inplace leaves the
// tree pointing into text, so the tree and its buffer are always kept and released together.
void TXmlDocument::Parse(std::string&& utf8) {
  auto fresh = std::make_unique<pugi::xml_document>();
  auto text = std::make_unique<std::string>(std::move(utf8));
  pugi::xml_parse_result r =
      fresh->load_buffer_inplace(text->data(), text->size(), pugi::parse_default, pugi::encoding_utf8);
  // The tree is emptied before its buffer is freed, since it points into it. A failed parse
  // therefore leaves the document empty.
  FDoc->reset();
  FText.reset();
  // A pugixml error comes first; otherwise the walker's checks run. An empty result means the text
  // is accepted.
  FParseError = !r ? FormatParseError(r) : WellFormednessError(*fresh, kXmlMaxDepth);
  if (!FParseError.empty()) throw EXmlParseError(FParseError);
  FDoc = std::move(fresh);
  FText = std::move(text);
}

bool TXmlDocument::LoadXml(std::string_view text) {
  return LoadXml(std::string(text));
}

// Only parse failures become false, with FParseError holding the message.
bool TXmlDocument::LoadXml(std::string&& text) {
  try {
    Parse(std::move(text));
    return true;
  } catch (const EXmlParseError&) {
    return false;
  }
}

void TXmlDocument::LoadFromBytes(std::string_view bytes) {
  std::string utf8;
  try {
    utf8 = DecodeXmlBytes(bytes);
  } catch (const EXmlError& e) {
    FDoc->reset();
    FParseError = e.what();
    throw;
  }
  Parse(std::move(utf8));
}

void TXmlDocument::LoadFromStream(std::istream& in) {
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only a stream error (bad) counts as a failure here; reaching the end does not.
  if (in.bad()) {
    FDoc->reset();
    FParseError = "cannot read the XML stream";
    throw EXmlError(FParseError);
  }
  LoadFromBytes(bytes);
}

// Read failures and EXmlError failures both become false, with FParseError set either way.
bool TXmlDocument::LoadFromFile(const std::string& path) {
  std::string bytes;
  try {
    bytes = ReadWholeFile(path);
  } catch (const EFileError& e) {
    FDoc->reset();
    FParseError = e.what();
    return false;
  }
  try {
    LoadFromBytes(bytes);
    return true;
  } catch (const EXmlError&) {
    return false;
  }
}

std::string TXmlDocument::SaveToString() const {
  std::ostringstream out;
  // Two-space indentation, written as UTF-8.
  FDoc->save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

void TXmlDocument::SaveToFile(const std::string& path) const {
  try {
    // File errors are rethrown as EXmlError with the same message.
    WriteFileAtomically(path, SaveToString());
  } catch (const EFileError& e) {
    throw EXmlError(e.what());
  }
}

TXmlNode TXmlDocument::DocumentElement() const {
  // A null node when the document has no element.
  return TXmlNode(FDoc->document_element());
}

TXmlNode TXmlDocument::CreateDocumentElement(std::string_view name) {
  // An existing document element is returned, whatever its name, instead of adding a second one.
  if (pugi::xml_node e = FDoc->document_element()) return TXmlNode(e);
  return TXmlNode(FDoc->append_child(std::string(name).c_str()));
}

}  // namespace lecture
