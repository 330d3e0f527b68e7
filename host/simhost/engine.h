// A fixed-step host for level-2 S-function blocks, in Simulink's calling order.
//
// The engine owns the model: S-function blocks loaded from MEX files, built-in
// sources (constants, tables), wires from output ports to input ports and
// recorders of output ports. It knows nothing of any block's internals: it
// fills each block's SimStruct, asks the block's mexFunction once for its
// callbacks and from then on calls them directly, in Simulink's sorted order:
// a block whose input declares direct feedthrough after the block driving it,
// blocks without such inputs in model order.
#ifndef VELKOR_HOST_SIMHOST_ENGINE_H
#define VELKOR_HOST_SIMHOST_ENGINE_H

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "mex.h"

namespace simhost {

// A model that cannot be built or compiled; what() says what and where.
// block or wire (index in connect order, -1 if none) tells what it is about.
class ModelError : public std::runtime_error {
 public:
  explicit ModelError(const std::string& what, std::string block = {}, int wire = -1)
      : std::runtime_error(what), block(std::move(block)), wire(wire) {}
  std::string block;
  int wire;
};

// One output port of a block, written "block.port" (ports numbered from 0).
struct PortRef {
  std::string block;
  int port = 0;
};

// Receives the recorded signals once per step, after every mdlOutputs.
class Recorder {
 public:
  virtual ~Recorder() = default;
  // Called at simulation start with the signal names ("block.port").
  virtual void begin(const std::vector<std::string>& names) = 0;
  virtual void sample(long step, const double* values) = 0;
  // Called at the end of the run. sample() and end() throw
  // std::runtime_error, naming the file and the reason, when a write fails.
  virtual void end() = 0;
};

// Watches a run from between its steps: interrupts (Ctrl-C) and progress.
// Before every step the loop compares the step with look, which costs it a
// load and a compare; a signal handler may set look to 0 to be heard at once.
// The loop also looks there for its own reasons (a table's end, the run's),
// so look may hold an earlier step than check() returned; check() is called
// only when its own step is reached or look was lowered from outside.
class RunMonitor {
 public:
  virtual ~RunMonitor() = default;
  // After each mdlStart: true ends the run before the next block starts.
  virtual bool interruptedNow() = 0;
  // Called before step `step` (of steps) when it reaches look. Returns the
  // next step to be called at, or -1 to end the run here, before this step.
  virtual long check(long step, long steps) = 0;
  // After the last step, before the blocks terminate.
  virtual void stepsEnded() {}

  std::atomic<long> look{0};  // the step at which the loop looks next
};

struct RunResult {
  bool ok = true;            // false when a block stopped the run with an error
  bool interrupted = false;  // the monitor ended the run
  std::string block;         // the failing block, when !ok
  std::string callback;      // e.g. "mdlStart"
  std::string message;       // its error status or MATLAB error text
  long steps = 0;            // steps whose updates ran
  std::string writeError;    // the first recorder that could not write: file and reason
};

class Engine {
 public:
  // searchDirs: folders searched in order for NAME.mexa64.
  Engine(std::string modelName, std::vector<std::string> searchDirs);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const std::string& modelName() const;

  // Model building; names must be unique. Throws ModelError.
  // The engine takes over the parameter arrays and destroys them at the end.
  void addBlock(const std::string& name, const std::string& sfunction,
                std::vector<mxArray*> params);
  void addConstant(const std::string& name, std::vector<double> values);
  // A table of rows x ports values, row-major; row k drives step k and the
  // last row holds after the table ends.
  void addTable(const std::string& name, std::size_t ports, std::vector<double> rowMajor);
  void connect(const PortRef& from, const PortRef& to);
  void addRecorder(std::unique_ptr<Recorder> recorder, std::vector<PortRef> signals);

  // Loads the S-functions, calls their size and sample-time callbacks,
  // checks the parameter counts, ports and wires and sorts the blocks.
  // Throws ModelError, also for an algebraic loop (blocks feeding each other
  // through direct-feedthrough inputs).
  void compile();

  // Runs one simulation: start, steps x (outputs, update), terminate. May be
  // called again for a fresh start. Errors are returned, not thrown: a block
  // error stops the run at once, a recorder that cannot write stops it after
  // the current step (then the others record to the end), and a monitor may
  // end it between steps. Every started block terminates in every case.
  using StepObserver = std::function<void(long step)>;
  RunResult run(long steps, const StepObserver& afterOutputs = {}, RunMonitor* monitor = nullptr);

  // The value an output port holds now (after a step's mdlOutputs, or the
  // last one run). Throws ModelError for an unknown port.
  double output(const PortRef& port) const;
  std::size_t inputCount(const std::string& block) const;
  std::size_t outputCount(const std::string& block) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// "bus.3" -> {"bus", 3}; throws ModelError naming text when malformed.
PortRef parsePortRef(const std::string& text);

}  // namespace simhost

#endif
