#pragma once
// The XML document component both viewers read and write their documents through: courseware,
// user data, live configuration and index documents. A thin layer over pugixml that keeps the
// results callers rely on: a missing attribute is told apart from an empty one, attributes keep
// their document order, whitespace-only text between elements is not a node, and a document that
// fails to parse has no document element.
//
// Text crosses this interface as UTF-8 (the system's 8-bit strings); byte streams are decoded
// from whatever encoding the document declares.
#include <cstddef>
#include <istream>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lecture {

struct EXmlError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A document that could not be parsed (or decoded, or nests too deep).
struct EXmlParseError : EXmlError {
  using EXmlError::EXmlError;
};
// Reading an absent attribute as text.
struct EXmlConvertError : EXmlError {
  using EXmlError::EXmlError;
};
// An attribute or child position beyond the last.
struct EXmlRangeError : EXmlError {
  using EXmlError::EXmlError;
};

// Documents nested deeper than this are refused as a whole: no real courseware, index or
// configuration comes near it, and walking a hostile one recursively would exhaust the stack.
inline constexpr int kXmlMaxDepth = 256;

// A node of a document: an element or a text node. A null node (no such element) tests false.
// Nodes are handles: they stay valid while the node is in its document and the document lives.
class TXmlNode {
 public:
  TXmlNode() = default;
  explicit TXmlNode(pugi::xml_node node) : FNode(node) {}

  explicit operator bool() const { return !FNode.empty(); }
  bool IsElement() const { return FNode.type() == pugi::node_element; }
  bool IsText() const { return FNode.type() == pugi::node_pcdata || FNode.type() == pugi::node_cdata; }
  std::string NodeName() const { return FNode.name(); }
  // The text of a text node, or the concatenated text of an element's descendants.
  std::string Text() const;

  // The attribute's text, or nullopt when the element has no such attribute.
  std::optional<std::string> GetAttribute(std::string_view name) const;
  // The attribute's text; an absent attribute cannot be converted and raises EXmlConvertError.
  std::string AttributeText(std::string_view name) const;
  bool HasAttribute(std::string_view name) const;
  // Attributes in the order in which they stand in the document.
  int AttributeCount() const;
  // (name, text) of the attribute at index; EXmlRangeError beyond the last.
  std::pair<std::string, std::string> Attribute(int index) const;
  // Creates the attribute or replaces its text; the attribute keeps its position when replaced.
  void SetAttribute(std::string_view name, std::string_view value);

  // The first child element with that name (no path language), or a null node.
  TXmlNode FirstChild(std::string_view name) const;
  // All child elements with that name, in document order.
  std::vector<TXmlNode> Children(std::string_view name) const;
  // All child nodes (elements and non-blank text), in document order.
  std::vector<TXmlNode> ChildNodes() const;
  int ChildNodeCount() const;
  // EXmlRangeError beyond the last.
  TXmlNode ChildNode(int index) const;

  // Creates an element of that name as the last child and returns it.
  TXmlNode AppendElement(std::string_view name);
  void AppendText(std::string_view text);
  // Removes child (and its subtree) from this node; false when it is not a child of this node.
  bool RemoveChild(TXmlNode child);

  pugi::xml_node Raw() const { return FNode; }
  friend bool operator==(const TXmlNode& a, const TXmlNode& b) { return a.FNode == b.FNode; }

 private:
  pugi::xml_node FNode;
};

class TXmlDocument {
 public:
  // A fresh empty document; nothing is shared between documents.
  TXmlDocument();
  ~TXmlDocument();
  TXmlDocument(const TXmlDocument&) = delete;
  TXmlDocument& operator=(const TXmlDocument&) = delete;

  // Replaces the whole document with the text (UTF-8; a declared encoding is not consulted).
  // Text that is not well-formed leaves the document without a document element; the result
  // says which happened, and callers may ignore it.
  bool LoadXml(std::string_view text);
  // The same, parsing the text where it lies instead of copying it.
  bool LoadXml(std::string&& text);
  bool LoadXml(const char* text) { return LoadXml(std::string_view(text)); }
  // Replaces the whole document with the file's content, decoded as a byte stream is. Returns
  // false (document empty) when the file cannot be read or parsed.
  bool LoadFromFile(const std::string& path);
  // Replaces the whole document with bytes in the encoding named by their byte-order mark or
  // XML declaration (UTF-8 when neither names one). EXmlParseError when the bytes cannot be
  // decoded or parsed; the document is then empty.
  void LoadFromBytes(std::string_view bytes);
  void LoadFromStream(std::istream& in);
  // Writes the whole document as UTF-8, replacing the file only once the new content is whole.
  // EXmlError when it cannot.
  void SaveToFile(const std::string& path) const;
  // The document as UTF-8 text, with an XML declaration.
  std::string SaveToString() const;

  TXmlNode DocumentElement() const;
  // Makes a document element named name when the document has none; returns the document element.
  TXmlNode CreateDocumentElement(std::string_view name);

  // Why the last load left the document empty; "" after a successful one.
  const std::string& ParseError() const { return FParseError; }

  void Swap(TXmlDocument& other) noexcept {
    std::swap(FDoc, other.FDoc);
    std::swap(FText, other.FText);
    std::swap(FParseError, other.FParseError);
  }

 private:
  // Parses utf8 in place; the document then refers into it, so the two are kept together.
  void Parse(std::string&& utf8);
  std::unique_ptr<pugi::xml_document> FDoc;
  std::unique_ptr<std::string> FText;
  std::string FParseError;
};

// Bytes in the encoding their BOM or XML declaration names, as UTF-8 (BOM dropped). EXmlParseError
// for an unknown encoding or bytes invalid in it.
std::string DecodeXmlBytes(std::string_view bytes);

}  // namespace lecture
