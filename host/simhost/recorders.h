// Recorders that stream signals to disk: CSV (one row per step) and VCD.
#ifndef VELKOR_HOST_SIMHOST_RECORDERS_H
#define VELKOR_HOST_SIMHOST_RECORDERS_H

#include <memory>
#include <string>

#include "engine.h"

namespace simhost {

// Header "step,<name>,...", then "k,v1,v2,..." per step; values in their
// shortest round-trip decimal form. Throws std::runtime_error when the file
// cannot be created.
std::unique_ptr<Recorder> makeCsvRecorder(const std::string& path);

// One real variable per signal, in a scope per block; a value is written at
// step k (time k ns) only when it changed.
std::unique_ptr<Recorder> makeVcdRecorder(const std::string& path, const std::string& modelName);

}  // namespace simhost

#endif
