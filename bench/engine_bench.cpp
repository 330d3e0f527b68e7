// The engine's own cost: a step of a chain of null blocks against calling the
// same work through function pointers, and recording every signal, each
// changing at every step, to CSV and to VCD at a fixed memory footprint.
// Ratios against the goals are printed at the end.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine.h"
#include "recorders.h"

namespace {

constexpr int kBlocks = 8;

// "n<i>", built by appending: GCC 12 warns falsely (-Wrestrict) on "n" + string.
std::string nodeName(int i) {
  return std::string("n").append(std::to_string(i));
}

simhost::Engine& chain() {
  static simhost::Engine* engine = [] {
    auto* e = new simhost::Engine("bench", {NULL_BLOCK_DIR});
    for (int i = 0; i < kBlocks; ++i) {
      e->addBlock(nodeName(i), "null_block", {});
      if (i) e->connect({nodeName(i - 1), 0}, {nodeName(i), 0});
    }
    e->compile();
    return e;
  }();
  return *engine;
}

// Two callbacks per block per step.
void BM_EngineStep(benchmark::State& state) {
  simhost::Engine& engine = chain();
  const long steps = 100000;
  for (auto _ : state) {
    const simhost::RunResult r = engine.run(steps);
    if (!r.ok) state.SkipWithError(r.message.c_str());
  }
  state.SetItemsProcessed(state.iterations() * steps * kBlocks * 2);
  state.counters["ns_per_callback"] =
      benchmark::Counter(static_cast<double>(state.iterations() * steps * kBlocks * 2),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineStep)->Unit(benchmark::kMillisecond);

// Baseline: the same per-callback work, called through function pointers.
struct Bare {
  double state = 0, output = 0;
  const double* input = nullptr;
};
using BareCall = void (*)(Bare&);
__attribute__((noinline)) void bareOutputs(Bare& b) {
  b.output = b.state;
}
__attribute__((noinline)) void bareUpdate(Bare& b) {
  b.state = *b.input + 1.0;
}

void BM_DirectCalls(benchmark::State& state) {
  std::vector<Bare> blocks(kBlocks);
  static double zero = 0;
  for (int i = 0; i < kBlocks; ++i) blocks[i].input = i ? &blocks[i - 1].output : &zero;
  volatile BareCall outputs = bareOutputs, update = bareUpdate;
  const long steps = 100000;
  for (auto _ : state) {
    for (Bare& b : blocks) b.state = b.output = 0;
    for (long k = 0; k < steps; ++k) {
      for (Bare& b : blocks) outputs(b);
      for (Bare& b : blocks) update(b);
    }
    benchmark::DoNotOptimize(blocks.back().output);
  }
  state.SetItemsProcessed(state.iterations() * steps * kBlocks * 2);
  state.counters["ns_per_callback"] =
      benchmark::Counter(static_cast<double>(state.iterations() * steps * kBlocks * 2),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DirectCalls)->Unit(benchmark::kMillisecond);

long maxRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

enum Format { kCsv = 0, kVcd = 1 };

// A ring of null blocks (the last drives the first), so that every output
// grows by one at every step: each recorder writes every signal every step.
// Arguments: the format, the steps. Counters: nanoseconds per signal and
// step (the blocks' own steps included), and how much the peak memory grew
// over the run.
void BM_RecordToDisk(benchmark::State& state) {
  const Format format = static_cast<Format>(state.range(0));
  const long steps = state.range(1);
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("engine_bench_" + std::to_string(getpid()) + (format == kCsv ? ".csv" : ".vcd"));
  simhost::Engine engine("bench", {NULL_BLOCK_DIR});
  std::vector<simhost::PortRef> signals;
  for (int i = 0; i < kBlocks; ++i) {
    engine.addBlock(nodeName(i), "null_block", {});
    engine.connect({nodeName((i + kBlocks - 1) % kBlocks), 0}, {nodeName(i), 0});
    signals.push_back({nodeName(i), 0});
  }
  engine.addRecorder(format == kCsv ? simhost::makeCsvRecorder(file.string())
                                    : simhost::makeVcdRecorder(file.string(), "bench"),
                     signals);
  engine.compile();
  engine.run(1000);
  const long before = maxRssKb();
  for (auto _ : state) {
    const simhost::RunResult r = engine.run(steps);
    if (!r.ok || !r.writeError.empty()) state.SkipWithError((r.message + r.writeError).c_str());
  }
  state.counters["rss_growth_kb"] = static_cast<double>(maxRssKb() - before);
  state.counters["ns_per_signal_step"] =
      benchmark::Counter(static_cast<double>(state.iterations() * steps * kBlocks),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * steps);
  std::filesystem::remove(file);
}
BENCHMARK(BM_RecordToDisk)
    ->ArgNames({"vcd", "steps"})
    ->Args({kCsv, 10000})
    ->Args({kCsv, 1000000})
    ->Args({kVcd, 10000})
    ->Args({kVcd, 1000000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Prints as usual and keeps each run's time per iteration and counters.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      times_[run.benchmark_name()] = run.GetAdjustedRealTime();
      for (const auto& [name, counter] : run.counters) {
        counters_[run.benchmark_name() + ":" + name] = counter.value;
      }
    }
  }

  void printRatio(const char* what, const std::string& name, const std::string& baseline,
                  double goal) {
    const auto a = times_.find(name);
    const auto b = times_.find(baseline);
    if (a == times_.end() || b == times_.end()) return;
    const double ratio = a->second / b->second;
    std::printf("%-40s %8.2fx  (goal <= %.2f)%s\n", what, ratio, goal,
                ratio <= goal ? "" : "  MISSED");
  }

  // The peak-memory growth of the long run over the short one.
  void printGrowth(const char* what, const std::string& shortRun, const std::string& longRun,
                   double goalKb) {
    const auto a = counters_.find(longRun + ":rss_growth_kb");
    const auto b = counters_.find(shortRun + ":rss_growth_kb");
    if (a == counters_.end() || b == counters_.end()) return;
    const double growth = a->second - b->second;
    std::printf("%-40s %8.0f kB (goal <= %.0f kB)%s\n", what, growth, goalKb,
                growth <= goalKb ? "" : "  MISSED");
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, double> counters_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios (same run):\n");
  reporter.printRatio("engine step / direct calls", "BM_EngineStep", "BM_DirectCalls", 1.3);
  // Flat: what 10^6 steps add over 10^4, well under what the files hold.
  constexpr double kFlatKb = 1024;
  reporter.printGrowth("CSV memory, 10^6 over 10^4 steps",
                       "BM_RecordToDisk/vcd:0/steps:10000/iterations:1",
                       "BM_RecordToDisk/vcd:0/steps:1000000/iterations:1", kFlatKb);
  reporter.printGrowth("VCD memory, 10^6 over 10^4 steps",
                       "BM_RecordToDisk/vcd:1/steps:10000/iterations:1",
                       "BM_RecordToDisk/vcd:1/steps:1000000/iterations:1", kFlatKb);
  benchmark::Shutdown();
  return 0;
}
