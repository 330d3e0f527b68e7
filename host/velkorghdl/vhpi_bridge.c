/* The test bench's side of the bridge, called from VHDL through VHPIDIRECT:
 *   bridge_next           blocks until the next request; returns its command
 *   bridge_arg(n)         argument n (0 to 2) of that request
 *   bridge_answer(r, w)   sends the answer (result r, word w); returns 0
 * When the plug-in has gone (end of file or a broken socket), bridge_next
 * removes the work folder and returns BRIDGE_QUIT, so that the simulation
 * ends and leaves nothing behind. A watchdog thread does the same, and ends
 * the process, when the plug-in goes while the simulation is busy (or stuck)
 * between requests. VELKORGHDL_SPIN_US > 0 polls that long for a request
 * before blocking. */
#define _GNU_SOURCE
#include <errno.h>
#include <ftw.h>
#include <poll.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "bridge_protocol.h"

static int bridge_fd = -1;
static long spin_ns = 0;
/* Set once the plug-in asked the simulation to end: from then on a closed
 * socket is expected, and the simulation must finish (a VCD file, say). */
static atomic_int quitting;
static BridgeRequest request;

static int remove_entry(const char* path, const struct stat* st, int flag, struct FTW* ftw) {
  (void)st;
  (void)flag;
  (void)ftw;
  remove(path);
  return 0;
}

static void remove_work(void) {
  const char* keep = getenv("VELKORGHDL_KEEP");
  const char* work = getenv(BRIDGE_WORK_VARIABLE);
  if (work && *work && !(keep && *keep == '1')) nftw(work, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

/* Waits for the plug-in's end of the socket to close (data is left alone). */
static void* watchdog(void* arg) {
  struct pollfd p = {*(int*)arg, POLLRDHUP, 0};
  while (poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
  if (atomic_load(&quitting)) return NULL;
  remove_work();
  _exit(0);
  return NULL;
}

static int connect_bridge(void) {
  static int fd;
  if (bridge_fd == -1) {
    const char* v = getenv(BRIDGE_FD_VARIABLE);
    bridge_fd = v ? atoi(v) : -1;
    if (bridge_fd < 0) return bridge_fd;
    const char* spin = getenv("VELKORGHDL_SPIN_US");
    spin_ns = spin ? atol(spin) * 1000L : 0;
    fd = bridge_fd;
    pthread_t thread;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_create(&thread, &attr, watchdog, &fd);
    pthread_attr_destroy(&attr);
  }
  return bridge_fd;
}

static void orphaned(void) {
  atomic_store(&quitting, 1); /* the simulation ends by itself now */
  remove_work();
  if (bridge_fd >= 0) close(bridge_fd);
  bridge_fd = -2;
}

static long elapsed_ns(const struct timespec* since) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - since->tv_sec) * 1000000000L + (now.tv_nsec - since->tv_nsec);
}

/* Whole-buffer transfers; 0 on success. */
static int transfer(void* buffer, size_t size, int sending) {
  char* p = buffer;
  struct timespec start;
  if (!sending && spin_ns > 0) clock_gettime(CLOCK_MONOTONIC, &start);
  while (size > 0) {
    ssize_t n;
    if (sending)
      n = send(bridge_fd, p, size, MSG_NOSIGNAL);
    else if (spin_ns > 0 && elapsed_ns(&start) < spin_ns)
      n = recv(bridge_fd, p, size, MSG_DONTWAIT);
    else
      n = read(bridge_fd, p, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return -1;
    p += n;
    size -= (size_t)n;
  }
  return 0;
}

int32_t velkorghdl_next(void) {
  if (connect_bridge() < 0 || transfer(&request, sizeof request, 0) != 0) {
    if (bridge_fd != -2) orphaned();
    return BRIDGE_QUIT;
  }
  if (request.command == BRIDGE_QUIT) atomic_store(&quitting, 1);
  return request.command;
}

int32_t velkorghdl_arg(int32_t n) {
  return n >= 0 && n < 3 ? request.arg[n] : 0;
}

int32_t velkorghdl_answer(int32_t result, int32_t word) {
  BridgeAnswer answer = {result, word};
  if (connect_bridge() >= 0 && transfer(&answer, sizeof answer, 1) != 0) orphaned();
  return 0;
}
