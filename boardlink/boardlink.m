%BOARDLINK  Hardware co-simulation of a design on a VELKOR card (Simulink S-function).
%   Place an S-Function block named boardlink in the model. At start the
%   block opens the card through the board driver library (libvelkor.so),
%   loads the bitstream, sets the board clocks for the card's model and,
%   with SStep, puts the design in single-step mode. At every step its
%   outputs are read back from the design (before the step's inputs), then
%   the inputs are written and, with SStep, the design is given one step.
%
%   Parameters:
%     1  port list        Text of entries "name,direction,type,width,point",
%                         each ended by ";" (the last one also by the end of
%                         the text); no spaces. Example:
%                           'a,in,u,16,0;b,in,s,12,4;x,out,u,16,0;'
%                         name       ignored (at most 64 characters)
%                         direction  "in..." an input, a text not beginning
%                                    with "i" (such as "out") an output
%                         type       first letter: b boolean, s signed (two's
%                                    complement), anything else unsigned
%                         width      bits in the design, 0 to 53
%                         point      binary point (fraction bits), 0 to 30
%                         At most 32 entries; direction at most 4 characters,
%                         type 10, width 4, binary point 4. A space before a
%                         direction or type still counts as its first
%                         character (" in" makes an output, " s" unsigned);
%                         the start prints a warning naming the entry.
%     2  Card Index       Index of the card to open (truncated).
%     3  Bitstream        Path of the FPGA configuration file, relative to the
%                         current folder.
%     4  Clock Frequency  Design clock in MHz (a real number). Its accepted
%                         range depends on the card's board model:
%                           3: 4-100 (LCLK 40 MHz, MCLK the frequency)
%                           4, 5, 8: 50-160 (LCLK half the frequency)
%                           10, 11: 4-200 (LCLK 50 MHz, MCLK the frequency)
%                           13: 96-240 (LCLK a third of the frequency)
%                           other models: no clock is set.
%     5  SStep            0: the design runs freely on its clock and is only
%                         sampled; positive: one step per simulation step.
%     6  Shared           1: the card is held for the whole simulation.
%                         2: as 1, and the handle is published in the base
%                            workspace as velkor_handleN (N the Card Index,
%                            uint32), set to 0 at the end.
%                         3: the card is opened and closed again in every
%                            callback, so that other programs can use it
%                            between steps.
%
%   Ports: one input port per input entry and one output port per output
%   entry, each numbered in list order; every port carries one double.
%     Inputs take consecutive 32-bit words from the port data window
%     (0x40400), outputs likewise; a boolean port takes one word, a signed or
%     unsigned port of width w takes ceil(w/32) words (none for w = 0), least
%     significant word first.
%     Output value: the words as an unsigned integer u (u - 2^w when signed
%     and u >= 2^(w-1)), divided by 2^point; booleans 1 for a non-zero word.
%     Input value x: x*2^point (+2^w when signed and negative) truncated
%     toward zero, low 32 bits per word; no saturation or masking. Booleans
%     write 1 for any non-zero value. NaN and Inf write 0.
%     A word whose read fails counts as 0.
%
%   Start-up line:
%     Card Index N , Bitstream B, Clock Frequency F,SStep S,Shared M
%     (M is Shared - 1)
%   Errors that stop the simulation (status texts from the driver library):
%     Failed to open card with index N: <status>
%     Failed to get card info: <status>
%     Failed to load the bitstream 'B': <status>
%     Clock must be in range L-H MHz
%     Failed to set LCLK to F MHz / Failed to set MCLK to F MHz
%     Port list has N entries; boardlink takes at most 32
%     Port list entry K: the F field is longer than L characters
%     Port list entry K: direction "D" begins with "i" but not "in"; ...
%     Port list entry K: width W is outside 0 to 53 bits
%     Port list entry K: binary point P is outside 0 to 30
%   Messages longer than 159 characters are cut.
%
%   See also the README section on hardware co-simulation.
