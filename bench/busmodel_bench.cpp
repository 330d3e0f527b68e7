// busmodel32 steps per second on a DMA round trip through dmaloop, against
// the same model with the bus block asleep (engine, wiring and an idle bus
// block: the cost that every step pays anyway). Goal: the round trip at most
// 1.3 times the sleeping model, so that a bus cycle with its FIFO work stays
// a small part of a step.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine.h"
#include "goal_report.h"
#include "mexhost.h"

namespace {

// dma_write of 3000 entries fits the two FIFOs (1024 + 2048) while dmaloop
// moves one entry every second step; the dma_read then drains them.
constexpr int kEntries = 3000;
constexpr long kSteps = 9000;

std::unique_ptr<simhost::Engine> loopModel(const std::string& program) {
  auto engine = std::make_unique<simhost::Engine>(
      "bench", std::vector<std::string>{BUSMODEL_DIR, DESIGNS_DIR});
  engine->addBlock("bus", "busmodel32", {mexhost::createString(program), mexhost::createScalar(1)});
  engine->addBlock("loop", "dmaloop", {});
  const std::vector<std::pair<simhost::PortRef, simhost::PortRef>> wires = {
      {{"bus", 6}, {"loop", 0}}, {{"bus", 7}, {"loop", 2}}, {{"bus", 8}, {"loop", 3}},
      {{"loop", 0}, {"bus", 3}}, {{"loop", 1}, {"bus", 4}}, {{"loop", 2}, {"bus", 5}}};
  for (const auto& [from, to] : wires) engine->connect(from, to);
  engine->compile();
  return engine;
}

void runSteps(benchmark::State& state, const std::string& program) {
  mexhost::clearWorkspace();
  std::vector<double> src(kEntries);
  for (int i = 0; i < kEntries; ++i) src[i] = i * 3 + 1;
  mexhost::putVariable("src", mexhost::createRow(src));
  auto engine = loopModel(program);
  for (auto _ : state) {
    const simhost::RunResult r = engine->run(kSteps);
    if (!r.ok) state.SkipWithError(r.message.c_str());
    mexhost::takeOutput();
  }
  state.SetItemsProcessed(state.iterations() * kSteps);
  state.counters["steps_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kSteps), benchmark::Counter::kIsRate);
}

void BM_Busmodel32DmaRoundTrip(benchmark::State& state) {
  const std::string n = std::to_string(kEntries);
  runSteps(state, "dma_write " + n + " src; dma_read " + n + " dst");
  const mxArray* dst = mexhost::getVariable("dst");
  if (!dst || mxGetNumberOfElements(dst) != static_cast<std::size_t>(kEntries))
    state.SkipWithError("the round trip did not complete within the steps");
}
BENCHMARK(BM_Busmodel32DmaRoundTrip)->Unit(benchmark::kMillisecond);

// Baseline: the same model and steps with the bus block sleeping.
void BM_Busmodel32Asleep(benchmark::State& state) {
  runSteps(state, "sleep 2000000000");
}
BENCHMARK(BM_Busmodel32Asleep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchgoal::GoalReporter reporter;
  if (!benchgoal::runRepeated(argc, argv, reporter)) return 1;
  std::printf("\nRatios (CPU time per step, same run):\n");
  reporter.check("busmodel32 DMA round trip / asleep", "BM_Busmodel32DmaRoundTrip",
                 "BM_Busmodel32Asleep", 1.3);
  benchmark::Shutdown();
  return 0;
}
