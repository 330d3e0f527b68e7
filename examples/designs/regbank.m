%REGBANK  Example design: a bank of registers on the local bus (S-function).
%   Answers the slave accesses of busmodel32 or busmodel64. It holds 1024
%   registers of a low and a high 32-bit word; the low ten bits of the word
%   address select the register. A write strobe stores the write data with
%   its byte enables (bit i enables byte lane i of each word). A read strobe
%   is answered, latency steps later, with the register's words and ready at
%   1 for one step. With busmodel32 leave input 4 and output 1 unwired.
%
%   Parameters:
%     1  latency   Steps from the read strobe to ready, a whole number from
%                  1 to 1e6.
%
%   Input ports:
%     0  address        word address: busmodel32 output 1 / busmodel64 output 2
%     1  write strobe   busmodel32 output 3 / busmodel64 output 4
%     2  read strobe    busmodel32 output 4 / busmodel64 output 5
%     3  write data     low word: busmodel32 output 0 / busmodel64 output 0
%     4  write data     high word: busmodel64 output 1
%     5  byte enables   busmodel32 output 2 / busmodel64 output 3
%
%   Output ports:
%     0  read data      low word: to busmodel32 input 0 / busmodel64 input 0
%     1  read data      high word: to busmodel64 input 1
%     2  ready          to busmodel32 input 1 / busmodel64 input 2
%
%   Error at start: regbank: latency must be a whole number of steps from 1 to 1e6.
