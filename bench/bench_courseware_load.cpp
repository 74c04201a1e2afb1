// Loading a large courseware (40 000 resources, about 5 MB of XML) as the player does, beside the
// floor of merely inflating and parsing the same bytes, so the cost of the model itself shows as
// the ratio between the two.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "recorded/model/DataEncryptDecrypt.h"
#include "recorded/model/KelCourseWare.h"
#include "recorded/model/KelUtils.h"

namespace {

// Used only in the stderr line; it matches the stream counts below, 24000 + 15999 + 1 = 40000.
constexpr int kResources = 40000;

// Built once, on the first call from whichever benchmark runs first, and shared by all of them.
// The build runs before any timed loop, so neither the XML generation nor the stderr line is
// measured.
const std::string& Container() {
  static const std::string container = [] {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kelcourseware ver=\"2.0\" "
        "id=\"1234567890\">\n<content>\n";
    struct {
      const char* name;
      const char* type;
      int count;
    } streams[] = {{"lecture", "ppthtmleffect", 24000}, {"mark", "string", 15999}, {"video", "asf", 1}};
    for (auto& s : streams) {
      xml += std::string("  <stream name=\"") + s.name + "\">\n    <resources>\n";
      for (int i = 0; i < s.count; ++i) {
        // Times are 1000 + (i * 7919) % 9000 ms, scattered in 1000..9999 rather than rising: i = 1
        // gives 8919, i = 2 gives 7838. The url puts 100 slides in each chapter, so i = 250 gives
        // chapter2/slides/slide250. The &amp; is the escaped form of & that an attribute value
        // needs.
        xml += "      <resource time=\"" + kalvora::FormatClockMs(1000 + (i * 7919) % 9000) + "\" type=\"" +
               s.type + "\" url=\"chapter" + std::to_string(i / 100) + "/slides/slide" + std::to_string(i) +
               "/step.htm?view=full&amp;n=" + std::to_string(i) + "\"/>\n";
      }
      xml += "    </resources>\n  </stream>\n";
    }
    xml += "</content>\n</kelcourseware>\n";
    std::fprintf(stderr, "courseware: %d resources, %zu bytes of XML\n", kResources, xml.size());
    // The floors below read the result as a four-byte little-endian length followed by a zlib
    // stream.
    return kalvora::TDataEncryptDecrypt::EncodeToString(xml, 6);
  }();
  return container;
}

// Each iteration builds a new model and a new istringstream over a copy of the container, so the
// copy is timed too. DoNotOptimize on StreamCount keeps the load from being dropped as unused.
void LoadCourseware(benchmark::State& state) {
  const std::string& c = Container();
  for (auto _ : state) {
    kalvora::TKelCourseWare cw;
    std::istringstream in(c);
    cw.LoadFromStream(in, false);
    benchmark::DoNotOptimize(cw.Root().StreamCount());
  }
  // main reads this floor's time to print the ratio; the label only names the floor in the table.
  state.SetLabel("floor=InflateAndParseFloor");
}

// One load runs before timing starts. Each timed iteration then loads again into the same, already
// filled model, passing true where LoadCourseware passes false.
void RefreshCourseware(benchmark::State& state) {
  const std::string& c = Container();
  kalvora::TKelCourseWare cw;
  std::istringstream first(c);
  cw.LoadFromStream(first, false);
  for (auto _ : state) {
    std::istringstream in(c);
    cw.LoadFromStream(in, true);
  }
  state.SetLabel("floor=InflateAndParseFloor");
}

// The floor: inflate into one buffer of the declared size and parse it, nothing else.
void InflateAndParseFloor(benchmark::State& state) {
  const std::string& c = Container();
  // Example: leading bytes 40 42 0F 00 give 0x000F4240, that is 1000000 bytes.
  uint32_t length = uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
                    uint32_t(uint8_t(c[3])) << 24;
  for (auto _ : state) {
    // Allocation and zero fill happen on every iteration, so they count toward the floor.
    std::string out(length, '\0');
    // uncompress takes n as the buffer's capacity and sets it to the bytes written; only those n
    // bytes are parsed.
    uLongf n = length;
    uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(c.data() + 4),
               uLong(c.size() - 4));
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(out.data(), n, pugi::parse_default, pugi::encoding_utf8));
  }
}

// The same decode as InflateAndParseFloor, shared by the floors that measure each half alone.
uint32_t LengthWord(const std::string& c) {
  return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
         uint32_t(uint8_t(c[3])) << 24;
}

// The two halves of the floor on their own, and the inflate half done by libdeflate, the inflater
// the load uses for whole containers.
void InflateFloor(benchmark::State& state) {
  const std::string& c = Container();
  uint32_t length = LengthWord(c);
  for (auto _ : state) {
    std::string out(length, '\0');
    uLongf n = length;
    uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(c.data() + 4),
               uLong(c.size() - 4));
    benchmark::DoNotOptimize(out.data());
  }
}

void InflateFloorLibdeflate(benchmark::State& state) {
  const std::string& c = Container();
  uint32_t length = LengthWord(c);
  // The decompressor is allocated once, outside the timed loop, and freed after it, so only
  // decompression is measured.
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    std::string out(length, '\0');
    size_t n = 0;
    libdeflate_zlib_decompress(d, c.data() + 4, c.size() - 4, out.data(), length, &n);
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_decompressor(d);
}

void ParseFloor(benchmark::State& state) {
  // The XML is decoded once, before timing, so each iteration times only the parse.
  const std::string xml = kalvora::TDataEncryptDecrypt::DecodeToString(Container());
  for (auto _ : state) {
    pugi::xml_document doc;
    benchmark::DoNotOptimize(
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8));
  }
}

void IndexAt(benchmark::State& state) {
  kalvora::TKelCourseWare cw;
  std::istringstream in(Container());
  cw.LoadFromStream(in, false);
  const kalvora::TKelStream& s = *cw.Root().FindStream("lecture");
  // end is the start time of the lecture stream's last resource. Each lookup then moves t forward
  // by 7919 and wraps it modulo end, spreading lookups across the stream instead of walking it in
  // order.
  uint32_t end = s.StartTime(s.ResourceCount() - 1), t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.IndexAt(t));
    t = (t + 7919) % end;
  }
}

BENCHMARK(LoadCourseware)->Unit(benchmark::kMillisecond);
BENCHMARK(RefreshCourseware)->Unit(benchmark::kMillisecond);
BENCHMARK(InflateAndParseFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(InflateFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(InflateFloorLibdeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseFloor)->Unit(benchmark::kMillisecond);
// No unit is set here, so results use the library's default, nanoseconds.
BENCHMARK(IndexAt);

// Prints the ratio of each load to the floor after the usual table.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  // Records adjusted real and CPU time under each benchmark's name, then prints the usual table. A
  // later run with the same name overwrites the earlier one.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) Times[r.benchmark_name()] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
    ConsoleReporter::ReportRuns(runs);
  }
  // Held in each benchmark's own unit; the loads and the floor all use milliseconds, so their
  // ratios are unit-free.
  std::map<std::string, std::pair<double, double>> Times;  // real, CPU
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto floor = reporter.Times.find("InflateAndParseFloor");
  // Ratios are printed only if the floor ran and both of its times are positive, which rules out
  // division by zero. A filter that skips the floor prints nothing extra.
  if (floor != reporter.Times.end() && floor->second.first > 0 && floor->second.second > 0) {
    auto [floorReal, floorCpu] = floor->second;
    for (const char* name : {"LoadCourseware", "RefreshCourseware"}) {
      auto it = reporter.Times.find(name);
      // A load left out by a filter is skipped.
      if (it == reporter.Times.end()) continue;
      auto [real, cpu] = it->second;
      // Example: real 120 ms against a floor of 40 ms prints ratio 3.00.
      std::printf("%-18s real %7.2f ms (floor %7.2f, ratio %.2f)   cpu %7.2f ms (floor %7.2f, ratio %.2f)\n",
                  name, real, floorReal, real / floorReal, cpu, floorCpu, cpu / floorCpu);
    }
  }
  benchmark::Shutdown();
  return 0;
}
