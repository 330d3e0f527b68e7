%SRAMCLIENT  Example design that writes and checks one sramsim bank (S-function).
%   Place an S-Function block named sramclient beside an sramsim block and
%   wire sramclient outputs 0 to 4 to sramsim inputs 0 to 4, and sramsim
%   outputs 0 and 1 to sramclient inputs 0 and 1.
%
%   Parameters:
%     1  base    First word address of the range, 0 up.
%     2  count   Number of words, 1 up; base + count <= 1048576.
%
%   Input ports:
%     0  read data   sramsim output 0.
%     1  tag         sramsim output 1.
%
%   Output ports:
%     0  write data    to sramsim input 0
%     1  address       to sramsim input 1
%     2  write enable  to sramsim input 2
%     3  tag           to sramsim input 3 (index + 1 of a read, 0 otherwise)
%     4  byte enables  to sramsim input 4
%     5  mismatches    number of words read back wrong so far
%
%   Sequence, count steps per phase, word i at address base + i:
%     1. writes 0xCAFE0000 + i (i below 65536) with byte enables 15;
%     2. on even i, writes 0xFFFF5AFF with byte enables 2 (lane 1 only), so
%        the word becomes 0xCAFE5A00 + (i & 255); odd words are left alone;
%     3. reads every word with tag i + 1 and, four steps later, compares the
%        returned word with the expected one;
%     then stays idle at address base.
%
%   Messages:
%     sramclient: word A read as V, expected 0xE      (for each mismatch)
%     sramclient: C words checked, M mismatches       (at the end)
