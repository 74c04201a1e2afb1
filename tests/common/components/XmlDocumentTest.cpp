/*
 * Tests TXmlDocument and TXmlNode: loading from text, bytes, streams and files, querying and
 * editing nodes, and saving. LoadXml and LoadFromFile report failure by returning false, with
 * ParseError set and no document element. LoadFromBytes and LoadFromStream throw EXmlParseError
 * instead. Reading a missing attribute throws EXmlConvertError, and an index out of range throws
 * EXmlRangeError. The XmlFile fixture gives each file test its own temporary folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/components/XmlDocument.h"

namespace lecture {
namespace {

// GetAttribute tells an absent attribute (nullopt) from an empty one (""), while AttributeText
// throws for an absent one. Attributes are indexed in document order. SetAttribute overwrites an
// existing name in place and appends a new name at the end.
TEST(XmlDocument, AttributesKeepAbsenceOrderAndPosition) {
  TXmlDocument doc;
  ASSERT_TRUE(doc.LoadXml(R"(<r z="1" a="" m="three"/>)"));
  TXmlNode r = doc.DocumentElement();
  EXPECT_EQ(r.GetAttribute("a"), std::optional<std::string>(""));
  EXPECT_EQ(r.GetAttribute("missing"), std::nullopt);
  EXPECT_TRUE(r.HasAttribute("a"));
  EXPECT_FALSE(r.HasAttribute("missing"));
  EXPECT_EQ(r.AttributeText("a"), "");
  EXPECT_THROW(r.AttributeText("missing"), EXmlConvertError);

  ASSERT_EQ(r.AttributeCount(), 3);
  EXPECT_EQ(r.Attribute(0), std::make_pair(std::string("z"), std::string("1")));
  EXPECT_EQ(r.Attribute(2), std::make_pair(std::string("m"), std::string("three")));
  EXPECT_THROW(r.Attribute(3), EXmlRangeError);
  EXPECT_THROW(r.Attribute(-1), EXmlRangeError);

  r.SetAttribute("z", "replaced");  // keeps its place
  r.SetAttribute("n", "new");       // goes last
  EXPECT_EQ(r.Attribute(0).second, "replaced");
  EXPECT_EQ(r.Attribute(3).first, "n");
}

// Whitespace-only text between elements is not a node, so r has three children. Children and
// FirstChild look only at direct children with that name. Text joins descendant text, so "text "
// and "x" give "text x".
TEST(XmlDocument, ChildrenSkipBlankTextAndKeepOrder) {
  TXmlDocument doc;
  ASSERT_TRUE(doc.LoadXml("<r>\n  <a i='1'/>\n\t<b/>\n  <a i='2'>text <i>x</i></a>\n</r>"));
  TXmlNode r = doc.DocumentElement();
  ASSERT_EQ(r.ChildNodeCount(), 3);
  EXPECT_EQ(r.ChildNode(0).NodeName(), "a");
  EXPECT_EQ(r.ChildNode(1).NodeName(), "b");
  EXPECT_THROW(r.ChildNode(3), EXmlRangeError);
  std::vector<TXmlNode> as = r.Children("a");
  ASSERT_EQ(as.size(), 2u);
  EXPECT_EQ(as[1].AttributeText("i"), "2");
  EXPECT_EQ(as[1].ChildNodeCount(), 2);  // non-blank text is a node
  EXPECT_TRUE(as[1].ChildNode(0).IsText());
  EXPECT_EQ(as[1].Text(), "text x");
  EXPECT_EQ(r.FirstChild("a").AttributeText("i"), "1");
  EXPECT_FALSE(r.FirstChild("c"));
  EXPECT_FALSE(r.FirstChild("i"));  // a child-name test, not a search

  TXmlNode c = r.AppendElement("c");
  c.SetAttribute("k", "v");
  EXPECT_EQ(r.ChildNode(3), c);
  EXPECT_TRUE(r.RemoveChild(as[0]));
  // Raw gives the underlying node of the grandchild <i>. RemoveChild refuses it because it is not
  // a direct child of r.
  EXPECT_FALSE(r.RemoveChild(TXmlNode(as[1].FirstChild("i").Raw())));  // not a direct child
  // Appending c brings r to four children, and removing the first <a> leaves three, with <b>
  // first.
  EXPECT_EQ(r.ChildNodeCount(), 3);
  EXPECT_EQ(r.ChildNode(0).NodeName(), "b");
}

// A failed LoadXml also discards the document loaded before it, which is why DocumentElement is
// empty even after "<ok/>" had loaded. The rejected texts include an unquoted value, a declaration
// with no element, two roots and repeated attribute names. One repeat is the twelfth attribute of
// an element, while the same eleven distinct attributes load.
TEST(XmlDocument, MalformedTextLeavesNoDocumentElement) {
  TXmlDocument doc;
  ASSERT_TRUE(doc.LoadXml("<ok/>"));
  for (const char* bad : {"", "<a><b></a>", "not xml", "<a x=1/>", "<?xml version=\"1.0\"?>", "<a/><b/>",
                          "<a x='1' y='2' x='3'/>", "<r><ok a='1' b='1'/><bad b='' b=''/></r>",
                          "<r a='' b='' c='' d='' e='' f='' g='' h='' i='' j='' k='' d=''/>"}) {
    EXPECT_FALSE(doc.LoadXml(bad)) << bad;
    EXPECT_FALSE(doc.DocumentElement()) << bad;
    EXPECT_FALSE(doc.ParseError().empty()) << bad;
  }
  // LoadFromBytes signals the same kind of error by throwing rather than returning false.
  EXPECT_THROW(doc.LoadFromBytes("<a><b></a>"), EXmlParseError);
  EXPECT_TRUE(doc.LoadXml("<r a='' b='' c='' d='' e='' f='' g='' h='' i='' j='' k=''/>"));
}

// Encodes each UTF-16 code unit as two bytes, high byte first when bigEndian, optionally preceded
// by a U+FEFF byte-order mark. For example, u"<" little-endian without a mark becomes the bytes 3C
// 00.
std::string Utf16(const std::u16string& s, bool bigEndian, bool bom) {
  std::string out;
  auto put = [&](char16_t c) {
    char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  if (bom) put(0xFEFF);
  for (char16_t c : s) put(c);
  return out;
}

// The encoding comes from a byte-order mark or from the XML declaration, matched regardless of
// case and allowing spaces around "=". With neither, the bytes are read as UTF-8. Values always
// come back as UTF-8, so the Latin-1 E9 is returned as C3 A9.
TEST(XmlDocument, ByteStreamsHonourTheirEncoding) {
  // "中文" in GB2312/GBK is D6 D0 CE C4; "é" in Latin-1 is E9.
  const std::string zh = "\xE4\xB8\xAD\xE6\x96\x87";
  struct Case {
    std::string name, bytes, expected;
  } cases[] = {
      {"plain utf-8", "<r v='" + zh + "'/>", zh},
      {"utf-8 declared", "<?xml version='1.0' encoding='UTF-8'?><r v='" + zh + "'/>", zh},
      {"utf-8 bom", "\xEF\xBB\xBF<r v='" + zh + "'/>", zh},
      {"gb2312", "<?xml version=\"1.0\" encoding=\"GB2312\"?><r v='\xD6\xD0\xCE\xC4'/>", zh},
      {"gbk lower case", "<?xml version='1.0' encoding = 'gbk' ?>\n<r v='\xD6\xD0\xCE\xC4'/>", zh},
      {"latin-1", "<?xml version='1.0' encoding='ISO-8859-1'?><r v='\xE9'/>", "\xC3\xA9"},
      {"utf-16le bom", Utf16(u"<r v='\u4E2D\u6587'/>", false, true), zh},
      {"utf-16be bom", Utf16(u"<r v='\u4E2D\u6587'/>", true, true), zh},
      {"utf-16le declared",
       Utf16(u"<?xml version='1.0' encoding='UTF-16'?><r v='\u4E2D\u6587'/>", false, false), zh},
  };
  for (const Case& c : cases) {
    TXmlDocument doc;
    std::istringstream in(c.bytes);
    ASSERT_NO_THROW(doc.LoadFromStream(in)) << c.name;
    EXPECT_EQ(doc.DocumentElement().AttributeText("v"), c.expected) << c.name;
  }
}

// An unknown charset and a GB2312 character cut short both throw like broken markup does, and they
// leave no document element.
TEST(XmlDocument, UndecodableBytesRaise) {
  for (const char* bad : {"<?xml version='1.0' encoding='no-such-charset'?><r/>",
                          "<?xml version='1.0' encoding='GB2312'?><r v='\xD6'/>",  // cut in a character
                          "<r><unclosed></r>"}) {
    TXmlDocument doc;
    EXPECT_THROW(doc.LoadFromBytes(bad), EXmlParseError) << bad;
    EXPECT_FALSE(doc.DocumentElement());
  }
}

// Returns depth nested <a> elements. For example, Nested(2) is "<a><a></a></a>".
std::string Nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<a>";
  for (int i = 0; i < depth; ++i) s += "</a>";
  return s;
}

// Exactly kXmlMaxDepth levels load and one more level is refused. A 200000-level input is also
// refused, with LoadFromBytes throwing.
TEST(XmlDocument, RefusesDocumentsNestedTooDeep) {
  TXmlDocument doc;
  EXPECT_TRUE(doc.LoadXml(Nested(kXmlMaxDepth)));
  EXPECT_FALSE(doc.LoadXml(Nested(kXmlMaxDepth + 1)));
  EXPECT_FALSE(doc.DocumentElement());
  EXPECT_THROW(doc.LoadFromBytes(Nested(200000)), EXmlParseError);
}

class XmlFile : public ::testing::Test {
 protected:
  // mkdtemp replaces XXXXXX in tmpl with a unique name and creates that folder. TearDown removes
  // the folder with everything in it.
  void SetUp() override {
    char tmpl[] = "/tmp/xmldocXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  std::string Dir;
};

// The attribute value holds line breaks, a tab, markup characters, both quote kinds and trailing
// spaces. The text node has spaces at both ends. All of these must survive saving and loading
// unchanged, and the second save writes over the first file.
TEST_F(XmlFile, SaveLoadsBackUnchanged) {
  TXmlDocument doc;
  TXmlNode r = doc.CreateDocumentElement("notes");
  const std::string note = "第一行\nline two\r\n\ttabbed & <quoted> \"x\" 'y'  ";
  r.SetAttribute("text", note);
  r.SetAttribute("empty", "");
  TXmlNode p = r.AppendElement("p");
  p.AppendText("  中文 text with\nbreaks  ");
  std::string path = Dir + "/notes.xml";
  doc.SaveToFile(path);
  doc.SaveToFile(path);  // replacing an existing file

  TXmlDocument back;
  ASSERT_TRUE(back.LoadFromFile(path)) << back.ParseError();
  TXmlNode b = back.DocumentElement();
  EXPECT_EQ(b.NodeName(), "notes");
  EXPECT_EQ(b.AttributeText("text"), note);
  EXPECT_EQ(b.GetAttribute("empty"), std::optional<std::string>(""));
  EXPECT_EQ(b.FirstChild("p").Text(), "  中文 text with\nbreaks  ");
  // Saving the reloaded document must give the same text as saving the one it came from.
  EXPECT_EQ(back.SaveToString(), doc.SaveToString());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir), {}), 1);  // no temporary left

  // Loading a missing file returns false and clears the document. Saving into a folder that does
  // not exist throws EXmlError.
  EXPECT_FALSE(back.LoadFromFile(Dir + "/missing.xml"));
  EXPECT_FALSE(back.DocumentElement());
  EXPECT_THROW(doc.SaveToFile(Dir + "/no/such/folder.xml"), EXmlError);
}

}  // namespace
}  // namespace lecture
