#include "recorded/userdata/UserDataMerge.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

namespace kalvora {

namespace {

using TMarkKey = std::pair<std::uint32_t, std::string>;

std::map<TMarkKey, long> Counted(const std::vector<RUserMark>& marks) {
  std::map<TMarkKey, long> counts;
  for (auto& m : marks) ++counts[{m.Time, m.Text}];
  return counts;
}

long CountOf(const std::map<TMarkKey, long>& counts, const TMarkKey& key) {
  auto found = counts.find(key);
  return found == counts.end() ? 0 : found->second;
}

// How many of one mark the merge keeps. The same mark may stand twice (a changed mark keeps its
// place and may meet another one's time and title), so marks are counted, not just present.
long MergedCount(long base, long mine, long theirs) {
  if (mine == base) return theirs;
  if (theirs == base || mine == theirs) return mine;
  // Both sides changed how many there are: both changes are applied.
  return std::max(0L, theirs + mine - base);
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// For every line of base, the line of other that a longest common subsequence pairs it with, or
// kNone. The lines both share at their start and end are paired without the table.
std::vector<std::size_t> Pairing(const std::vector<std::string>& base,
                                 const std::vector<std::string>& other) {
  const std::size_t n = base.size(), m = other.size();
  std::vector<std::size_t> pair(n, kNone);
  std::size_t head = 0;
  while (head < n && head < m && base[head] == other[head]) {
    pair[head] = head;
    ++head;
  }
  std::size_t tail = 0;
  while (tail < n - head && tail < m - head && base[n - 1 - tail] == other[m - 1 - tail]) {
    pair[n - 1 - tail] = m - 1 - tail;
    ++tail;
  }
  const std::size_t rows = n - head - tail, cols = m - head - tail;
  if (rows == 0 || cols == 0 || rows > kMaxMergeCells / cols) return pair;
  // common[i][j]: the length of a longest common subsequence of the middles from row i and column j on.
  const std::size_t width = cols + 1;
  std::vector<std::uint32_t> common((rows + 1) * width, 0);
  auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return common[i * width + j]; };
  for (std::size_t i = rows; i-- > 0;)
    for (std::size_t j = cols; j-- > 0;)
      at(i, j) =
          base[head + i] == other[head + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
  for (std::size_t i = 0, j = 0; i < rows && j < cols;) {
    if (base[head + i] == other[head + j] && at(i, j) == at(i + 1, j + 1) + 1) {
      pair[head + i] = head + j;
      ++i;
      ++j;
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      ++i;
    } else {
      ++j;
    }
  }
  return pair;
}

using TLines = std::vector<std::string>;

TLines Slice(const TLines& lines, std::size_t from, std::size_t to) {
  return TLines(lines.begin() + static_cast<std::ptrdiff_t>(from),
                lines.begin() + static_cast<std::ptrdiff_t>(to));
}

// The lines of side from..to that no base line from baseFrom..baseTo is paired with: the ones it added.
TLines Added(const TLines& side, std::size_t from, std::size_t to, const std::vector<std::size_t>& pairing,
             std::size_t baseFrom, std::size_t baseTo) {
  std::vector<bool> kept(to - from, false);
  for (std::size_t o = baseFrom; o < baseTo; ++o)
    if (pairing[o] != kNone) kept[pairing[o] - from] = true;
  TLines added;
  for (std::size_t i = from; i < to; ++i)
    if (!kept[i - from]) added.push_back(side[i]);
  return added;
}

// Both texts, the lines they share once: between two shared lines, first, then second.
TLines Union(const TLines& first, const TLines& second) {
  const std::vector<std::size_t> pairing = Pairing(first, second);
  TLines both;
  std::size_t j = 0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (pairing[i] == kNone) {
      both.push_back(first[i]);
      continue;
    }
    // The lines of second before the shared one, then the shared one.
    for (; j < pairing[i]; ++j) both.push_back(second[j]);
    both.push_back(first[i]);
    j = pairing[i] + 1;
  }
  both.insert(both.end(), second.begin() + static_cast<std::ptrdiff_t>(j), second.end());
  return both;
}

}  // namespace

std::vector<RUserMark> MergeMarks(const std::vector<RUserMark>& base, const std::vector<RUserMark>& mine,
                                  const std::vector<RUserMark>& theirs) {
  // Only one side changed anything: that side's list, in its own order (a changed mark keeps its
  // place, even out of time order).
  if (mine == base) return theirs;
  if (theirs == base || mine == theirs) return mine;
  const auto b = Counted(base), m = Counted(mine), t = Counted(theirs);
  std::map<TMarkKey, long> left;
  for (const auto* counts : {&b, &m, &t})
    for (auto& [key, count] : *counts)
      left[key] = MergedCount(CountOf(b, key), CountOf(m, key), CountOf(t, key));
  std::vector<RUserMark> merged;
  for (auto& mark : mine) {
    long& n = left[{mark.Time, mark.Text}];
    if (n > 0) {
      merged.push_back(mark);
      --n;
    }
  }
  for (auto& mark : theirs) {
    long& n = left[{mark.Time, mark.Text}];
    if (n <= 0) continue;
    auto before =
        std::find_if(merged.begin(), merged.end(), [&](const RUserMark& x) { return x.Time >= mark.Time; });
    merged.insert(before, mark);
    --n;
  }
  return merged;
}

std::vector<std::string> MergeLines(const TLines& base, const TLines& mine, const TLines& theirs) {
  if (mine == base) return theirs;
  if (theirs == base || mine == theirs) return mine;
  const std::vector<std::size_t> toMine = Pairing(base, mine), toTheirs = Pairing(base, theirs);
  TLines merged;
  std::size_t o = 0, a = 0, b = 0;
  for (;;) {
    // Lines all three share, in step.
    while (o < base.size() && toMine[o] == a && toTheirs[o] == b) {
      merged.push_back(base[o]);
      ++o, ++a, ++b;
    }
    if (o == base.size() && a == mine.size() && b == theirs.size()) break;
    // Up to the next base line both sides still hold (or to the end): a stretch one or both changed.
    std::size_t next = o;
    while (next < base.size() && (toMine[next] == kNone || toTheirs[next] == kNone)) ++next;
    const std::size_t endMine = next < base.size() ? toMine[next] : mine.size();
    const std::size_t endTheirs = next < base.size() ? toTheirs[next] : theirs.size();
    const TLines was = Slice(base, o, next), ours = Slice(mine, a, endMine),
                 other = Slice(theirs, b, endTheirs);
    if (ours == was) {
      merged.insert(merged.end(), other.begin(), other.end());
    } else if (other == was || ours == other) {
      merged.insert(merged.end(), ours.begin(), ours.end());
    } else {
      // Both changed this stretch. Each of its base lines is gone from one side at least, and so from
      // the result; what each side wrote in its place stays, theirs first.
      const TLines both =
          Union(Added(theirs, b, endTheirs, toTheirs, o, next), Added(mine, a, endMine, toMine, o, next));
      merged.insert(merged.end(), both.begin(), both.end());
    }
    o = next, a = endMine, b = endTheirs;
  }
  return merged;
}

}  // namespace kalvora
