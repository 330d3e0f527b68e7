// Ctrl-C: the first one calls a handler; the second ends the program as it
// would without one.
#ifndef VELKOR_HOST_PLATFORM_INTERRUPT_H
#define VELKOR_HOST_PLATFORM_INTERRUPT_H

#include <csignal>

namespace platform {

using InterruptHandler = void (*)(int);

// handler must only store to lock-free atomics or sig_atomic_t variables (on
// Windows it runs on a thread of its own).
inline void catchFirstInterrupt(InterruptHandler handler) {
#ifdef _WIN32
  // The C runtime resets SIGINT to its default before calling the handler.
  std::signal(SIGINT, handler);
#else
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND leaves the second Ctrl-C to the default action.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
#endif
}

}  // namespace platform

#endif
