/* The test bench's side of the bridge, called from VHDL through VHPIDIRECT:
 *   bridge_next           blocks until the next request; returns its command
 *   bridge_arg(n)         argument n (0 to 2) of that request
 *   bridge_answer(r, w)   sends the answer (result r, word w); returns 0
 * When the plug-in has gone (end of file or a broken socket), bridge_next
 * removes the work folder and returns BRIDGE_QUIT, so that the simulation
 * ends and leaves nothing behind. */
#define _XOPEN_SOURCE 700
#include <errno.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bridge_protocol.h"

static int bridge_fd = -1;
static BridgeRequest request;

static int connect_bridge(void) {
  if (bridge_fd < 0) {
    const char* fd = getenv(BRIDGE_FD_VARIABLE);
    bridge_fd = fd ? atoi(fd) : -1;
  }
  return bridge_fd;
}

static int remove_entry(const char* path, const struct stat* st, int flag, struct FTW* ftw) {
  (void)st;
  (void)flag;
  (void)ftw;
  remove(path);
  return 0;
}

static void orphaned(void) {
  const char* work = getenv(BRIDGE_WORK_VARIABLE);
  if (work && *work) nftw(work, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  if (bridge_fd >= 0) close(bridge_fd);
  bridge_fd = -2;
}

/* Whole-buffer transfers; 0 on success. */
static int transfer(void* buffer, size_t size, int sending) {
  char* p = buffer;
  while (size > 0) {
    const ssize_t n = sending ? send(bridge_fd, p, size, MSG_NOSIGNAL) : read(bridge_fd, p, size);
    if (n < 0 && errno == EINTR) continue;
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
