// lecture inspect: loads a courseware the way the player does and shows its tree.
#include <climits>
#include <cstdio>
#include <string>

#include "apps/lecture/Command.h"
#include "apps/lecture/CoursewareInput.h"
#include "apps/lecture/OptionReader.h"
#include "apps/lecture/ReadyProgram.h"
#include "recorded/model/KelCourseWare.h"
#include "recorded/model/KelUtils.h"

namespace lecture {
namespace {

using kalvora::TKelResource;
using kalvora::TKelStream;

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string TypeName(const TKelResource& r) {
  // Uses the name table when TypeCode indexes into it; a code past its end falls back to the
  // resource's own TypeName().
  return r.TypeCode < kalvora::TypeNames.size() ? std::string(kalvora::TypeNames[r.TypeCode]) : r.TypeName();
}

struct ROptions {
  std::string Path;
  // Times in milliseconds to look up with IndexAt, kept in the order given, duplicates included.
  std::vector<uint32_t> At;
  bool AsJson = false;
};

ROptions ParseArgs(const std::vector<std::string>& args) {
  ROptions o;
  TOptionReader()
      .Flag("--json", o.AsJson)
      .Custom("--at",
              [&](const std::string& v) {
                // --at may repeat; each value must lie in 0..INT32_MAX before it is stored
                // unsigned.
                o.At.push_back(static_cast<uint32_t>(ParseInt("--at", v, 0, INT32_MAX)));
              })
      .Word(o.Path)
      .Read(args);
  if (o.Path.empty()) throw EUsage("expected a courseware file");
  return o;
}

// Emits one stream object: every resource with its index, time, start and type, and for enabled
// streams an indexAt object mapping each --at time to the index IndexAt returns.
std::string StreamJson(const TKelStream& s, const std::vector<uint32_t>& at, bool enabled) {
  std::string out = "{\"name\":" + Json(s.Name()) + ",\"enabled\":" + (s.Enabled() ? "true" : "false") +
                    ",\"type\":" + std::to_string(s.TypeCode) + ",\"resources\":[";
  for (int i = 0; i < s.ResourceCount(); ++i) {
    const TKelResource& r = *s.GetResource(i);
    if (i) out += ",";
    out += "{\"index\":" + std::to_string(i) + ",\"time\":" + std::to_string(r.Time) +
           ",\"start\":" + std::to_string(s.StartTime(i)) + ",\"type\":" + std::to_string(r.TypeCode) +
           ",\"typeName\":" + Json(TypeName(r)) + ",\"url\":" + Json(r.Url) + "}";
  }
  out += "]";
  if (enabled) {
    out += ",\"indexAt\":{";
    for (size_t i = 0; i < at.size(); ++i) {
      // JSON keys must be strings, so the time is quoted: --at 500 gives "500":N, and a repeated
      // time repeats its key.
      out += (i ? "," : "") + Json(std::to_string(at[i])) + ":" + std::to_string(s.IndexAt(at[i]));
    }
    out += "}";
  }
  return out + "}";
}

void PrintStreamText(const TKelStream& s, const std::vector<uint32_t>& at, bool enabled) {
  std::printf("stream %s  enabled=%s type=%u resources=%d\n", s.Name().c_str(),
              s.Enabled() ? "true" : "false", unsigned(s.TypeCode), s.ResourceCount());
  for (int i = 0; i < s.ResourceCount(); ++i) {
    const TKelResource& r = *s.GetResource(i);
    // The text form shows the same fields; the start time goes through FormatClockMs instead of
    // raw milliseconds.
    std::printf("  %5d  time %-10u start %s  type %3u %-14s %s\n", i, r.Time,
                kalvora::FormatClockMs(s.StartTime(i)).c_str(), unsigned(r.TypeCode), TypeName(r).c_str(),
                r.Url.c_str());
  }
  // Disabled streams list their resources but get no IndexAt lookups, matching the JSON form.
  if (!enabled) return;
  for (uint32_t t : at) std::printf("  at %u: %d\n", t, s.IndexAt(t));
}

int Inspect(const std::vector<std::string>& args) {
  ROptions o = ParseArgs(args);
  kalvora::TKelCourseWare cw;
  LoadCoursewareFile(cw, o.Path);
  // The length the player shows: its videos are found beside the courseware.
  CountMediaLengths();
  // The base path is set to the courseware's folder before GetLength is read below.
  cw.Root().SetBasePath(CoursewareFolder(o.Path));
  // A missing ver attribute prints as null in JSON and as (none) in text.
  std::optional<std::string> ver = cw.RootElement().GetAttribute("ver");
  uint32_t length = cw.GetLength();
  const kalvora::TKelComposite& root = cw.Root();
  if (o.AsJson) {
    std::string out = "{\"ver\":" + (ver ? Json(*ver) : std::string("null")) + ",\"id\":" + Json(cw.Id()) +
                      ",\"length\":" + std::to_string(length) + ",\"streams\":[";
    for (int i = 0; i < root.StreamCount(); ++i)
      out += (i ? "," : "") + StreamJson(*root.GetStream(i), o.At, true);
    out += "],\"disabled\":[";
    for (int i = 0; i < root.DisabledStreamCount(); ++i) {
      out += (i ? "," : "") + StreamJson(*root.GetDisabledStream(i), o.At, false);
    }
    // The disabled array and the outer object are closed here, in the format string.
    std::printf("%s]}\n", out.c_str());
    return 0;
  }
  std::printf("version  %s\nid       %s\nlength   %u ms (%s)\n", ver ? ver->c_str() : "(none)",
              cw.Id().c_str(), length, kalvora::FormatClockMs(length).c_str());
  for (int i = 0; i < root.StreamCount(); ++i) PrintStreamText(*root.GetStream(i), o.At, true);
  for (int i = 0; i < root.DisabledStreamCount(); ++i)
    PrintStreamText(*root.GetDisabledStream(i), o.At, false);
  return 0;
}

TRegisterCommand reg({"inspect", "IN [--at MS]... [--json]",
                      "load a courseware (container or XML document) as the player does and show its streams "
                      "and resources",
                      Inspect});

}  // namespace
}  // namespace lecture
