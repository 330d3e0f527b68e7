%BUSMODEL64  Local bus host model, 64-bit data path (Simulink S-function).
%   Plays the host PC on the board's local bus: runs a host test program of
%   slave reads and writes, DMA transfers and waits, one bus cycle at a time,
%   against the design wired to its ports. Place an S-Function block named
%   busmodel64 in the model, with the parameters below. See also busmodel32.
%
%   Parameters
%     1  program    The host test program as text, or 'load FILE' to read it
%                   from FILE (in the current folder) at every simulation start.
%     2  busPeriod  Simulation steps per bus cycle: 1 gives one bus cycle per
%                   step, 0.5 two, 2 one in every second step. A finite real
%                   scalar of at least 1e-6.
%
%   Input ports (from 0)
%     0  read data, low word
%     1  read data, high word
%     2  read ready (a read completes when it is non-zero)
%     3  Status Register, low word
%     4  Status Register, high word
%     5  write-FIFO read request (pops the write FIFO)
%     6  read-FIFO write request (pushes inputs 7 and 8 into the read FIFO)
%     7  read-FIFO data, first value (low word)
%     8  read-FIFO data, second value (high word)
%
%   Output ports (from 0)
%     0  write data, low word
%     1  write data, high word
%     2  address (byte address / 4)
%     3  byte enables
%     4  write strobe (1 for one step)
%     5  read strobe (1 for one step)
%     6  Control Register, low word
%     7  Control Register, high word
%     8  head of the write FIFO, first value (0 when empty)
%     9  head of the write FIFO, second value (0 when empty)
%    10  1 if the write FIFO is empty, else 0
%    11  1 if the read FIFO is full, else 0
%
%   All ports carry one double; a 32-bit word travels as its unsigned value,
%   and a value from the design is taken as a word by truncation (low 32
%   bits). Outputs show what the previous step's update set; all are 0 at
%   the first step.
%
%   Host test program
%     Commands are separated by newlines or semicolons; blank lines, runs of
%     semicolons and spaces between commands are skipped. There are no
%     comments. Integers are decimal, 0x/0X hexadecimal or 0-led octal, with
%     an optional sign, and are held as 32-bit patterns.
%       slave_read ADDR          read byte address ADDR
%       slave_write ...          see below
%       dma_read N [VAR]         take N entries from the read FIFO; with VAR
%                                they become the base workspace variable VAR
%                                (a 1xM double row), else they are printed
%       dma_write N [VAR]        put N entries into the write FIFO, from the
%                                base workspace variable VAR (linear order),
%                                else the counting pattern
%       sleep N                  wait N bus cycles (sleep 0: one bus cycle)
%     Address map (byte addresses): 0x00000 to 0x3FFFF the design (memory
%     window; addressOut is the byte address / 4), 0x40000 the Control
%     Register (read and write), 0x40040 the Status Register (read only).
%     A memory-window read takes at least four bus cycles and waits for the
%     read ready input; a write takes three; register accesses complete in
%     one (read) or two (Control Register write) bus cycles.
%     FIFOs: write FIFO 1024 entries, read FIFO 2048 entries.
%   Width-specific:
%     slave_write ADDR HIGH LOW BE   (also ADDR HIGH LOW with BE 15, and
%                                     ADDR LOW with HIGH 0 and BE 15)
%     A FIFO entry and a DMA transfer are two values, low word first; a DMA
%     variable holds two elements per transfer (2*N in all).
%
%   Messages (in the command window)
%     Each command is echoed as it starts; the first at simulation start.
%     Slave_Read: Read HHHHHHHH LLLLLLLL in Status Register
%     Slave_Read: Read HHHHHHHH LLLLLLLL in Control Register
%     Slave_Read: Read HHHHHHHH LLLLLLLL at AAAAAAAA
%     dma_read: SECOND FIRST               (hexadecimal, without a variable)
%     Slave_Read: Warning Address AAAAAAAA out of range
%     Slave Write: Warning Address AAAAAAAA out of range
%     Accessing VAR from workspace
%     dma_read: warning - no data in FIFO          (each bus cycle it waits)
%     dma_write: warning - FIFO full               (each bus cycle it waits)
%     Warning: could not find FIFO Data variable in workspace
%                              (the counting pattern is sent instead)
%     Warning: FIFO Data variable VAR is not a real numeric array; sending
%       the counting pattern     (char, cell, struct or complex data; other
%                                numeric classes and logical are converted)
%     Warning: FIFO Data variable VAR holds K of M values; the rest are sent as 0
%     Error: Cannot Allocate Memory for FIFO Data
%     dma_read: warning - could not store VAR in workspace
%     Loading FILE
%     Error opening program file: FILE
%     Error: load request without a program file name
%     Error: program file name longer than 255 characters: FILE
%     Error: program file longer than 32767 characters: FILE
%       (after any of these three, or a file that cannot be opened, the
%       program is the load request itself and stops at its first command)
%     End of Program reached
%     Unknown command: TEXT
%     Incorrect Parameter: TEXT       (slave_read)
%     Incorrect Parameters: TEXT      (other commands; also negative counts)
%     After End of Program or an error the program stops; the simulation
%     goes on with the outputs held.
%
%   Errors that stop the simulation at start
%     Program parameter must be a string.
%     Bus period must be a finite real scalar of at least 1e-6 (simulation
%       steps per bus cycle).
%     Cannot Allocate Memory for Local Bus Program Simulation
