%SRAMSIM  Pipelined synchronous SRAM bank of the VELKOR board (Simulink S-function).
%   Place an S-Function block named sramsim in the model, one block per SRAM
%   bank that the design uses. The block models 1,048,576 words of 32 bits
%   with one read and at most one byte-masked write per step and a read
%   latency of four steps.
%
%   Parameter:
%     1  bank     Bank number N, a real scalar (truncated towards zero, from
%                 0 up). The bank's memory image is the base workspace
%                 variable sramN (sram0, sram1, ...).
%
%   Input ports (top to bottom):
%     0  write data    32-bit word: low 32 bits of the value truncated
%                      towards zero.
%     1  address       Word address, 0 to 1048575, truncated towards zero
%                      (-0.5 is address 0).
%     2  write enable  A write happens when the value, truncated towards
%                      zero, is non-zero, however large (2^32, Inf and -Inf
%                      write); NaN does not write.
%     3  tag           Any value; it comes out of output 1 four steps later,
%                      together with the read data of the same step.
%     4  byte enables  Bit i (i = 0 to 3) enables byte lane i, bits 8i to
%                      8i+7 of the word; higher bits are ignored.
%
%   Output ports:
%     0  read data     The word at the address presented four steps
%                      earlier, as its unsigned value (0 to 4294967295).
%     1  tag           The tag input of four steps earlier.
%
%   Timing (outputs of step k are set before the update of step k):
%     A read of address A presented in step k appears on output 0 in step
%     k+4, with the tag of step k on output 1. Every step reads its address
%     before its own write: a write in step k is seen by a read presented
%     in step k+1 or later. Both outputs are 0 in steps 0 to 3.
%
%   Workspace variable sramN:
%     At start, its first elements (linear order, at most 1048576) are
%     loaded into words 0, 1, ...; words it does not cover start as 0. At
%     the end of the simulation the same elements are given the words of
%     the bank; other elements, the size and the class stay as they were.
%     Without the variable nothing is loaded and the contents are discarded
%     at the end: create it beforehand, e.g. sram0 = zeros(1, 1048576),
%     to keep a whole bank.
%     Any real numeric class is accepted: values are truncated to their low
%     32 bits when loaded. A double variable takes every word back as its
%     unsigned value. A variable of another class takes back only the words
%     the design wrote, in its class, saturated or rounded where that class
%     cannot hold them (single, int8 to int32, uint8, uint16); every other
%     element keeps exactly the value it had (a write with byte enables 0
%     writes nothing); a variable of another class that appears during the
%     run takes every word. Complex, char, logical, cell and struct
%     variables are neither read nor written.
%
%   Discrete states: state 4 holds the read data and states 5 to 8 the tags
%   as the pipeline stages of a bank that reads at once; states 1 to 3 stay
%   0, since the block fetches each word when its request arrives and
%   carries the request out three steps later. A log of the block's states
%   shows that difference; the outputs, messages and image do not.
%
%   Addresses outside 0 to 1048575 (negative, too large, NaN, Inf): as on
%   the board's 20 address lines only the low 20 bits of the address word
%   are used, so memory outside the bank is never reached. The first such
%   address of a run is reported.
%
%   Messages (N the bank, n the variable's element count, v its name):
%     Info: SRAMSIM(N) read n words from memory variable v in workspace
%     Info: could not find memory variable v in workspace
%     Info: SRAMSIM(N) wrote n words to memory variable v in workspace
%     Warning: SRAMSIM(N) memory variable v is C, not a real numeric array:
%       nothing is read from it
%     Warning: SRAMSIM(N) memory variable v is C, not a real numeric array:
%       the memory contents are not written to it
%     Warning: SRAMSIM(N) k words do not fit class C of memory variable v:
%       they were saturated or rounded
%     Warning: SRAMSIM(N) could not write memory variable v in workspace:
%       the memory contents are lost
%     Warning: SRAMSIM(N) address A is outside 0 to 1048575: the low 20 bits
%       are used (address a); further addresses out of range are not
%       reported
%   Errors that stop the simulation at start:
%     Cannot Allocate Memory for SRAM Simulation
%     SRAMSIM: the bank number (parameter 1) must be a real scalar from 0 to
%       2147483647
%
%   See also the README section on SRAM banks.
