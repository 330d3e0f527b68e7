// Recorders that stream signals to disk: CSV (one row per step) and VCD.
// A write that fails is reported by sample() or end() as std::runtime_error
// "error writing FILE: reason"; the engine then ends the run.
#ifndef VELKOR_HOST_SIMHOST_RECORDERS_H
#define VELKOR_HOST_SIMHOST_RECORDERS_H

#include <memory>
#include <string>
#include <vector>

#include "engine.h"

namespace simhost {

// The widest vector a VCD signal may be declared as ("block.port:64").
constexpr int kMaxSignalBits = 64;

// Header "step,<name>,...", then "k,v1,v2,..." per step; values in their
// shortest round-trip decimal form.
std::unique_ptr<Recorder> makeCsvRecorder(const std::string& path);

// Each block's signals in one scope, in the order of their first signal; a
// value is written at step k (time k ns) only when it changed. bits[i] = 0
// (or bits shorter than the signals): signal i is a real variable. N from 1
// to kMaxSignalBits: a wire of N bits holding the value truncated toward zero
// modulo 2^N (two's complement for negative values), x for NaN and
// infinities.
std::unique_ptr<Recorder> makeVcdRecorder(const std::string& path, const std::string& modelName,
                                          std::vector<int> bits = {});

}  // namespace simhost

#endif
