// The on-demand step with an index of 100 000 entries (goal: well under 1 us per tick): the whole
// tick as the timer runs it, the search alone, and the scan of the whole index that a search saves.
#include <benchmark/benchmark.h>

#include <random>

#include "common/platform/VirtualScheduler.h"
#include "live/screen/OnDemandIndex.h"

namespace {

using namespace tovik;

constexpr std::int32_t kEntries = 100000;

// Entries two to six seconds apart, with a few equal times, as a long recording's index has them.
std::vector<TOBCKelInfo> LongIndex() {
  std::vector<TOBCKelInfo> entries(kEntries);
  std::mt19937 random(3);
  std::uint32_t t = 0;
  for (std::int32_t i = 0; i < kEntries; ++i) {
    entries[i] = {"entry", t, "x.htm", i, "FLASH"};  // a type that only announces itself
    if (random() % 50) t += 2000 + random() % 4000;
  }
  return entries;
}

// Positions of a playing media, 100 ms apart, from somewhere in the recording.
std::vector<std::uint32_t> Positions(const std::vector<TOBCKelInfo>& entries) {
  std::vector<std::uint32_t> positions;
  std::mt19937 random(5);
  const std::uint32_t end = entries.back().Time + 5000;
  for (int i = 0; i < 4096; ++i) positions.push_back(random() % end);
  return positions;
}

// The player side of a tick: its position and nothing else.
class TBenchHost final : public ISessionHost {
 public:
  std::uint32_t Position = 0;
  lecture::IScheduler& Scheduler() override { return FClock; }
  lecture::ITimer& TimerKel() override { return *FTimer; }
  QObject* ScreenWindowObject() override { return nullptr; }
  std::string LivingBrAddress() const override { return {}; }
  int32_t BroadCastType() const override { return 1; }
  int32_t Mode() const override { return 2; }
  int32_t PlayState() const override { return 2; }
  void SetPlayState(int32_t) override {}
  void SetIndexPanelVisible(bool) override {}
  void SetPositionBarsEnabled(bool) override {}
  void SetPositionKnobsEnabled(bool) override {}
  void SetPauseButtonsEnabled(bool) override {}
  void SetScreenAutoFlip(bool) override {}
  void NavigateWebBrowser(const std::string&) override {}
  void FlashWebBrowserPanel() override {}
  void ClearIndexList() override {}
  void ShowVideoOnly() override {}
  void ShowScreenOnly() override {}
  void ResetVolumeKnobs(bool) override {}
  void AddIndexRows(const std::vector<RIndexRow>&) override {}
  void SelectIndexRow(std::int32_t) override {}
  std::uint32_t ShowPosition() override { return Position; }
  bool CreatePlayer() override { return true; }
  void OpenMedia(const std::string&) override {}
  void StopPlayer() override {}
  void ReleasePlayer() override {}
  void SeekToStoredPosition() override {}
  void ShowMessage(const std::string&, const std::string&) override {}

 private:
  lecture::TVirtualScheduler FClock;
  std::unique_ptr<lecture::ITimer> FTimer = FClock.CreateTimer();
};

void BM_OnDemandTick(benchmark::State& state) {
  IndexEntries = LongIndex();
  EntryCount = kEntries;
  IndexSorted = true;
  ScreenWindow = nullptr;  // announcements go nowhere: the step is measured, not the drawing
  // Playing on from a random point: most ticks find the entry already shown.
  const std::uint32_t start = IndexEntries[kEntries / 2].Time, end = IndexEntries.back().Time + 5000;
  std::uint32_t position = start;
  TBenchHost host;
  for (auto _ : state) {
    position = position >= end ? start : position + 100;
    host.Position = position;
    OnDemandScreenStep(host);
  }
  benchmark::DoNotOptimize(LastShownIndex);
}
BENCHMARK(BM_OnDemandTick);

void BM_DueIndexEntry(benchmark::State& state) {
  const auto entries = LongIndex();
  const auto positions = Positions(entries);
  const bool sorted = state.range(0) != 0;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DueIndexEntry(entries.data(), kEntries, sorted, positions[i++ & 4095]));
  }
  state.SetLabel(sorted ? "search" : "scan");
}
BENCHMARK(BM_DueIndexEntry)->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
