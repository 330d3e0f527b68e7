%DMALOOP  Example design: loops local bus DMA data back (S-function).
%   Takes each entry of the write FIFO of busmodel32 or busmodel64 and
%   pushes it into the read FIFO, so that a dma_write is read back by a
%   dma_read. The FIFO flags it sees lag its own requests by one step, so it
%   moves one entry every second step. It waits while the read FIFO is full.
%   With busmodel32 leave input 1 and output 3 unwired.
%
%   Parameters: none.
%
%   Input ports:
%     0  write-FIFO head, first value    busmodel32 output 6 / busmodel64 output 8
%     1  write-FIFO head, second value   busmodel64 output 9
%     2  write FIFO empty                busmodel32 output 7 / busmodel64 output 10
%     3  read FIFO full                  busmodel32 output 8 / busmodel64 output 11
%
%   Output ports:
%     0  write-FIFO read request         to busmodel32 input 3 / busmodel64 input 5
%     1  read-FIFO write request         to busmodel32 input 4 / busmodel64 input 6
%     2  read-FIFO data, first value     to busmodel32 input 5 / busmodel64 input 7
%     3  read-FIFO data, second value    to busmodel64 input 8
