// What both sramsim test files drive the bank with and how they print its
// numbers: one step's inputs, and a double as the messages show it.
#ifndef VELKOR_TESTS_SRAMSIM_BANK_DRIVE_H
#define VELKOR_TESTS_SRAMSIM_BANK_DRIVE_H

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace banktest {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One step of the bank's inputs.
struct Drive {
  double data = 0;
  double address = 0;
  double writeEnable = 0;
  double tag = 0;
  double byteEnables = 0;
};

// v in full (17 significant digits), NaN, Inf or -Inf.
inline std::string number(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

}  // namespace banktest

#endif
