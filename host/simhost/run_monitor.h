// The run monitor of simrun's two front ends: it ends a run on the host's
// Ctrl-C and reports progress on long runs, looking between steps at most a
// few dozen times a second (it doubles or halves the steps between looks).
#ifndef VELKOR_HOST_SIMHOST_RUN_MONITOR_H
#define VELKOR_HOST_SIMHOST_RUN_MONITOR_H

#include <chrono>
#include <functional>
#include <string>

#include "engine.h"

namespace simhost {

// "simrun: step 12000 of 100000 (12%), 4000 steps/s, 0:19 left"
std::string progressText(long step, long steps, double seconds);

class StepMonitor : public RunMonitor {
 public:
  struct Progress {
    bool on = false;
    double after = 2.0;    // seconds of stepping before the first report
    double every = 0.25;   // seconds between reports
    bool sameLine = true;  // redraw one line ("\r"), else one line per report
    std::function<void(const std::string&)> write;
  };

  explicit StepMonitor(Progress progress) : progress_(std::move(progress)) {}

  bool interruptedNow() override;
  long check(long step, long steps) override;
  void stepsEnded() override { finish(); }
  // Clears a progress line drawn on the same line, for the next run.
  void finish();

 private:
  using Clock = std::chrono::steady_clock;

  void report(long step, long steps, Clock::time_point now);

  Progress progress_;
  bool started_ = false;         // check() has been called this run
  Clock::time_point start_;      // the first check
  Clock::time_point lastLook_;   // the previous check
  Clock::time_point lastShown_;  // the previous report
  bool shown_ = false;           // a report was written
  long interval_ = 1;            // steps between looks
  std::size_t lineLength_ = 0;   // of the line drawn last
};

}  // namespace simhost

#endif
