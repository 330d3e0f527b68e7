// The engine's own cost: a step of a chain of null blocks against calling the
// same work through function pointers, and recording to disk at a fixed
// memory footprint.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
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

// Recording every output of the chain to CSV and VCD; the counter shows how
// much the peak memory grew over the run (it must not grow with the steps).
void BM_RecordToDisk(benchmark::State& state) {
  const long steps = state.range(0);
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  simhost::Engine engine("bench", {NULL_BLOCK_DIR});
  std::vector<simhost::PortRef> signals;
  for (int i = 0; i < kBlocks; ++i) {
    engine.addBlock(nodeName(i), "null_block", {});
    if (i) engine.connect({nodeName(i - 1), 0}, {nodeName(i), 0});
    signals.push_back({nodeName(i), 0});
  }
  engine.addRecorder(simhost::makeCsvRecorder((dir / "engine_bench.csv").string()), signals);
  engine.addRecorder(simhost::makeVcdRecorder((dir / "engine_bench.vcd").string(), "bench"),
                     signals);
  engine.compile();
  engine.run(1000);
  const long before = maxRssKb();
  for (auto _ : state) engine.run(steps);
  state.counters["rss_growth_kb"] = static_cast<double>(maxRssKb() - before);
  state.SetItemsProcessed(state.iterations() * steps);
  std::filesystem::remove(dir / "engine_bench.csv");
  std::filesystem::remove(dir / "engine_bench.vcd");
}
BENCHMARK(BM_RecordToDisk)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
