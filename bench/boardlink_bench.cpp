// boardlink on the simulated card: steps per second of a block with four
// 32-bit inputs and four outputs in single-step mode, run by the engine,
// against a loop making the same driver calls directly (4 reads, 4 writes and
// the two step-control writes per step) on a second card. Goal: the block at
// most 1.2 times the direct calls.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine.h"
#include "goal_report.h"
#include "mexhost.h"
#include "velkor.h"

namespace {

namespace fs = std::filesystem;

constexpr long kSteps = 100000;

fs::path scratch(const std::string& name) {
  return fs::temp_directory_path() / ("boardlink_bench_" + std::to_string(getpid()) + name);
}

// A boardlink block on card 0 fed by four constants.
simhost::Engine* cosimModel(const char* ports, int inputs, double sstep) {
  auto* e = new simhost::Engine("bench", {BOARDLINK_DIR});
  e->addBlock("card", "boardlink",
              {mexhost::createString(ports), mexhost::createScalar(0),
               mexhost::createString(scratch(".bit").string()), mexhost::createScalar(100.0),
               mexhost::createScalar(sstep), mexhost::createScalar(1)});
  e->addConstant("c", {1.0, 2.0, 3.0, 4.0});
  for (int i = 0; i < inputs; ++i) e->connect({"c", i}, {"card", i});
  e->compile();
  return e;
}

void runSteps(benchmark::State& state, simhost::Engine& engine) {
  for (auto _ : state) {
    const simhost::RunResult r = engine.run(kSteps);
    if (!r.ok) state.SkipWithError(r.message.c_str());
  }
  state.counters["steps_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kSteps), benchmark::Counter::kIsRate);
}

void BM_BoardlinkSteps(benchmark::State& state) {
  static simhost::Engine* engine = cosimModel(
      "a,in,u,32,0;b,in,u,32,0;c,in,u,32,0;d,in,u,32,0;"
      "w,out,u,32,0;x,out,u,32,0;y,out,u,32,0;z,out,u,32,0;",
      4, 1);
  runSteps(state, *engine);
}
BENCHMARK(BM_BoardlinkSteps)->Unit(benchmark::kMillisecond);

// The engine's fixed cost per step: a block without ports that makes no
// driver call after start-up.
void BM_BoardlinkWithoutPorts(benchmark::State& state) {
  static simhost::Engine* engine = cosimModel("", 0, 0);
  runSteps(state, *engine);
}
BENCHMARK(BM_BoardlinkWithoutPorts)->Unit(benchmark::kMillisecond);

void BM_DirectDriverCalls(benchmark::State& state) {
  VELKOR2_HANDLE h = 0;
  if (VELKOR2_OpenCardByIndex(1, &h) != 0 ||
      VELKOR2_ConfigureFromFile(h, scratch(".bit").c_str()) != 0) {
    state.SkipWithError("card 1 cannot be opened and configured");
    return;
  }
  VELKOR2_Write(h, 2, 0, 0x40300, 2, 4);
  for (auto _ : state) {
    for (long s = 0; s < kSteps; ++s) {
      for (uint32_t k = 0; k < 4; ++k) {
        uint32_t word = 0;
        VELKOR2_Read(h, 2, 0, 0x40400 + 4 * k, &word, 4);
        benchmark::DoNotOptimize(word);
      }
      for (uint32_t k = 0; k < 4; ++k) VELKOR2_Write(h, 2, 0, 0x40400 + 4 * k, k + 1, 4);
      VELKOR2_Write(h, 2, 0, 0x40300, 3, 4);
      VELKOR2_Write(h, 2, 0, 0x40300, 2, 4);
    }
  }
  VELKOR2_CloseCard(h);
  state.counters["steps_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kSteps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DirectDriverCalls)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Two simulated cards without a call log, set before the driver's first call.
  std::ofstream(scratch(".bit")) << "bitstream\n";
  std::ofstream(scratch(".toml")) << "[[card]]\nmodel = 10\n[[card]]\nmodel = 10\n";
  setenv("VELKOR_SIM_CONFIG", scratch(".toml").c_str(), 1);
  benchgoal::GoalReporter reporter;
  const bool ran = benchgoal::runRepeated(argc, argv, reporter);
  if (ran) {
    std::printf("\nRatios (CPU time per step, same run):\n");
    reporter.check("boardlink steps / direct driver calls", "BM_BoardlinkSteps",
                   "BM_DirectDriverCalls", 1.2);
  }
  benchmark::Shutdown();
  fs::remove(scratch(".bit"));
  fs::remove(scratch(".toml"));
  return ran ? 0 : 1;
}
