/*
 * Turns a command's words into values. Each command registers its options with Flag, Text, Whole,
 * Number, Seconds or Custom, and its other words with Words or Word. Read walks the arguments
 * once, matches each option word by exact name and hands the value text to that option's setter.
 * Every typed option, ParseSeconds and ParseInt share ParseWhole and ParseNumber, so the same bad
 * text gets the same EUsage message wherever it appears. Setters write through references, so
 * every bound variable must outlive Read.
 */
#include "apps/lecture/OptionReader.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace lecture {
namespace {

// The whole text must be one number in [low, high]. from_chars refuses a leading "+" or space, and
// a "-" for unsigned types. The end check refuses trailing text such as "12x". A value beyond T's
// range comes back as result_out_of_range and is refused the same way. With low 1, high 60 and
// "0", the message ends "from 1 to 60, not "0"".
template <typename T>
T ParseWhole(const std::string& option, const std::string& text, T low, T high) {
  T v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < low || v > high)
    throw EUsage(option + " needs a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high) + ", not \"" + text + "\"");
  return v;
}

// Bounds as a person writes them: 0.01, 60, 86400.
std::string Shown(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// As with whole numbers, the text must be used up. from_chars also reads "1e3" as 1000 and reads
// "inf" and "nan", which isfinite then refuses.
double ParseNumber(const std::string& option, const std::string& text, double low, double high,
                   const std::string& unit) {
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v < low ||
      v > high)
    throw EUsage(option + " needs a number of " + unit + " from " + Shown(low) + " to " + Shown(high) +
                 ", not \"" + text + "\"");
  return v;
}

// A day is far beyond any run a person or a test asks for, and keeps the milliseconds in an int.
constexpr double MaxSeconds = 86400;

}  // namespace

double ParseSeconds(const std::string& option, const std::string& text) {
  return ParseNumber(option, text, 0, MaxSeconds, "seconds");
}

int ParseInt(const std::string& option, const std::string& text, int low, int high) {
  return ParseWhole(option, text, low, high);
}

TOptionReader& TOptionReader::Add(const std::string& name, bool takesValue, TTake set) {
  FOptions.push_back({name, takesValue, std::move(set)});
  return *this;
}

TOptionReader& TOptionReader::Flag(const std::string& name, bool& into) {
  return Add(name, false, [&into](const std::string&) { into = true; });
}

TOptionReader& TOptionReader::Text(const std::string& name, std::string& into) {
  return Add(name, true, [&into](const std::string& v) { into = v; });
}

TOptionReader& TOptionReader::Whole(const std::string& name, int& into, int low, int high) {
  // The name and bounds are copied into the setter, so its message still names the option after
  // the caller's strings are gone. ParseWhole's T follows from low and high.
  return Add(name, true, [=, &into](const std::string& v) { into = ParseWhole(name, v, low, high); });
}

TOptionReader& TOptionReader::Whole(const std::string& name, std::uint64_t& into, std::uint64_t low,
                                    std::uint64_t high) {
  return Add(name, true, [=, &into](const std::string& v) { into = ParseWhole(name, v, low, high); });
}

TOptionReader& TOptionReader::Whole(const std::string& name, std::uint32_t& into, std::uint32_t low,
                                    std::uint32_t high) {
  return Add(name, true, [=, &into](const std::string& v) { into = ParseWhole(name, v, low, high); });
}

TOptionReader& TOptionReader::Number(const std::string& name, double& into, double low, double high,
                                     const std::string& unit) {
  return Add(name, true, [=, &into](const std::string& v) { into = ParseNumber(name, v, low, high, unit); });
}

TOptionReader& TOptionReader::Seconds(const std::string& name, double& into) {
  return Number(name, into, 0, MaxSeconds, "seconds");
}

TOptionReader& TOptionReader::Custom(const std::string& name, TTake take) {
  return Add(name, true, std::move(take));
}

TOptionReader& TOptionReader::Words(TTake take) {
  FWords = std::move(take);
  return *this;
}

TOptionReader& TOptionReader::Word(std::string& into) {
  // The check looks at into itself, so a value already in into refuses even the first word. An
  // empty word "" leaves into empty, so one more word is still taken.
  return Words([&into](const std::string& word) {
    if (!into.empty()) throw EUsage("unexpected argument " + word);
    into = word;
  });
}

const TOptionReader::ROption* TOptionReader::Find(const std::string& name) const {
  for (const ROption& o : FOptions)
    if (o.Name == name) return &o;
  return nullptr;
}

// "--fps=30" splits at the first "=" and gives "30" to the setter. "--fps 30" takes the next word,
// whatever it begins with. "--fps=" gives "". A repeated option calls its setter again, so for
// Text and the number options the last value wins.
void TOptionReader::Read(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // "-" alone is a word (standard input, where a command takes it), as is anything after "--".
    if (word == "--") {
      for (++i; i < args.size(); ++i) {
        if (!FWords) throw EUsage("unexpected argument " + args[i]);
        FWords(args[i]);
      }
      return;
    }
    if (word.size() < 2 || word[0] != '-') {
      if (!FWords) throw EUsage("unexpected argument " + word);
      FWords(word);
      continue;
    }
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const ROption* option = Find(name);
    // A word such as "-5" is read as an option name and refused as unknown, so a negative number
    // can reach FWords only after "--".
    if (!option) throw EUsage("unknown option " + name);
    if (!option->TakesValue) {
      if (equals != std::string::npos) throw EUsage(name + " takes no value");
      option->Set({});
    } else if (equals != std::string::npos) {
      option->Set(word.substr(equals + 1));
    } else {
      if (i + 1 >= args.size()) throw EUsage(name + " needs a value");
      option->Set(args[++i]);
    }
    // Reached only after the setter returned, so a value the setter refused does not count the
    // option as given.
    FGiven.insert(name);
  }
}

}  // namespace lecture

namespace lecture {

void AddRunOptions(TOptionReader& reader, double& seconds, std::string& screenshot, std::string& script) {
  reader.Seconds("--seconds", seconds).Text("--screenshot", screenshot).Text("--script", script);
}

// --seconds refuses negatives, so a value below 0 can only be the caller's own default and stands
// for "not given".
void CheckRunOptions(double seconds, const std::string& screenshot, const std::string& script) {
  if (!screenshot.empty() && seconds < 0) throw EUsage("--screenshot needs --seconds");
  if (!screenshot.empty() && !script.empty())
    throw EUsage("--screenshot goes with a timed run; a script takes its own screenshots");
}

}  // namespace lecture
