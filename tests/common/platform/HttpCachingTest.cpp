/*
 * Checks the HTTP caching helpers without a server. It covers which paths are served as immutable
 * and which are asked again, and the Cache-Control text for each kind and status. It also covers
 * writing and reading the three HTTP date forms. Last come the conditional-request rules, where
 * If-None-Match decides before If-Modified-Since, and If-Range needs a strong tag or the exact
 * date.
 */
#include <gtest/gtest.h>

#include "common/platform/HttpCaching.h"

namespace lecture {
namespace {

TEST(HttpCaching, ChannelIncrementsAndPicturesAreImmutableAndEverythingElseIsAskedAgain) {
  struct {
    const char* Path;
    TCacheKind Kind;
  } cases[] = {
      {"/live/resource/screen/inc12.dat", TCacheKind::Immutable},
      {"/resource/screen/inc0.dat", TCacheKind::Immutable},
      {"/live/resource/screen/12.jpg", TCacheKind::Immutable},
      {"/live/screen.xml", TCacheKind::Revalidated},
      {"/LivingBr.xml", TCacheKind::Revalidated},
      {"/lesson.mp4", TCacheKind::Revalidated},
      {"/live/resource/screen/incx.dat", TCacheKind::Revalidated},
      {"/live/resource/screen/inc.dat", TCacheKind::Revalidated},
      {"/live/resource/screen/slide.jpg", TCacheKind::Revalidated},
      {"/live/resource/screen/12.jpg/", TCacheKind::Revalidated},
      {"/live/resource/screens/1.jpg", TCacheKind::Revalidated},
      {"/live/myresource/screen/1.jpg", TCacheKind::Revalidated},
      {"/inc1.dat", TCacheKind::Revalidated},
  };
  // Only inc followed by digits then .dat, or digits then .jpg, directly in a resource/screen
  // folder, is immutable. A missing number, letters in the number, a trailing slash, another
  // folder name or a file at the root are all revalidated.
  for (const auto& c : cases) EXPECT_EQ(CacheKindOf(c.Path), c.Kind) << c.Path;
  EXPECT_STREQ(CacheControlFor(TCacheKind::Immutable, 200), "public, max-age=31536000, immutable");
  EXPECT_STREQ(CacheControlFor(TCacheKind::Immutable, 304), "public, max-age=31536000, immutable");
  EXPECT_STREQ(CacheControlFor(TCacheKind::Revalidated, 206), "no-cache");
  // Redirects and errors get no-store even for an immutable path, so a 404 for such a path is
  // never kept.
  for (unsigned status : {301u, 400u, 403u, 404u, 416u})
    EXPECT_STREQ(CacheControlFor(TCacheKind::Immutable, status), "no-store") << status;
}

TEST(HttpCaching, ReadsTheThreeFormsOfAnHttpDate) {
  const std::int64_t nov6 = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
  EXPECT_EQ(HttpDate(nov6), "Sun, 06 Nov 1994 08:49:37 GMT");
  struct {
    const char* Text;
    bool Ok;
  } cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", true},
      {" Sun, 06 Nov 1994 08:49:37 GMT ", true},
      {"Sunday, 06-Nov-94 08:49:37 GMT", true},
      {"Sun Nov  6 08:49:37 1994", true},
      {"Sun, 06 Nov 1994 08:49:37 UTC", false},
      {"Sun, 6 Nov 1994 08:49:37 GMT", false},
      {"Sun, 06 Nox 1994 08:49:37 GMT", false},
      {"Sun, 06 Nov 1994 25:49:37 GMT", false},
      {"Sun, 06 Nov 1994 08:49:37 GMTx", false},
      {"784111777", false},
      {"", false},
  };
  // All the accepted forms must give the same second. The rejected ones are: a zone other than
  // GMT, a one-digit day in the first form, an unknown month, hour 25, text after GMT, a bare
  // number, and an empty string. Spaces around the date are accepted.
  for (const auto& c : cases) {
    std::int64_t t = 0;
    EXPECT_EQ(ParseHttpDate(c.Text, t), c.Ok) << c.Text;
    if (c.Ok) EXPECT_EQ(t, nov6) << c.Text;
  }
}

TEST(HttpCaching, ConditionsFollowTheEntityTagBeforeTheDate) {
  RFileStamp stamp{10, 7, 784111777, 5};
  const std::string tag = EntityTagOf(stamp);
  const std::string date = HttpDate(stamp.ModifiedSeconds);
  const std::string before = HttpDate(stamp.ModifiedSeconds - 1);
  RFileStamp rewritten = stamp;
  // The rewritten stamp differs only in ModifiedNanos, so a date check cannot tell it apart and
  // only the tag does.
  rewritten.ModifiedNanos = 6;  // the same second, the same size: only the tag tells
  EXPECT_NE(EntityTagOf(rewritten), tag);
  const std::string none = "(absent)";
  struct {
    std::string IfNoneMatch;
    std::string IfModifiedSince;
    bool NotModified;
  } cases[] = {
      {tag, none, true},      {"W/" + tag, none, true}, {"\"x\", " + tag, none, true}, {"*", none, true},
      {"\"x\"", none, false}, {"\"x\"", date, false},  // the tag decides when there is one
      {none, date, true},     {none, before, false},    {none, "yesterday", false},    {none, none, false},
  };
  // Maps "(absent)" to a null header, so a missing header is told apart from an empty one.
  auto header = [&](const std::string& value) { return value == none ? nullptr : value.c_str(); };
  // A tag list holding the tag, its weak form, or * means not modified. A tag that matches nothing
  // means modified, even with a date that matches. Without a tag, only the exact date matches; an
  // earlier one or unreadable text does not, and no headers at all means modified.
  for (const auto& c : cases)
    EXPECT_EQ(NotModified(header(c.IfNoneMatch), header(c.IfModifiedSince), stamp), c.NotModified)
        << c.IfNoneMatch << " / " << c.IfModifiedSince;
  // Without If-Range the range applies, as it does for the strong tag or the exact date. A weak
  // tag, the tag given against the rewritten stamp, or an earlier date do not let it apply.
  EXPECT_TRUE(RangeStillApplies(nullptr, stamp));
  EXPECT_TRUE(RangeStillApplies(tag.c_str(), stamp));
  EXPECT_TRUE(RangeStillApplies(date.c_str(), stamp));
  const std::string weak = "W/" + tag;
  EXPECT_FALSE(RangeStillApplies(weak.c_str(), stamp));
  EXPECT_FALSE(RangeStillApplies(tag.c_str(), rewritten));
  EXPECT_FALSE(RangeStillApplies(before.c_str(), stamp));
}

}  // namespace
}  // namespace lecture
