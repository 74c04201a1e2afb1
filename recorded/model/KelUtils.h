#pragma once
// Clock text of courseware times and the two path routines every address in the recorded player
// is built with. Times are 32-bit milliseconds read as unsigned: hours are not limited to two
// digits and never wrap at 24.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kalvora {

struct RClockParts {
  uint32_t Hours = 0;
  uint32_t Minutes = 0;
  uint32_t Seconds = 0;
  uint32_t Milliseconds = 0;
};

// A clock text that is not one.
struct EClockError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

RClockParts SplitClock(uint32_t ms);
// "hh:mm:ss.zzz", as written into documents.
std::string FormatClockMs(uint32_t ms);
// "hh:mm:ss", milliseconds dropped, as shown in lists.
std::string FormatClock(uint32_t ms);
// Pieces split at ":", "." and line breaks; hours, minutes, seconds and an optional fourth piece
// taken as milliseconds exactly as written ("7" is 7 ms). EClockError with fewer than three pieces
// or a piece that is not an integer.
uint32_t ParseClock(std::string_view text);

// A clock text that reads, but as no time 32-bit milliseconds can hold: ParseClock would wrap it round.
struct EClockRange : EClockError {
  using EClockError::EClockError;
};
// As ParseClock, but a time beyond the latest 32-bit milliseconds hold (1193:02:47.295) or with a
// negative piece is EClockRange rather than another time.
uint32_t ParseClockInRange(std::string_view text);

// The address up to and including its last "/"; empty when it has none.
std::string UrlFolder(std::string_view address);
// base + separator + name, with exactly one separator put between them when both are non-empty
// (only one leading separator of name is dropped; the other kind of slash is left alone).
std::string JoinPath(std::string_view base, std::string_view name, char separator);

}  // namespace kalvora
