#pragma once
// Three-way merges of the marks and the note of one courseware, so that two windows, two programs
// or two machines changing the same user-data file keep each other's changes. Each merge takes
// what this side last read or wrote (base), what it holds now (mine) and what the file holds now
// (theirs): a change made on one side only is taken; where both sides changed the same thing,
// both results are kept rather than one lost.
#include <cstddef>
#include <string>
#include <vector>

#include "recorded/userdata/UserData.h"

namespace kalvora {

// A mark is the pair of its time (to the millisecond) and its title; a change of either is the
// removal of one mark and the addition of another. Marks added on either side are in the result,
// marks removed on either side are not; a mark changed differently on both sides is there in both
// versions. The order is mine, with the marks only the other side has placed by time (before the
// first mark that is not earlier), as an added mark would be.
std::vector<RUserMark> MergeMarks(const std::vector<RUserMark>& base, const std::vector<RUserMark>& mine,
                                  const std::vector<RUserMark>& theirs);

// Line by line: lines added on either side are in the result, lines removed on either side are
// not. Where both sides changed the same stretch differently, the lines each wrote there are kept,
// theirs first, and a line both wrote stands once.
std::vector<std::string> MergeLines(const std::vector<std::string>& base,
                                    const std::vector<std::string>& mine,
                                    const std::vector<std::string>& theirs);

// The pairs of lines a longest common subsequence of the two texts matches are looked for with at most
// this many table cells (the lines neither side shares at its start and end, multiplied); beyond it the
// differing middle counts as changed whole, which keeps every line and costs no more memory.
inline constexpr std::size_t kMaxMergeCells = std::size_t(4) << 20;

}  // namespace kalvora
