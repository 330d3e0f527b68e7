// GHDL as a child process: one-off commands with a time limit, and the
// long-lived simulation that answers bridge requests over a socket pair.
// Every child is reaped; none outlives its owner's stop(). Each child runs
// in a process group of its own: signals meant for the owner's terminal
// (Ctrl-C) do not reach it.
#ifndef VELKOR_HOST_VELKORGHDL_CHILD_PROCESS_H
#define VELKOR_HOST_VELKORGHDL_CHILD_PROCESS_H

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bridge_protocol.h"

namespace velkorghdl {

// How a child ended, e.g. "exited with status 1", "was killed by signal 9".
std::string describeExit(int waitStatus);

struct CommandResult {
  bool timedOut = false;
  int waitStatus = 0;  // as from waitpid, when not timed out
  bool ok() const;
};

// Runs argv[0] (a path) in folder (if not empty) with the environment
// additions env ("NAME=value"), stdout and stderr into log, stdin from
// /dev/null; a child still running after timeout seconds is killed.
CommandResult runCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::filesystem::path& folder, const std::filesystem::path& log,
                         double timeoutSeconds);

class Simulation {
 public:
  Simulation() = default;
  ~Simulation() { stop(0.0); }
  Simulation(const Simulation&) = delete;
  Simulation& operator=(const Simulation&) = delete;

  // Starts argv in folder with the bridge socket and the environment
  // additions env ("NAME=value"), on CPU cpu only when it is not -1; false
  // with *error set when it cannot be started.
  bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::filesystem::path& folder, const std::filesystem::path& log, int cpu,
             std::string* error);
  bool running() const { return pid_ > 0; }

  enum class Outcome { Answered, TimedOut, Ended };
  // Sends a request (unless null) and waits for the next answer. On TimedOut
  // the child is still running; on Ended it has gone and been reaped
  // (see endDescription).
  Outcome exchange(const BridgeRequest* request, BridgeAnswer* answer, double timeoutSeconds);

  // Asks the simulation to end (if it still listens), waits up to grace
  // seconds, then kills it; the child is reaped in any case.
  void stop(double graceSeconds);
  // Microseconds exchange() polls for an answer before it blocks.
  void setSpin(int microseconds) { spinMicroseconds_ = microseconds; }
  // After Ended or stop: how the child ended.
  const std::string& endDescription() const { return ended_; }

 private:
  void reap(double waitSeconds);

  pid_t pid_ = -1;
  int fd_ = -1;
  int spinMicroseconds_ = 0;
  std::string ended_;
};

}  // namespace velkorghdl

#endif
