// Ratios of benchmarks to their baselines in the same run, checked against
// goals. A run repeats every benchmark (9 times, interleaved at random, unless
// the command line says otherwise); after the usual table each goal prints
// the median ratio, the spread of the ratios of the repetitions taken in
// pairs, and "MISSED" when the median is above the goal. CPU time is used, as
// it does not count the time the benchmark waits for a busy machine.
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

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal.
  GoalReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
        times_[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
  }

  // Prints the ratio of name to baseline against goal; false when it is missed
  // (or either benchmark did not run).
  bool check(const char* what, const std::string& name, const std::string& baseline, double goal) {
    const auto a = times_.find(name);
    const auto b = times_.find(baseline);
    if (a == times_.end() || b == times_.end()) {
      std::printf("%-44s not measured (goal <= %.2fx)\n", what, goal);
      return false;
    }
    std::vector<double> pairs;
    for (std::size_t i = 0; i < a->second.size() && i < b->second.size(); ++i)
      pairs.push_back(a->second[i] / b->second[i]);
    const double ratio = median(a->second) / median(b->second);
    const auto [low, high] = std::minmax_element(pairs.begin(), pairs.end());
    const bool met = ratio <= goal;
    std::printf("%-44s %6.3fx  (repetitions %.3f-%.3f, n=%zu)  goal <= %.2fx  %s\n", what, ratio,
                *low, *high, pairs.size(), goal, met ? "met" : "MISSED");
    return met;
  }

 private:
  static double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }

  std::map<std::string, std::vector<double>> times_;
};

// The command line with the interleaved repetitions in front, so that the
// user's own flags still win.
inline std::vector<char*> withRepetitions(int argc, char** argv) {
  static char repetitions[] = "--benchmark_repetitions=9";
  static char interleaving[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args = {argv[0], repetitions, interleaving};
  args.insert(args.end(), argv + 1, argv + argc);
  args.push_back(nullptr);
  return args;
}

}  // namespace benchgoal

#endif
