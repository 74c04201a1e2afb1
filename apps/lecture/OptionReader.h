#pragma once
// The command line of every lecture command is read here: each command declares its options and
// where their values go, and the reader walks the words, checks the numbers and refuses the rest
// with EUsage. One reader keeps the commands' errors alike ("--fps needs ...", "unknown option
// --x") and gives every option both spellings, "--name VALUE" and "--name=VALUE".
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "apps/lecture/Command.h"

namespace lecture {

class TOptionReader {
 public:
  using TTake = std::function<void(const std::string& value)>;

  // An option without a value.
  TOptionReader& Flag(const std::string& name, bool& into);
  // An option whose value is taken as it stands (a path, an address).
  TOptionReader& Text(const std::string& name, std::string& into);
  // Whole numbers within [low, high].
  TOptionReader& Whole(const std::string& name, int& into, int low, int high);
  TOptionReader& Whole(const std::string& name, std::uint64_t& into, std::uint64_t low, std::uint64_t high);
  TOptionReader& Whole(const std::string& name, std::uint32_t& into, std::uint32_t low, std::uint32_t high);
  // A finite number within [low, high]; `unit` names it in the error ("frames per second").
  TOptionReader& Number(const std::string& name, double& into, double low, double high,
                        const std::string& unit);
  // Seconds from 0 to a day.
  TOptionReader& Seconds(const std::string& name, double& into);
  // Any other option with a value: `take` checks and keeps it, throwing EUsage to refuse it.
  TOptionReader& Custom(const std::string& name, TTake take);

  // The words that are not options, in order; without one, any such word is refused.
  TOptionReader& Words(TTake take);
  // At most one word, kept in `into`; a second one is refused.
  TOptionReader& Word(std::string& into);

  // Reads the words; throws EUsage at the first it cannot take. May be called once.
  void Read(const std::vector<std::string>& args);
  // Whether an option was on the command line (for options that only make sense with others).
  bool Given(const std::string& name) const { return FGiven.count(name) > 0; }

 private:
  struct ROption {
    std::string Name;
    bool TakesValue;
    TTake Set;
  };
  TOptionReader& Add(const std::string& name, bool takesValue, TTake set);
  const ROption* Find(const std::string& name) const;

  std::vector<ROption> FOptions;
  TTake FWords;
  std::set<std::string> FGiven;
};

// The same checks for numbers found elsewhere than as an option's value (inside another value).
double ParseSeconds(const std::string& option, const std::string& text);
int ParseInt(const std::string& option, const std::string& text, int low, int high);

}  // namespace lecture

namespace lecture {

// The options of a window program's run (play, watch, demo): --seconds for a timed run that may end
// in a --screenshot, or --script for a host script that takes its own.
void AddRunOptions(TOptionReader& reader, double& seconds, std::string& screenshot, std::string& script);
void CheckRunOptions(double seconds, const std::string& screenshot, const std::string& script);

}  // namespace lecture
