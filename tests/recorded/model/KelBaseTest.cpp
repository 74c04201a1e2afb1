/*
 * Tests the courseware tree: a TKelComposite holds enabled and disabled TKelStream objects, each
 * holding TKelResource entries read from content, stream and resource elements. A resource's time
 * is a duration, and a stream's start times are running sums of those durations. IndexAt maps a
 * time back to a resource and is checked against the linear ScanIndexAt. Tree pairs a document
 * with a root composite and loads it afresh or as a refresh; a refresh updates existing streams in
 * place and keeps their current index. A failed conversion leaves the tree untouched, and saving
 * writes XML that reloads to the same tree.
 */
#include <gtest/gtest.h>

#include <functional>

#include "common/components/MediaDuration.h"
#include "recorded/model/KelBase.h"
#include "recorded/model/KelUtils.h"
#include "tests/recorded/model/ScanIndexAt.h"

namespace kalvora {
namespace {

// A content element with one stream per (name, attrs, resources-xml).
std::string Content(const std::string& streams) {
  return "<content>" + streams + "</content>";
}
std::string Stream(const std::string& attrs, const std::string& resources) {
  return "<stream " + attrs + "><resources>" + resources + "</resources></stream>";
}
// Every attribute is always written, so tests that need one missing write the element by hand.
std::string Res(const std::string& time, const std::string& type, const std::string& url = "u") {
  return "<resource time='" + time + "' type='" + type + "' url='" + url + "'/>";
}

struct Tree {
  TXmlDocument Doc;
  TKelComposite Root{&Doc, ""};
  void Load(const std::string& xml, bool refresh = false) {
    // A parse failure stops the test here, so LoadFromXml is only ever given a parsed document.
    ASSERT_TRUE(Doc.LoadXml(xml)) << xml;
    Root.LoadFromXml(Doc.DocumentElement(), refresh);
  }
};

TEST(KelStream, StartTimesAndIndexAtTieBreaks) {
  Tree t;
  t.Load(Content(Stream("name='s'", Res("0:0:0", "html") + Res("0:0:5", "html") + Res("0:0:0", "html") +
                                        Res("0:0:4", "html"))));
  // Durations of 0, 5, 0 and 4 seconds give start times 0, 5000, 5000 and 9000, each the sum up to
  // and including its own resource.
  TKelStream* s = t.Root.FindStream("s");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->StartTime(0), 0u);
  EXPECT_EQ(s->StartTime(1), 5000u);
  EXPECT_EQ(s->StartTime(2), 5000u);
  EXPECT_EQ(s->StartTime(3), 9000u);
  // An index outside the list on either side gives start 0.
  EXPECT_EQ(s->StartTime(4), 0u);
  EXPECT_EQ(s->StartTime(-1), 0u);
  struct {
    uint32_t t;
    int index;
  } at[] = {{0, 0}, {4999, 0}, {5000, 1}, {5001, 2}, {8999, 2}, {9000, 3}, {0xFFFFFFFFu, 3}};
  // At the start shared by resources 1 and 2, IndexAt picks the first one at exactly 5000 and the
  // later one from 5001 on; past the final start it stays on the last index.
  for (auto& a : at) EXPECT_EQ(s->IndexAt(a.t), a.index) << a.t;
  // The last resource is not a video, so the length is its start time.
  EXPECT_EQ(s->GetLength(), 9000u);
}

TEST(KelStream, IndexAtMatchesTheScanForLongAndOddLists) {
  // The ordered scan defines the answer; the search must agree with it everywhere, including runs
  // of equal starts, a late first start and sums that wrap past 2^32.
  std::vector<std::vector<std::string>> lists = {
      {"0:0:2", "0:0:0", "0:0:0", "0:0:1", "0:0:0", "0:0:3"},
      {"1000:0:0", "1000:0:0", "0:0:0", "0:0:1", "193:0:0", "0:0:0", "0:0:2"},  // wraps
      {},
  };
  // Every seventh time is zero, which makes runs of equal starts; the others are 1 to 13 ms, since
  // the digits after the point count milliseconds.
  std::vector<std::string> many;
  for (int i = 0; i < 30000; ++i)
    many.push_back(i % 7 == 0 ? "0:0:0" : "0:0:0." + std::to_string(i % 13 + 1));
  lists.push_back(many);
  // In the second list, two 1000-hour durations are 7200000000 ms, so the running sums pass 2^32
  // and wrap.
  for (auto& times : lists) {
    std::string res;
    for (auto& tm : times) res += Res(tm, "html");
    Tree t;
    t.Load(Content(Stream("name='s'", res)));
    const TKelStream& s = *t.Root.GetStream(0);
    std::vector<uint32_t> probes = {0, 1, 0xFFFFFFFFu};
    // Long lists are probed at every 37th start to keep the run short; short lists are probed at
    // every start.
    for (int i = 0; i < s.ResourceCount(); i += (s.ResourceCount() > 100 ? 37 : 1)) {
      // -1 converts to 0xFFFFFFFF, so the unsigned sum wraps to one below the start.
      for (uint32_t d : {-1, 0, 1}) probes.push_back(s.StartTime(i) + d);
    }
    for (uint32_t p : probes) ASSERT_EQ(s.IndexAt(p), ScanIndexAt(s, p)) << "t=" << p << " n=" << s.ResourceCount();
  }
}

TEST(KelStream, FirstStartAfterZeroAndEmptyStream) {
  Tree t;
  t.Load(Content(Stream("name='late'", Res("0:0:2", "html")) + "<stream name='empty'/>"));
  TKelStream* late = t.Root.FindStream("late");
  // Before the first start there is no resource, so IndexAt gives -1.
  EXPECT_EQ(late->IndexAt(0), -1);
  EXPECT_EQ(late->IndexAt(1999), -1);
  EXPECT_EQ(late->IndexAt(2000), 0);
  // After a first load the current resource is index 0, and its start is its own duration.
  EXPECT_EQ(late->CurrentStart, 2000u);
  TKelStream* empty = t.Root.FindStream("empty");
  EXPECT_EQ(empty->ResourceCount(), 0);
  EXPECT_EQ(empty->IndexAt(0), -1);
  EXPECT_EQ(empty->GetLength(), 0u);
  // The composite's length is the longest of its streams; the empty stream adds nothing.
  EXPECT_EQ(t.Root.GetLength(), 2000u);
  late->SetCurrent(0);
  EXPECT_EQ(late->CurrentStart, 2000u);
  late->SetCurrent(-1);
  EXPECT_EQ(late->CurrentIndex, -1);
  // Index -1 is kept as set and gets start 0, as any index outside the list does.
  EXPECT_EQ(late->CurrentStart, 0u);
}

TEST(KelResource, TypeCodesIgnoreCase) {
  struct {
    const char* name;
    uint8_t code;
  } cases[] = {{"string", 1},        {"SCJ", 2}, {"Html", 3},  {"PPTHTML", 4},
               {"pptHtmlEffect", 5}, {"ASF", 6}, {"wmv", 255}, {"html ", 255}};
  std::string res;
  // The codes are 1 to 6 in case order, with 255 for anything else; matching ignores case but not
  // the trailing space in "html ".
  for (auto& c : cases) res += Res("0:0:1", c.name);
  Tree t;
  // A resource with an empty type is dropped without checking its other attributes, so its missing
  // time and url raise nothing.
  t.Load(Content(Stream("name='s'", res + "<resource type='' />")));  // empty type: skipped
  TKelStream* s = t.Root.GetStream(0);
  ASSERT_EQ(s->ResourceCount(), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(s->GetResource(int(i))->TypeCode, cases[i].code) << cases[i].name;
  // An out-of-range index throws instead of returning null.
  EXPECT_THROW(s->GetResource(99), std::out_of_range);
}

TEST(KelComposite, EnabledDisabledAndNames) {
  Tree t;
  t.Load(Content(Stream("name='video' enabled='false'", Res("0:0:1", "asf")) +
                 Stream("name='lecture' enabled='False'", Res("0:0:3", "html")) +
                 Stream("name='mark' enabled='true'", Res("0:0:2", "string")) +
                 Stream("name='Mark'", Res("0:0:9", "string"))));
  // Of four streams one is disabled: only the exact text false disables, and names that differ
  // only in case are separate streams.
  ASSERT_EQ(t.Root.StreamCount(), 3);
  EXPECT_EQ(t.Root.GetStream(0)->Name(), "lecture");  // "False" is not "false"
  EXPECT_EQ(t.Root.GetStream(1)->Name(), "mark");
  ASSERT_EQ(t.Root.DisabledStreamCount(), 1);
  EXPECT_EQ(t.Root.GetDisabledStream(0)->Name(), "video");
  EXPECT_FALSE(t.Root.GetDisabledStream(0)->Enabled());
  EXPECT_EQ(t.Root.FindStream("video"), nullptr);  // disabled streams are not reachable
  EXPECT_EQ(t.Root.FindStream("mark")->GetResource(0)->Time, 2000u);
  EXPECT_EQ(t.Root.FindStream("Mark")->GetResource(0)->Time, 9000u);
  EXPECT_EQ(t.Root.FindStream("MARK"), nullptr);
  // The length is the largest stream length, the 9000 of "Mark".
  EXPECT_EQ(t.Root.GetLength(), 9000u);
  EXPECT_THROW(t.Root.GetStream(3), std::out_of_range);
}

TEST(KelComposite, MissingRequiredAttributesFailAndChangeNothing) {
  const std::string good = Content(Stream("name='s'", Res("0:0:1", "html")));
  struct {
    const char* what;
    std::string xml;
  } cases[] = {
      {"stream without name", Content("<stream><resources/></stream>")},
      {"resource without time", Content(Stream("name='s'", "<resource type='html' url='u'/>"))},
      {"resource without url", Content(Stream("name='s'", "<resource time='0:0:1' type='html'/>"))},
      {"resource without type", Content(Stream("name='s'", "<resource time='0:0:1' url='u'/>"))},
      {"stream with type but no url", Content("<stream name='s' type='html' time='0:0:1'/>")},
      {"content with type but no time", "<content type='html' url='x'/>"},
  };
  // Each bad document is loaded over a good tree in both modes; after each throw the tree must
  // still hold its one stream and its one resource.
  for (auto& c : cases) {
    Tree t;
    t.Load(good);
    ASSERT_TRUE(t.Doc.LoadXml(c.xml));
    EXPECT_THROW(t.Root.LoadFromXml(t.Doc.DocumentElement(), false), lecture::EXmlConvertError) << c.what;
    EXPECT_THROW(t.Root.LoadFromXml(t.Doc.DocumentElement(), true), lecture::EXmlConvertError) << c.what;
    ASSERT_EQ(t.Root.StreamCount(), 1) << c.what;
    EXPECT_EQ(t.Root.GetStream(0)->ResourceCount(), 1) << c.what;
  }
  // Bad clock text fails in the time parse with EClockError, and the resource keeps the 1000 ms it
  // had.
  for (const char* badTime : {"12:30", "0:0:x", ""}) {
    Tree t;
    t.Load(good);
    ASSERT_TRUE(t.Doc.LoadXml(Content(Stream("name='s'", Res(badTime, "html")))));
    EXPECT_THROW(t.Root.LoadFromXml(t.Doc.DocumentElement(), true), EClockError) << badTime;
    EXPECT_EQ(t.Root.GetStream(0)->GetResource(0)->Time, 1000u);
  }
}

TEST(KelComposite, HeadAttributesOfContentAndStream) {
  Tree t;
  // The content element and each stream may carry their own type, time and url; type matching
  // ignores case, and a stream without a type gets kTypeNone.
  t.Load("<content type='HTML' time='0:0:1' url='index.html'>" +
         std::string("<stream name='s' type='asf' time='0:0:2' url='v.asf'/><stream name='n'/></content>"));
  EXPECT_EQ(t.Root.TypeCode, kTypeHtml);
  EXPECT_EQ(t.Root.Url, "index.html");
  EXPECT_EQ(t.Root.FindStream("s")->TypeCode, kTypeAsf);
  EXPECT_EQ(t.Root.FindStream("s")->Time, 2000u);
  EXPECT_EQ(t.Root.FindStream("n")->TypeCode, kTypeNone);
}

TEST(KelComposite, RefreshReloadsInPlace) {
  Tree t;
  t.Load(Content(Stream("name='a'", Res("0:0:1", "html") + Res("0:0:1", "html")) +
                 Stream("name='off' enabled='false'", Res("0:0:1", "html"))));
  TKelStream* a = t.Root.FindStream("a");
  // Index 1 is set so that the refresh can show it is kept.
  a->SetCurrent(1);
  const TKelResource* before = a->GetResource(0);
  (void)before;

  // More resources, a new stream, the disabled stream now enabled: only "a" changes.
  t.Load(Content(Stream("name='a'", Res("0:0:1", "html") + Res("0:0:1", "html") + Res("0:0:3", "html")) +
                 Stream("name='off'", Res("0:0:1", "html") + Res("0:0:1", "html")) +
                 Stream("name='new'", Res("0:0:1", "html"))),
         true);
  // A refresh reuses the stream object found by name instead of building a new one.
  EXPECT_EQ(t.Root.FindStream("a"), a);  // same object
  EXPECT_EQ(a->ResourceCount(), 3);
  EXPECT_EQ(a->CurrentIndex, 1);
  // The start is recomputed from the new durations: 1 + 1 seconds gives 2000, and resource 2
  // starts at 5000.
  EXPECT_EQ(a->CurrentStart, 2000u);
  EXPECT_EQ(a->StartTime(2), 5000u);
  // A refresh neither adds the new stream nor touches disabled streams, even one the new document
  // enables.
  EXPECT_EQ(t.Root.StreamCount(), 1);
  EXPECT_EQ(t.Root.FindStream("new"), nullptr);
  EXPECT_EQ(t.Root.DisabledStreamCount(), 1);
  EXPECT_EQ(t.Root.GetDisabledStream(0)->ResourceCount(), 1);

  // Fewer resources: the index is kept as it was, not clamped.
  t.Load(Content(Stream("name='a'", Res("0:0:1", "html"))), true);
  EXPECT_EQ(a->ResourceCount(), 1);
  // The index now points past the single resource; nothing clamps it.
  EXPECT_EQ(a->CurrentIndex, 1);

  // A first load starts over.
  t.Load(Content(Stream("name='a'", Res("0:0:4", "html"))), false);
  // A first load rebuilds the streams, resets the current index to 0 with start 4000, and drops
  // the disabled stream.
  EXPECT_EQ(t.Root.GetStream(0)->CurrentIndex, 0);
  EXPECT_EQ(t.Root.GetStream(0)->CurrentStart, 4000u);
  EXPECT_EQ(t.Root.DisabledStreamCount(), 0);
}

TEST(KelStream, LengthOfAStreamEndingInVideoAsksTheProbe) {
  std::vector<std::string> asked;
  double answer = 0;
  // The probe records every URL it is asked about and returns the seconds held in answer for the
  // current case.
  lecture::SetMediaDurationProbe([&](const std::string& url) {
    asked.push_back(url);
    return answer;
  });
  Tree t;
  t.Load(Content(Stream("name='v'", Res("0:0:1", "html") + Res("0:0:2", "ASF", "media/v.asf")) +
                 Stream("name='h'", Res("0:0:4", "asf", "a.asf") + Res("0:0:1", "html"))));
  t.Root.SetBasePath("/base/");
  TKelStream* v = t.Root.FindStream("v");
  struct {
    double seconds;
    uint32_t length;
  } cases[] = {{0, 3000}, {10.0, 13000}, {0.0005, 3000}, {0.0015, 3002}, {0.0025, 3002}, {-1, 3000}};
  // The last resource of v starts at 3000 and is a video, so the probed seconds are added in whole
  // milliseconds: 10 s gives 13000, and 1.5 ms and 2.5 ms both add 2, as halves rounded to even
  // do; 0.5 ms adds 0 and a negative answer adds nothing.
  for (auto& c : cases) {
    answer = c.seconds;
    EXPECT_EQ(v->GetLength(), c.length) << c.seconds;
  }
  ASSERT_FALSE(asked.empty());
  // The probe is given the base path joined with the resource url.
  EXPECT_EQ(asked.back(), "/base/media/v.asf");
  asked.clear();
  EXPECT_EQ(t.Root.FindStream("h")->GetLength(), 5000u);  // last is not a video: no probe
  EXPECT_TRUE(asked.empty());
  lecture::SetMediaDurationProbe(nullptr);
  // With no probe set, the video adds nothing and the length is the last start.
  EXPECT_EQ(v->GetLength(), 3000u);
}

TEST(KelComposite, SavesItselfBack) {
  Tree t;
  t.Load(Content(
      Stream("name='lecture'", Res("0:0:1.500", "HTML", " a b\t\n.html ") + Res("1:0:0", "custom", "c")) +
      Stream("name='off' enabled='false'", "") +
      Stream("name='mark' type='string' time='0:0:0' url='m'", "")));
  TXmlDocument out;
  TXmlNode content = out.CreateDocumentElement("content");
  // This stale stream under the target element must be gone after the save.
  content.AppendElement("stream").SetAttribute("name", "stale");
  t.Root.SaveToXml(content);
  std::vector<TXmlNode> streams = content.Children("stream");
  // Enabled streams are written first and disabled ones last, so mark comes before off.
  ASSERT_EQ(streams.size(), 3u);
  EXPECT_EQ(streams[0].AttributeText("name"), "lecture");
  EXPECT_EQ(streams[0].AttributeText("enabled"), "true");
  EXPECT_FALSE(streams[0].HasAttribute("type"));
  std::vector<TXmlNode> res = streams[0].FirstChild("resources").Children("resource");
  ASSERT_EQ(res.size(), 2u);
  // Times are written as full clock text with milliseconds, types in lower case, and URLs with all
  // whitespace removed.
  EXPECT_EQ(res[0].AttributeText("time"), "00:00:01.500");
  EXPECT_EQ(res[0].AttributeText("type"), "html");
  EXPECT_EQ(res[0].AttributeText("url"), "ab.html");
  EXPECT_EQ(res[1].AttributeText("type"), "custom");  // unknown types survive
  EXPECT_EQ(streams[1].AttributeText("name"), "mark");
  EXPECT_EQ(streams[1].AttributeText("type"), "string");
  EXPECT_EQ(streams[2].AttributeText("enabled"), "false");

  // Reading what was written gives the same tree.
  Tree back;
  back.Load(out.SaveToString());
  ASSERT_EQ(back.Root.StreamCount(), 2);
  // 1.5 s plus one hour reads back as 3601500 from the written text.
  EXPECT_EQ(back.Root.GetStream(0)->StartTime(1), 3601500u);
  // An unknown type text reads back as kTypeUnknown.
  EXPECT_EQ(back.Root.GetStream(0)->GetResource(1)->TypeCode, kTypeUnknown);
  EXPECT_EQ(back.Root.DisabledStreamCount(), 1);
}

}  // namespace
}  // namespace kalvora
