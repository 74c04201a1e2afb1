/*
 * Tests how TDataCache turns a resource name into an address from the resolve rule and its
 * transfer settings. It covers local folders, on-demand HTTP folders with a separate media root,
 * and live streams. It also tests LocalFolderOf, which gives the folder part of a local path.
 * Local and Http build the transfer records the cases need.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorded/model/DataCache.h"

namespace kalvora {
namespace {

RDataTransfer Local(const std::string& folder) {
  RDataTransfer t;
  t.DataTransferType = DT_LOCAL;
  t.LocalFolder = folder;
  return t;
}

// Only the fields an HTTP transfer reads are set; the others keep their defaults.
RDataTransfer Http(TDataTransferType type, const std::string& folder, const std::string& media) {
  RDataTransfer t;
  t.DataTransferType = type;
  t.HttpFolder = folder;
  t.MediaRoot = media;
  return t;
}

TEST(DataCache, ResolvesNamesByRuleAndTransfer) {
  struct RCase {
    RDataTransfer Transfer;
    int Rule;
    std::string Name, Address;
  };
  // HTTP page addresses append the name to this folder with no separator handling, hence the
  // doubled slash when a name starts with one.
  const std::string folder = "http://h/c/";
  std::vector<RCase> cases = {
      // Local: pages beside the courseware, videos joined with the file-system separator; backslashes
      // in names written on other systems are separators too.
      {Local("/c/"), kPageRule, "p1.htm", "/c/p1.htm"},
      {Local("/c/"), kPageRule, "sub\\p1.htm", "/c/sub/p1.htm"},
      {Local("/c/"), kMediaRule, "/v.asf", "/c/v.asf"},
      {Local("/c/"), kMediaRule, "\\v.asf", "/c/v.asf"},
      {Local("/c/"), kMediaRule, "a\\v.asf", "/c/a/v.asf"},
      {Local("/c"), kMediaRule, "v.asf", "/c/v.asf"},
      {Local(""), kMediaRule, "v.asf", "v.asf"},
      // On demand: pages from the courseware's folder by plain concatenation, media from the root.
      {Http(DT_HTTP_COD, folder, "m"), kPageRule, "p1.htm", "http://h/c/p1.htm"},
      {Http(DT_HTTP_COD, folder, "m"), kPageRule, "/p1.htm", "http://h/c//p1.htm"},
      {Http(DT_HTTP_COD, folder, "m"), kMediaRule, "v.asf", "m/v.asf"},
      {Http(DT_HTTP_COD, folder, "m/"), kMediaRule, "v.asf", "m/v.asf"},
      {Http(DT_HTTP_COD, folder, "m"), kMediaRule, "a\\v.asf", "m/a\\v.asf"},
      {Http(DT_HTTP_COD, folder, ""), kMediaRule, "v.asf", "v.asf"},
      // Live: every video is the live stream, whatever its name.
      {Http(DT_HTTP_LIVE, folder, "mms://live/s"), kMediaRule, "v1.asf", "mms://live/s"},
      {Http(DT_HTTP_LIVE, folder, "mms://live/s"), kMediaRule, "", "mms://live/s"},
      {Http(DT_HTTP_LIVE, folder, "mms://live/s"), kPageRule, "p1.htm", "http://h/c/p1.htm"},
      // Other rules and other transfer types give nothing (pages still concatenate).
      {Local("/c/"), 3, "p1.htm", ""},
      {Http(DT_HTTP_COD, folder, "m"), 5, "p1.htm", ""},
      {Http(7, folder, "m"), kMediaRule, "v.asf", ""},
      {Http(7, folder, "m"), kPageRule, "p1.htm", "http://h/c/p1.htm"},
  };
  // Each case gets a fresh cache, so only the transfer under test affects the address.
  for (auto& c : cases) {
    TDataCache cache;
    cache.Transfer = c.Transfer;
    EXPECT_EQ(cache.ResolveAddress(c.Rule, c.Name), c.Address)
        << "type " << int(c.Transfer.DataTransferType) << " rule " << c.Rule << " name " << c.Name;
  }
}

TEST(DataCache, StartsEmptyAndLocal) {
  TDataCache cache;
  EXPECT_EQ(cache.Transfer.DataTransferType, DT_LOCAL);
  EXPECT_EQ(cache.Transfer.LocalFolder + cache.Transfer.HttpFolder + cache.Transfer.MediaRoot, "");
  // With an empty local folder the name comes back unchanged.
  EXPECT_EQ(cache.ResolveAddress(kPageRule, "p.htm"), "p.htm");
}

TEST(DataCache, LocalFolderIsCutAtTheLastSeparator) {
  std::vector<std::pair<std::string, std::string>> cases = {
      {"/c/x.dat", "/c/"},       {"/c/", "/c/"}, {"x.dat", ""}, {"/srv/a:b/x.dat", "/srv/a:b/"},
      {"rel/dir/x", "rel/dir/"},
  };
  // The cut keeps the last forward slash; a path without one gives an empty folder, and a colon is
  // not a separator.
  for (auto& [path, folder] : cases) EXPECT_EQ(LocalFolderOf(path), folder) << path;
}

}  // namespace
}  // namespace kalvora
