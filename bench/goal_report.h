// Ratios of benchmarks to their baselines in the same run, checked against
// goals. runRepeated repeats every benchmark (9 times, interleaved at random,
// unless the command line says otherwise); after the usual table each goal
// prints the median ratio, the spread of the ratios of the repetitions taken
// in pairs, and "met" or "MISSED" (a goal of 0 is none: the ratio is only
// shown). CPU time is used unless the reporter is told to use real time, as
// CPU time does not count the time the benchmark waits for a busy machine.
#ifndef VELKOR_BENCH_GOAL_REPORT_H
#define VELKOR_BENCH_GOAL_REPORT_H

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchgoal {

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One goal's line: the ratio, the spread of the per-repetition ratios, the
// goal and whether it is met. False when it is missed.
inline bool printGoal(const char* what, double ratio, const std::vector<double>& each,
                      double goal) {
  const auto [low, high] = std::minmax_element(each.begin(), each.end());
  std::printf("%-44s %6.3fx  (repetitions %.3f-%.3f, n=%zu)", what, ratio,
              each.empty() ? ratio : *low, each.empty() ? ratio : *high, each.size());
  const bool met = goal <= 0 || ratio <= goal;
  if (goal > 0) std::printf("  goal <= %.2fx  %s", goal, met ? "met" : "MISSED");
  std::printf("\n");
  return met;
}

// A goal whose ratio is the median of per-repetition ratios.
inline bool printGoal(const char* what, const std::vector<double>& each, double goal) {
  return printGoal(what, median(each), each, goal);
}

enum class Time { kCpu, kReal };
struct Options {
  Time time = Time::kCpu;
  bool tableAggregatesOnly = false;  // table rows: only mean, median, ...
};

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal.
  explicit GoalReporter(Options options = {})
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular), options_(options) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      if (!options_.tableAggregatesOnly || run.run_type == Run::RT_Aggregate) shown.push_back(run);
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
        times_[run.benchmark_name()].push_back(
            options_.time == Time::kCpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime());
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  // Prints the ratio of name to baseline against goal; false when it is missed
  // (or either benchmark did not run).
  bool check(const char* what, const std::string& name, const std::string& baseline, double goal) {
    const auto a = times_.find(name);
    const auto b = times_.find(baseline);
    if (a == times_.end() || b == times_.end()) {
      std::printf("%-44s not measured", what);
      if (goal > 0) std::printf(" (goal <= %.2fx)", goal);
      std::printf("\n");
      return false;
    }
    std::vector<double> pairs;
    for (std::size_t i = 0; i < a->second.size() && i < b->second.size(); ++i)
      pairs.push_back(a->second[i] / b->second[i]);
    const bool met = printGoal(what, median(a->second) / median(b->second), pairs, goal);
    if (!met) ++misses_;
    return met;
  }

  // Goals measured and missed so far.
  int misses() const { return misses_; }

 private:
  Options options_;
  std::map<std::string, std::vector<double>> times_;
  int misses_ = 0;
};

// The command line with the interleaved repetitions in front, so that the
// user's own flags still win. Ends in a null pointer, not counted in argc.
inline std::vector<char*> withRepetitions(int argc, char** argv, int repetitions = 9) {
  static std::string count;
  count = "--benchmark_repetitions=" + std::to_string(repetitions);
  static char interleaving[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args = {argv[0], count.data(), interleaving};
  args.insert(args.end(), argv + 1, argv + argc);
  args.push_back(nullptr);
  return args;
}

// Runs the benchmarks the command line selects, repeated and interleaved as
// withRepetitions gives, into reporter. False (after Google Benchmark's own
// message) when the command line has an argument it does not know.
inline bool runRepeated(int argc, char** argv, GoalReporter& reporter, int repetitions = 9) {
  std::vector<char*> args = withRepetitions(argc, argv, repetitions);
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return false;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return true;
}

}  // namespace benchgoal

#endif
