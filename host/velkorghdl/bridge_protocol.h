/* Messages between the GHDL card plug-in and its test bench's bus master,
 * over a stream socket: the plug-in sends a request of four 32-bit words
 * (command, three arguments), the test bench answers every request, and
 * once when it is ready after reset, with two 32-bit words (result, word).
 * Words are in host byte order. */
#ifndef VELKOR_HOST_VELKORGHDL_BRIDGE_PROTOCOL_H
#define VELKOR_HOST_VELKORGHDL_BRIDGE_PROTOCOL_H

#include <stdint.h>

/* Commands: arguments in request words 1 to 3. */
#define BRIDGE_WRITE 1 /* address, word: one write cycle */
#define BRIDGE_READ 2  /* address: one read cycle; the answer's word is the data */
#define BRIDGE_CLOCK 3 /* clock (0 lclk, 1 mclk), period in ps */
#define BRIDGE_QUIT 4  /* stop the clocks and end the simulation */

/* Results. */
#define BRIDGE_DONE 0
#define BRIDGE_NO_READY 1 /* the design did not assert lready_l in time */

/* Environment of the simulation: the socket's descriptor number, and the
 * work folder that the test bench removes when its plug-in has gone. */
#define BRIDGE_FD_VARIABLE "VELKORGHDL_FD"
#define BRIDGE_WORK_VARIABLE "VELKORGHDL_WORK"

typedef struct BridgeRequest {
  int32_t command;
  int32_t arg[3];
} BridgeRequest;

typedef struct BridgeAnswer {
  int32_t result;
  int32_t word;
} BridgeAnswer;

#endif
