// The run monitor: interrupts through the host, progress by the clock.
#include "run_monitor.h"

#include <cmath>
#include <cstdio>

#include "host_services.h"

namespace simhost {
namespace {

// Starting at 1, twenty doublings reach this cap exactly. It bounds how many steps can pass before
// an interrupt is noticed if steps suddenly become slow.
constexpr long kMaxInterval = 1L << 20;  // steps between looks, at most
constexpr double kLookAtLeast = 0.01;    // seconds: look less often below this gap
// The band between the two limits is wider than a factor of two, so one doubling from under 0.01 s
// cannot overshoot 0.05 s at a steady step speed and the interval settles.
constexpr double kLookAtMost = 0.05;     // seconds: look more often above this gap

std::string duration(double seconds) {
  // Rounding comes before the split into fields, so 59.6 s gives 1:00 and not 0:60.
  const long s = static_cast<long>(std::lround(seconds));
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  }
  return text;
}

}  // namespace

std::string progressText(long step, long steps, double seconds) {
  // With no time elapsed the rate stays 0 and the time left prints as "?". Step 500 of 2000 after
  // 10 s gives 25%, 50 steps/s and 1500 / 50 = 0:30 left.
  const double rate = seconds > 0 ? static_cast<double>(step) / seconds : 0;
  const long percent =
      steps > 0 ? static_cast<long>(100.0 * static_cast<double>(step) / static_cast<double>(steps))
                : 0;
  char text[160];
  std::snprintf(text, sizeof text, "simrun: step %ld of %ld (%ld%%), %.0f steps/s, %s left", step,
                steps, percent, rate,
                rate > 0 ? duration(static_cast<double>(steps - step) / rate).c_str() : "?");
  return text;
}

bool StepMonitor::interruptedNow() {
  return host::takeInterrupt();
}

long StepMonitor::check(long step, long steps) {
  if (host::takeInterrupt()) return -1;
  const Clock::time_point now = Clock::now();
  // The first check has no earlier look to measure a gap from, so it only sets the time base.
  if (!started_) {
    started_ = true;
    start_ = lastLook_ = lastShown_ = now;
    return step + interval_;
  }
  const double gap = std::chrono::duration<double>(now - lastLook_).count();
  lastLook_ = now;
  // At interval 8 a gap of 4 ms leads to 16, then about 8 ms leads to 32, and about 16 ms lies
  // inside the band and stays.
  if (gap < kLookAtLeast && interval_ < kMaxInterval) {
    interval_ *= 2;
  } else if (gap > kLookAtMost && interval_ > 1) {
    interval_ /= 2;
  }
  if (progress_.on && std::chrono::duration<double>(now - start_).count() >= progress_.after &&
      (!shown_ || std::chrono::duration<double>(now - lastShown_).count() >= progress_.every)) {
    report(step, steps, now);
  }
  return step + interval_;
}

void StepMonitor::report(long step, long steps, Clock::time_point now) {
  const std::string text =
      progressText(step, steps, std::chrono::duration<double>(now - start_).count());
  if (progress_.sameLine) {
    // Spaces over what is left of a longer line before. Built by appending:
    // GCC 12 warns falsely (-Wrestrict) on "\r" + string.
    std::string line(1, '\r');
    line.append(text);
    // A 57-character text after one of 60 gets three spaces; the stored length leaves the padding
    // out.
    if (text.size() < lineLength_) line.append(lineLength_ - text.size(), ' ');
    lineLength_ = text.size();
    progress_.write(line);
  } else {
    progress_.write(text + "\n");
  }
  shown_ = true;
  lastShown_ = now;
}

void StepMonitor::finish() {
  if (shown_ && progress_.sameLine) {
    std::string blank(1, '\r');
    blank.append(lineLength_, ' ').append(1, '\r');
    progress_.write(blank);
  }
  // Resetting makes a second call write nothing and lets the next run time itself from its own
  // first check.
  shown_ = false;
  started_ = false;
  interval_ = 1;
  lineLength_ = 0;
}

}  // namespace simhost
