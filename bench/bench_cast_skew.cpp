// The skew between the teacher's video and screen as `lecture watch` shows them. The benchmark runs
// the black-box test that measures it (tests/apps/cast_skew.sh: a test camera showing its own time
// and a numbered slide twice a second, cast with `lecture cast` over HTTP behind `lecture serve`,
// the viewer screenshot about 25 times a second and each screenshot read back) on Qt's offscreen
// platform, and reports its figures: at each change of slide, the video's time less the slide's
// (positive: the screen late behind the video), exact to about half the time between two
// screenshots plus half a camera frame (±40 ms).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

namespace {

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void BM_CastSkew(benchmark::State& state) {
#ifndef LECTURE_TESTKIT
  // A build without the tests has no test kit to read the screenshots.
  state.SkipWithError("built without the tests (lecture_testkit)");
  return;
#else
  // Another build's program may be held against this one's.
  const std::string program =
      std::getenv("LECTURE_PROGRAM") ? std::getenv("LECTURE_PROGRAM") : LECTURE_PROGRAM;
  const std::filesystem::path work = std::filesystem::temp_directory_path() / "bench_cast_skew";
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);
  std::filesystem::create_symlink(LECTURE_TESTKIT, work / "lecture_testkit");
  const std::string command = "QT_QPA_PLATFORM=offscreen bash " +
                              Quoted(std::string(LECTURE_SOURCE_DIR) + "/tests/apps/cast_skew.sh") + " " +
                              Quoted(program) + " " + Quoted(LECTURE_SOURCE_DIR) + " " +
                              Quoted(work.string()) + " 2>&1";
  double median = 0, p99 = 0, changes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    FILE* run = popen(command.c_str(), "r");
    if (!run) {
      state.SkipWithError("cannot run cast_skew.sh");
      return;
    }
    std::string output;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), run)) output += buffer.data();
    const int status = pclose(run);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    std::smatch m;
    if (!std::regex_search(output, m, std::regex(R"(skew_median_ms=(-?\d+) skew_p99_ms=(\d+))"))) {
      std::fputs(output.c_str(), stderr);
      state.SkipWithError("cast_skew.sh measured no skew");
      return;
    }
    median = std::stod(m[1]);
    p99 = std::stod(m[2]);
    if (std::regex_search(output, m, std::regex(R"((\d+) changes of slide)"))) changes = std::stod(m[1]);
    if (status != 0) std::fputs(output.c_str(), stderr);
  }
  state.counters["skew_median_ms"] = median;
  state.counters["skew_p99_ms"] = p99;
  state.counters["changes"] = changes;
  std::filesystem::remove_all(work);
#endif
}

}  // namespace

BENCHMARK(BM_CastSkew)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
