/*
 * Runs child processes in two ways. runCommand starts one, waits and returns its status;
 * Simulation keeps one alive and trades fixed-size messages with it over a socket pair. Both start
 * through spawn() and wait with waitUntil(), which falls back on killAndReap() at the deadline. In
 * Simulation, pid_ and fd_ are set together by start() and cleared by reap(), after which
 * exchange() reports Ended and stop() does nothing.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace velkorghdl {
namespace {

using Clock = std::chrono::steady_clock;

// The steady clock keeps time limits right when the system time is changed.
Clock::time_point deadline(double seconds) {
  return Clock::now() + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

// Waits for pid until the deadline; true with *status when it has ended.
bool waitUntil(pid_t pid, Clock::time_point until, int* status) {
  for (;;) {
    // The child is checked before the clock, so even a deadline already past gives one look; after
    // that it looks about every half millisecond.
    const pid_t r = waitpid(pid, status, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno != EINTR) {
      *status = 0;
      return true;  // not our child any more: nothing left to reap
    }
    if (Clock::now() >= until) return false;
    const timespec pause{0, 500000};
    nanosleep(&pause, nullptr);
  }
}

// SIGKILL cannot be caught, so the blocking wait comes to an end. Giving up on EINTR would leave a
// zombie.
void killAndReap(pid_t pid, int* status) {
  kill(pid, SIGKILL);
  while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
  }
}

// The pointers lead into the strings' own storage, so the vector must stay alive and unchanged
// until execve. The closing null marks the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Forks argv in folder with its output into log; fd (if not -1) becomes
// descriptor 3. The child leads a process group of its own, so that a Ctrl-C
// at the terminal (SIGINT to the foreground group) leaves it to its owner.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env,
            const std::filesystem::path& folder, const std::filesystem::path& log, int fd,
            int cpu = -1) {
  // The additions stand ahead of the inherited variables, so a lookup from the front finds the
  // added value when a name occurs twice.
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> args = pointers(argv);
  std::vector<char*> envp = pointers(env);
  // Everything that allocates is done before fork: in a child of a threaded process, another
  // thread's heap lock could stay held for good.
  const std::string logPath = log.string();
  const std::string folderPath = folder.string();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // Child: only async-signal-safe calls from here on.
  setpgid(0, 0);
  if (cpu >= 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
  }
  if (!folderPath.empty() && chdir(folderPath.c_str()) != 0) _exit(127);
  const int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || in < 0) _exit(127);
  // The copies dup2 makes do not inherit close-on-exec, so 0, 1 and 2 survive execve while the
  // descriptors opened above close.
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  if (fd >= 0) {
    // dup2 of a descriptor onto itself changes nothing and would leave close-on-exec set, so here
    // the flag is cleared directly.
    if (fd == 3) {
      fcntl(3, F_SETFD, 0);
    } else {
      dup2(fd, 3);
    }
  }
  execve(args[0], args.data(), envp.data());
  // _exit skips the exit handlers and buffered output copied from the parent, which must not run
  // twice.
  _exit(127);
}

}  // namespace

std::string describeExit(int s) {
  if (WIFEXITED(s)) return "exited with status " + std::to_string(WEXITSTATUS(s));
  if (WIFSIGNALED(s)) {
    const int sig = WTERMSIG(s);
    const char* name = sigabbrev_np(sig);
    return "was killed by signal " + std::to_string(sig) +
           (name ? std::string(" (SIG") + name + ")" : "");
  }
  return "ended";
}

bool CommandResult::ok() const {
  return !timedOut && WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0;
}

CommandResult runCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::filesystem::path& folder, const std::filesystem::path& log,
                         double timeoutSeconds) {
  CommandResult r;
  const pid_t pid = spawn(argv, env, folder, log, -1);
  if (pid < 0) {
    // This is the wait status of an exit with 127, so a failed fork looks like a program that
    // could not be executed.
    r.waitStatus = 127 << 8;
    return r;
  }
  if (!waitUntil(pid, deadline(timeoutSeconds), &r.waitStatus)) {
    r.timedOut = true;
    killAndReap(pid, &r.waitStatus);
  }
  return r;
}

bool Simulation::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::filesystem::path& folder, const std::filesystem::path& log,
                       int cpu, std::string* error) {
  // An earlier child is ended first; overwriting pid_ and fd_ would leave it unreaped and its
  // socket open.
  stop(0.0);
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    *error = std::string("cannot make the bridge socket: ") + std::strerror(errno);
    return false;
  }
  std::vector<std::string> e = env;
  e.push_back(std::string(BRIDGE_FD_VARIABLE) + "=3");
  const pid_t pid = spawn(argv, e, folder, log, pair[1], cpu);
  // While the parent held a copy of the child's end, recv would not report end of file after the
  // child had gone.
  close(pair[1]);
  if (pid < 0) {
    close(pair[0]);
    *error = std::string("cannot start GHDL: ") + std::strerror(errno);
    return false;
  }
  pid_ = pid;
  fd_ = pair[0];
  ended_.clear();
  return true;
}

Simulation::Outcome Simulation::exchange(const BridgeRequest* request, BridgeAnswer* answer,
                                         double timeoutSeconds) {
  if (pid_ <= 0) return Outcome::Ended;
  if (request) {
    const char* p = reinterpret_cast<const char*>(request);
    std::size_t left = sizeof *request;
    while (left > 0) {
      // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that could
      // kill the host process.
      const ssize_t n = send(fd_, p, left, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // The child gets two seconds to exit by itself, so that ended_ can tell its own status
        // rather than our SIGKILL.
        reap(2.0);
        return Outcome::Ended;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  char* p = reinterpret_cast<char*>(answer);
  // A stream may deliver the answer in pieces; p and left carry what has arrived from the spin
  // into the blocking loop.
  std::size_t left = sizeof *answer;
  // A short spin catches a quick answer without the wake-up of a blocked
  // process on another CPU.
  if (spinMicroseconds_ > 0) {
    const Clock::time_point spinUntil = deadline(spinMicroseconds_ * 1e-6);
    while (left > 0 && Clock::now() < spinUntil) {
      const ssize_t n = recv(fd_, p, left, MSG_DONTWAIT);
      if (n > 0) {
        p += n;
        left -= static_cast<std::size_t>(n);
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        break;  // the blocking loop below reports it
      }
    }
  }
  // The time limit starts after the spin. An answer arriving after TimedOut stays in the socket
  // and would be taken for the reply to the next request.
  const Clock::time_point until = deadline(timeoutSeconds);
  while (left > 0) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (ms < 0) return Outcome::TimedOut;
    pollfd pfd{fd_, POLLIN, 0};
    // The milliseconds are rounded down, so 0.6 ms left gives 0; adding 1 makes poll sleep rather
    // than loop without waiting.
    const int ready = poll(&pfd, 1, static_cast<int>(ms) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;  // the deadline is checked above
    const ssize_t n = ready < 0 ? -1 : recv(fd_, p, left, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      reap(2.0);
      return Outcome::Ended;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return Outcome::Answered;
}

void Simulation::reap(double waitSeconds) {
  if (pid_ <= 0) return;
  int status = 0;
  if (!waitUntil(pid_, deadline(waitSeconds), &status)) killAndReap(pid_, &status);
  ended_ = describeExit(status);
  pid_ = -1;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void Simulation::stop(double graceSeconds) {
  if (pid_ <= 0) return;
  if (graceSeconds > 0.0) {
    const BridgeRequest quit{BRIDGE_QUIT, {0, 0, 0}};
    BridgeAnswer answer{};
    // Ended means exchange() has already reaped the child and closed the socket. Otherwise the
    // grace period applies again in reap(), to the exit itself.
    if (exchange(&quit, &answer, graceSeconds) == Outcome::Ended) return;
  }
  // Closing our end lets a listening test bench end by itself.
  close(fd_);
  fd_ = -1;
  reap(graceSeconds);
}

}  // namespace velkorghdl
