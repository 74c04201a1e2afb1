#pragma once
// The plain ordered scan over a stream's start times: the reference the binary search inside
// TKelStream::IndexAt must always agree with (shared by the tests and the fuzz target).
#include <cstdint>

#include "recorded/model/KelBase.h"

namespace kalvora {

inline int ScanIndexAt(const TKelStream& s, uint32_t t) {
  int n = s.ResourceCount();
  if (n == 0 || t < s.StartTime(0)) return -1;
  if (t >= s.StartTime(n - 1)) return n - 1;
  for (int i = 0;; ++i) {
    if (s.StartTime(i) == t) return i;
    if (s.StartTime(i) > t) return i - 1;
  }
}

}  // namespace kalvora
