/*
 * Tests the courseware container codec and the courseware object built on it. A container is a
 * four-byte little-endian length word followed by zlib data. LengthWord and WithLength forge that
 * word so a test can make the decoder face false size claims. Decode runs every container through
 * both the string overload and a stream that cannot seek. The fixture encodes XML documents with
 * the same codec and loads them through LoadFromStream, so the courseware tests cover decoding,
 * XML parsing and tree loading together, including that a failed load leaves the earlier state as
 * it was.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "recorded/model/DataEncryptDecrypt.h"
#include "recorded/model/KelCourseWare.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnseekableBuffer.h"

namespace kalvora {
namespace {

using Codec = TDataEncryptDecrypt;

// Writes n low byte first, so 0x01020304 becomes the bytes 04 03 02 01; a negative n goes through
// uint32_t and keeps its two's-complement bits, so -5 gives FB FF FF FF.
std::string LengthWord(int32_t n) {
  std::string w(4, '\0');
  for (int i = 0; i < 4; ++i) w[size_t(i)] = char((uint32_t(n) >> (8 * i)) & 0xFF);
  return w;
}
std::string WithLength(const std::string& container, int32_t n) {
  // Replaces only the first four bytes and keeps the compressed data, so the container is still
  // valid except for what its length word promises.
  return LengthWord(n) + container.substr(4);
}

using TUnseekable = lecture::test::TUnseekableBuffer;

std::string Decode(const std::string& bytes, bool seekable) {
  if (seekable) return Codec::DecodeToString(bytes);
  // The buffer is declared before the istream that reads through it, so it outlives the reads.
  TUnseekable buf(bytes);
  std::istream in(&buf);
  return Codec::DecodeToString(in);
}

TEST(Container, RoundTripsAndIgnoresWhatFollows) {
  std::string big;
  // Letters stepped by 7919 modulo 26 give a 200000-byte payload that is not a single repeated
  // byte, far larger than the other two payloads.
  for (int i = 0; i < 200000; ++i) big += char('a' + (i * 7919) % 26);
  for (bool seekable : {true, false}) {
    for (const std::string& payload : {std::string("x"), std::string("<a/>"), big}) {
      std::string c = Codec::EncodeToString(payload);
      EXPECT_EQ(Decode(c, seekable), payload);
      EXPECT_EQ(Decode(c + "trailing junk", seekable), payload);
      // A length word shorter than the payload takes only its first bytes.
      EXPECT_EQ(Decode(WithLength(c, 1), seekable), payload.substr(0, 1));
    }
  }
  std::string appended = "keep";
  std::istringstream in(Codec::EncodeToString("more"));
  // DecodeStream appends to what dest already holds instead of replacing it.
  Codec::DecodeStream(in, appended);
  EXPECT_EQ(appended, "keepmore");
  // An empty payload cannot be encoded, which matches a zero length word being refused on decode.
  EXPECT_THROW(Codec::EncodeToString(""), EContainerError);
}

TEST(Container, RejectsBadContainers) {
  const std::string good = Codec::EncodeToString(std::string(5000, 'z') + "<end/>");
  std::string damaged = good;
  // Flips every third byte from offset 8 up to four bytes before the end, so the length word, the
  // four bytes after it and the last four bytes stay intact and only the body is corrupted.
  for (size_t i = 8; i < damaged.size() - 4; i += 3) damaged[i] = char(damaged[i] ^ 0x5A);
  std::string badHeader = good;
  // Offset 4 is the first byte after the length word, where the zlib header starts.
  badHeader[4] = 0x00;
  // The payload is 5006 bytes (5000 'z' plus the six of "<end/>"), so 5007 promises one byte more
  // than exists; the next case promises one byte beyond 1032 times the compressed size, the most
  // deflate can expand to.
  struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"three bytes", "\x10\x00\x00"},
      {"length zero", WithLength(good, 0)},
      {"length negative", WithLength(good, -5)},
      {"damaged deflate data", damaged},
      {"not a zlib header", badHeader},
      {"cut short", good.substr(0, good.size() / 2)},
      {"length word only", good.substr(0, 4)},
      {"inflates to fewer bytes", WithLength(good, 5007)},
      {"more than deflate can give", WithLength(good, int32_t((good.size() - 4) * 1032 + 1))},
      {"zip-bomb sized", WithLength(good, 0x7FFFFFFF)},
  };
  // Every case must fail with the same exception on either read path.
  for (bool seekable : {true, false}) {
    for (auto& c : cases)
      EXPECT_THROW(Decode(c.bytes, seekable), EContainerError) << c.what << " seekable=" << seekable;
  }
}

TEST(Container, MemoryFollowsWhatInflatesNotTheLengthWord) {
  // 200 MB promised, 1 KB delivered: the lie is found once the stream ends, with only the bytes
  // that did inflate held, whether or not the stream can tell its size up front. A promise within
  // a few dozen times the container's size may be inflated whole first; it ends the same way.
  std::string big(1 << 20, '\0');
  // Two 200 MB promises cover both read paths; 32 MB against a container of about 1 MB falls
  // within a few dozen times its size, the case that may be inflated whole before the lie shows.
  for (auto [promised, seekable] : {std::pair{200 << 20, true}, {200 << 20, false}, {32 << 20, true}}) {
    // enough trailing bytes that the ratio test alone would let the length through
    std::string c = WithLength(Codec::EncodeToString(std::string(1024, 'q')), promised) + big;
    std::string dest;
    std::unique_ptr<std::istream> in;
    TUnseekable buf(c);
    std::istringstream ss(c);
    // The unseekable istream is built on the heap only on that path, so one reference can name
    // either stream; unique_ptr keeps it alive until the iteration ends.
    std::istream& s =
        seekable ? static_cast<std::istream&>(ss) : *(in = std::make_unique<std::istream>(&buf));
    EXPECT_THROW(Codec::DecodeStream(s, dest), EContainerError);
    // After the throw, dest holds exactly the 1024 bytes that really inflated.
    EXPECT_EQ(dest.size(), 1024u);
    if (!seekable) {
      // Capacity is checked only on the unseekable path: staying below 1 MB shows dest grew with
      // the data and was not reserved for the promised 200 MB.
      EXPECT_LT(dest.capacity(), 1u << 20);
    }
  }
  // Above the fixed ceiling the length word is refused before inflating anything.
  std::string over = WithLength(Codec::EncodeToString("x"), Codec::kMaxPayload + 1);
  std::string dest;
  TUnseekable buf(over);
  std::istream in(&buf);
  EXPECT_THROW(Codec::DecodeStream(in, dest), EContainerError);
  // Nothing was appended, because a length word over kMaxPayload is refused before any inflate.
  EXPECT_TRUE(dest.empty());
}

TEST(CoursewareId, TickCountTimesDayCountRoundedHalfToEven) {
  struct {
    uint32_t tick;
    double days;
    const char* id;
  } cases[] = {{3, 45000.5, "135002"},       {1, 2.5, "2"},     {1, 3.5, "4"},
               {1000, 45000.25, "45000250"}, {0, 46000.7, "0"}, {0xFFFFFFFFu, 46000.0, "197568495570000"}};
  // Halves go to the even neighbour: 3 × 45000.5 = 135001.5 gives 135002, 2.5 gives 2 and 3.5
  // gives 4; 0xFFFFFFFF × 46000 = 197568495570000, which is beyond 32 bits, so the product cannot
  // be formed in 32-bit integers.
  for (auto& c : cases) EXPECT_EQ(MakeCoursewareId(c.tick, c.days), c.id) << c.tick << " x " << c.days;
  // LocalDayCount is a fractional day count, checked only against a broad window.
  double now = LocalDayCount();
  EXPECT_GT(now, 45000.0);  // after 2023
  EXPECT_LT(now, 80000.0);
}

// Builds depth levels of nested a elements; 300 levels serve as a document too deep to load.
std::string Nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<a>";
  for (int i = 0; i < depth; ++i) s += "</a>";
  return s;
}

class CourseWare : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    // Returns the path of the file written inside the fixture's temporary directory.
    return Temp.Write(name, bytes).string();
  }
  static std::string Doc(const std::string& rootAttrs, const std::string& content,
                         const std::string& root = "kelcourseware") {
    // The root name defaults to kelcourseware; one test passes another name to show it is not
    // required.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root + " " + rootAttrs + ">" + content + "</" +
           root + ">";
  }
  static std::string Streams(int resources) {
    std::string r;
    for (int i = 0; i < resources; ++i)
      r += "<resource time='0:0:1' type='html' url='p" + std::to_string(i) + ".html'/>";
    return "<content><stream name='lecture'><resources>" + r + "</resources></stream></content>";
  }
  void Load(TKelCourseWare& cw, const std::string& xml, bool refresh = false) {
    // Uses the same encode path as real files, so every load also runs the container decoder.
    std::istringstream in(Codec::EncodeToString(xml));
    cw.LoadFromStream(in, refresh);
  }
  lecture::test::TTempDir Temp;
  std::string Dir = Temp.Path().string();
};

TEST_F(CourseWare, NewDocument) {
  TKelCourseWare cw;
  TXmlNode root = cw.RootElement();
  EXPECT_EQ(root.NodeName(), "kelcourseware");
  EXPECT_EQ(root.GetAttribute("ver"), std::optional<std::string>("2.0"));
  EXPECT_EQ(root.GetAttribute("id"), std::optional<std::string>(cw.Id()));
  EXPECT_FALSE(cw.Id().empty());
  // The generated id is all digits, the form MakeCoursewareId produces.
  EXPECT_EQ(cw.Id().find_first_not_of("0123456789"), std::string::npos);
  // A new document holds only an empty content element.
  ASSERT_EQ(root.ChildNodeCount(), 1);
  EXPECT_EQ(root.ChildNode(0).NodeName(), "content");
  EXPECT_EQ(root.ChildNode(0).ChildNodeCount(), 0);
  EXPECT_EQ(cw.Root().StreamCount(), 0);
  EXPECT_EQ(cw.GetLength(), 0u);
}

TEST_F(CourseWare, LoadsFromFile) {
  TKelCourseWare cw;
  // The "tail" after the container must be ignored, as the codec tests require.
  std::string path = Write("a.kcw", Codec::EncodeToString(Doc("ver='2.0' id='42'", Streams(3))) + "tail");
  cw.LoadFromFile(path, false);
  EXPECT_EQ(cw.Id(), "42");
  ASSERT_EQ(cw.Root().StreamCount(), 1);
  EXPECT_EQ(cw.Root().GetStream(0)->ResourceCount(), 3);
  EXPECT_EQ(cw.GetLength(), 3000u);
  EXPECT_EQ(cw.RootElement().AttributeText("id"), "42");
  // A missing file throws before anything is replaced, so the loaded id survives.
  EXPECT_THROW(cw.LoadFromFile(Dir + "/missing.kcw", false), std::runtime_error);
  EXPECT_EQ(cw.Id(), "42");
}

TEST_F(CourseWare, FailedLoadsChangeNothing) {
  const std::string xml = Doc("ver='2.0' id='7'", Streams(1));
  const std::string good = Codec::EncodeToString(Doc("ver='2.0' id='new'", Streams(5)));
  // "zlib shorter than length" promises three times the container size, "length cuts the xml" cuts
  // the inflated text mid-document at 40 bytes, "tree error" is a resource without time and "too
  // deep" nests 300 elements.
  struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"short container", "\x01\x00"},
      {"length zero", WithLength(good, 0)},
      {"length negative", WithLength(good, -1)},
      {"short zlib", good.substr(0, good.size() - 10)},
      {"zlib shorter than length", WithLength(good, int32_t(good.size() * 3))},
      {"not xml", Codec::EncodeToString("this is not <xml")},
      {"length cuts the xml", WithLength(good, 40)},
      {"tree error",
       Codec::EncodeToString(Doc("ver='2.0' id='bad'",
                                 "<content><stream name='lecture'><resources><resource type='html' url='x'/>"
                                 "</resources></stream></content>"))},
      {"too deep", Codec::EncodeToString(Doc("ver='2.0' id='deep'", Nested(300)))},
  };
  // Each bad input is tried both as a first load and as a refresh, each time on a freshly loaded
  // courseware.
  for (bool refresh : {false, true}) {
    for (auto& c : cases) {
      TKelCourseWare cw;
      Load(cw, xml);
      // The saved XML text is the snapshot; equality afterwards shows the document was not
      // replaced, even in part.
      std::string before = cw.Document().SaveToString();
      std::istringstream in(c.bytes);
      EXPECT_ANY_THROW(cw.LoadFromStream(in, refresh)) << c.what;
      EXPECT_EQ(cw.Id(), "7") << c.what;
      EXPECT_EQ(cw.Document().SaveToString(), before) << c.what;
      EXPECT_EQ(cw.RootElement().AttributeText("id"), "7") << c.what;
      ASSERT_EQ(cw.Root().StreamCount(), 1) << c.what;
      EXPECT_EQ(cw.Root().GetStream(0)->ResourceCount(), 1) << c.what;
    }
  }
}

TEST_F(CourseWare, VersionMismatchIsSilent) {
  // Only the exact text 2.0 matches, so a trailing zero, a trailing space, a missing ver and 2.1
  // all count as mismatches.
  for (const char* attrs : {"ver='2.00' id='x'", "ver='2.0 ' id='x'", "id='x'", "ver='2.1' id='x'"}) {
    TKelCourseWare cw;
    std::string generated = cw.Id();
    ASSERT_NO_THROW(Load(cw, Doc(attrs, Streams(2)))) << attrs;
    EXPECT_EQ(cw.Id(), generated) << attrs;
    // A mismatched document replaces the XML but is not loaded into the tree, and no error is
    // raised.
    EXPECT_EQ(cw.Root().StreamCount(), 0) << attrs;
    EXPECT_EQ(cw.RootElement().AttributeText("id"), "x") << attrs;  // the new document is taken
  }
  // A refresh with another version changes nothing but the document.
  TKelCourseWare cw;
  Load(cw, Doc("ver='2.0' id='live'", Streams(2)));
  // On refresh the Id and the two-resource stream stay, while the document itself now carries ver
  // 3.0.
  Load(cw, Doc("ver='3.0' id='other'", Streams(9)), true);
  EXPECT_EQ(cw.Id(), "live");
  EXPECT_EQ(cw.Root().GetStream(0)->ResourceCount(), 2);
  EXPECT_EQ(cw.RootElement().AttributeText("ver"), "3.0");
}

TEST_F(CourseWare, RootNameIdAndContentRules) {
  TKelCourseWare cw;
  // The root name is not checked: a root called something still loads.
  Load(cw, Doc("ver='2.0' id='9'", Streams(2), "something"));
  EXPECT_EQ(cw.Id(), "9");
  EXPECT_EQ(cw.Root().GetStream(0)->ResourceCount(), 2);
  // A refresh without an id sets Id to empty, and one without content leaves the stream tree as it
  // was.
  Load(cw, Doc("ver='2.0'", ""), true);  // no id, no content
  EXPECT_EQ(cw.Id(), "");
  EXPECT_EQ(cw.Root().GetStream(0)->ResourceCount(), 2);
  // Live reload refreshes the same stream objects.
  TKelStream* s = cw.Root().GetStream(0);
  s->SetCurrent(1);
  Load(cw, Doc("ver='2.0' id='9'", Streams(4)), true);
  EXPECT_EQ(cw.Root().GetStream(0), s);
  EXPECT_EQ(s->ResourceCount(), 4);
  // The current index survives the reload, and the length follows the four new resources.
  EXPECT_EQ(s->CurrentIndex, 1);
  EXPECT_EQ(cw.GetLength(), 4000u);
}

TEST_F(CourseWare, BadUtf8CostsOneCharacter) {
  TKelCourseWare cw;
  // The id holds a byte that cannot start any sequence and a lead byte followed by '('; each costs
  // one replacement sequence, and the '(' itself is kept.
  Load(cw, Doc("ver='2.0' id='a\xFF\xC3(b'", "<content><stream name='\xE4\xB8\xAD'/></content>"));
  EXPECT_EQ(cw.Id(), "a\xEF\xBF\xBD\xEF\xBF\xBD(b");
  EXPECT_NE(cw.Root().FindStream("\xE4\xB8\xAD"), nullptr);
  const std::string ascii(21, 'a');
  // A lone lead byte between ASCII runs is replaced, while the complete two-byte sequence after
  // the second run is kept.
  EXPECT_EQ(SanitizeUtf8(ascii + "\xC3" + ascii + "\xC3\xA9"), ascii + "\xEF\xBF\xBD" + ascii + "\xC3\xA9");
  EXPECT_EQ(SanitizeUtf8(ascii + "\xE4\xB8\xAD"), ascii + "\xE4\xB8\xAD");
  // An encoded surrogate and a four-byte sequence above the last code point are not accepted as
  // wholes; each of their bytes becomes its own replacement.
  EXPECT_EQ(SanitizeUtf8("\xED\xA0\x80ok\xF4\x90\x80\x80"),
            "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDok\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace kalvora
