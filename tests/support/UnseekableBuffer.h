#pragma once
// A stream buffer that cannot seek, like an HTTP body read as it arrives: readers cannot learn its
// size up front.
#include <ios>
#include <sstream>

namespace lecture::test {

class TUnseekableBuffer : public std::stringbuf {
 public:
  using std::stringbuf::stringbuf;

 protected:
  pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override {
    return pos_type(-1);
  }
  pos_type seekpos(pos_type, std::ios_base::openmode) override { return pos_type(-1); }
};

}  // namespace lecture::test
