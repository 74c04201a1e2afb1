#include "recorded/model/DataCache.h"

#include <algorithm>

#include "recorded/model/KelUtils.h"

namespace kalvora {

namespace {

// Local coursewares may come from systems whose separator is "\"; their names are read with ours.
std::string LocalName(std::string name) {
  std::replace(name.begin(), name.end(), '\\', kPathSeparator);
  return name;
}

}  // namespace

std::string TDataCache::ResolveAddress(int rule, const std::string& name) const {
  const RDataTransfer& t = Transfer;
  if (rule == kPageRule) {
    // Plain concatenation: slide pages always come from beside the courseware.
    return t.DataTransferType == DT_LOCAL ? t.LocalFolder + LocalName(name) : t.HttpFolder + name;
  }
  if (rule != kMediaRule) return {};
  switch (t.DataTransferType) {
    case DT_LOCAL:
      return JoinPath(t.LocalFolder, LocalName(name), kPathSeparator);
    case DT_HTTP_COD:
      return JoinPath(t.MediaRoot, name, '/');
    case DT_HTTP_LIVE:
      return t.MediaRoot;  // every video of a live courseware is the live stream
    default:
      return {};
  }
}

std::string TDataCache::MediaPrefix() const {
  const RDataTransfer& t = Transfer;
  const auto withSeparator = [](std::string folder, char separator) {
    if (!folder.empty() && folder.back() != separator) folder += separator;
    return folder;
  };
  switch (t.DataTransferType) {
    case DT_LOCAL:
      return withSeparator(t.LocalFolder, kPathSeparator);
    case DT_HTTP_COD:
      return withSeparator(t.MediaRoot, '/');
    default:
      return {};
  }
}

std::string LocalFolderOf(const std::string& path) {
  auto cut = path.rfind(kPathSeparator);
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace kalvora
