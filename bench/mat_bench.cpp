// MAT files of a whole SRAM bank (sram0 as 1x1048576 doubles, 8 MiB) against
// plain fwrite/fread of the same bytes, in the same run. The plain read keeps
// the previous buffer until the new one is read, as a load replacing a live
// sram0 must. Repetitions are interleaved; prints each median ratio against
// its goal and flags a miss.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "goal_report.h"
#include "mat_workspace.h"
#include "mexhost.h"

namespace {

constexpr std::size_t kWords = 1048576;

const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("mat_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

const std::vector<double>& bankValues() {
  static const std::vector<double> v = [] {
    std::vector<double> values(kWords);
    std::mt19937 random(7);
    for (double& x : values) x = static_cast<double>(random());
    return values;
  }();
  return v;
}

void putBank() {
  mexhost::clearWorkspace();
  mexhost::putVariable("sram0", mexhost::createRow(bankValues()));
}

void bytesProcessed(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWords * sizeof(double)));
}

void BM_MatSave(benchmark::State& state) {
  putBank();
  const std::string path = (scratch() / "bank.mat").string();
  for (auto _ : state) simhost::saveMatFile(path);
  bytesProcessed(state);
}
BENCHMARK(BM_MatSave)->Unit(benchmark::kMillisecond);

void BM_PlainWrite(benchmark::State& state) {
  const std::string path = (scratch() / "bank.bin").string();
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bankValues().data(), sizeof(double), kWords, f) != kWords) {
      state.SkipWithError("cannot write the plain file");
    }
    if (f && std::fclose(f) != 0) state.SkipWithError("cannot write the plain file");
  }
  bytesProcessed(state);
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

void BM_MatLoad(benchmark::State& state) {
  putBank();
  const std::string path = (scratch() / "bank.mat").string();
  simhost::saveMatFile(path);
  for (auto _ : state) simhost::loadMatFile(path);
  const mxArray* bank = mexhost::getVariable("sram0");
  if (!bank || mxGetNumberOfElements(bank) != kWords) state.SkipWithError("sram0 not loaded");
  mexhost::clearWorkspace();
  bytesProcessed(state);
}
BENCHMARK(BM_MatLoad)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State& state) {
  const std::string path = (scratch() / "bank.bin").string();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bankValues().data(), sizeof(double), kWords, f);
    std::fclose(f);
  }
  double* previous = nullptr;  // the live variable the new one replaces
  for (auto _ : state) {
    auto* buffer = static_cast<double*>(std::malloc(kWords * sizeof(double)));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!buffer || !f || std::fread(buffer, sizeof(double), kWords, f) != kWords) {
      state.SkipWithError("cannot read the plain file");
    }
    if (f) std::fclose(f);
    benchmark::DoNotOptimize(buffer);
    std::free(previous);
    previous = buffer;
  }
  std::free(previous);
  bytesProcessed(state);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Five repetitions, interleaved at random, so that a busy machine slows
  // both sides of a ratio alike; the median stands for each. Flags given on
  // the command line come after these and win.
  // A fixed mmap threshold: every 8 MiB buffer is freshly mapped on both
  // sides, rather than glibc's moving threshold deciding per run which side
  // reuses pages.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // Real time, which counts waiting for the disk too. The table shows only
  // the aggregates of the repetitions.
  benchgoal::GoalReporter reporter({.time = benchgoal::Time::kReal, .tableAggregatesOnly = true});
  if (!benchgoal::runRepeated(argc, argv, reporter, 5)) return 1;
  std::printf("\nRatios (time per file, same run):\n");
  reporter.check("MAT save / plain fwrite", "BM_MatSave", "BM_PlainWrite", 1.25);
  reporter.check("MAT load / plain fread", "BM_MatLoad", "BM_PlainRead", 1.25);
  std::error_code ignored;
  std::filesystem::remove_all(scratch(), ignored);
  benchmark::Shutdown();
  return 0;
}
