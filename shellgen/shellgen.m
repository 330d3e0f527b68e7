%SHELLGEN Build the board wrapper VHDL and UCF files around a SysGen design.
%   SHELLGEN(BOARD, NAME, PERIOD) reads the SysGen design NAME from the
%   current folder and writes its top-level wrapper for VELKOR board type
%   BOARD with a design clock period of PERIOD ns.
%   SHELLGEN(BOARD, NAME) uses a clock period of 10 ns.
%   SHELLGEN(BOARD) and SHELLGEN use the NAME of the last successful call,
%   and board type 0.
%
%   Arguments:
%     BOARD   board type 0 to 6, truncated toward zero (2.9 is 2).
%     NAME    the design's entity name without "_cw", a VHDL identifier of
%             at most 124 characters, e.g. 'mydesign'.
%     PERIOD  clock period in ns, a positive finite number; only the first
%             element is used.
%
%   Files read from the current folder:
%     NAME_cw.vhd   the design entity SysGen wrote; its ports are matched
%                   by name against the board's ports. Missing: a warning
%                   (with a hint at the file meant), and no design ports.
%     NAME_cw.xcf   SysGen's constraints; NET "x(N)" ... LOC = "pin"
%                   statements (ending at ';') place bit N of the design's
%                   own ports. Missing: no pins.
%
%   Files written to the current folder, each replaced only once all three
%   are complete:
%     NAME_top.vhd        the wrapper entity NAME_top around NAME_cw
%     NAME_top.ucf        pin locations and timing, bus bits as x<N>
%     NAME_top_curly.ucf  the same with bus bits as x(N) (Synplify)
%
%   Messages: a notice for each board port the wrapper adds because its own
%   logic reads it (lreset_l, lclk, la), and warnings for external user
%   ports, for a missing design file or entity, for declarations and LOC
%   statements that cannot be used (with their line numbers), for a ball
%   given twice or given to a board port, for ports that keep the wrapper
%   from compiling, and for an output file that cannot be replaced (it is
%   left as it was).
%
%   Errors, raised before any file is replaced:
%     Too many input arguments.
%     Unsupported board type
%     Board type must be a number from 0 to 6
%     Entity name must be a character array
%     Entity name must be one row of characters
%     Entity name must not hold a NUL character
%     Entity name is longer than 124 characters
%     Entity name '...' must not contain a path separator or ".."
%     Entity name '...' is not a VHDL identifier
%     No entity name given, and no earlier call gave one
%     Clock period must be a number (ns)
%     Clock period must be a positive finite number (ns)
%     Clock period ... ns would be written as 0.00 ns; it must be at least
%     0.005 ns
%     NAME_cw.vhd is not a regular file, NAME_cw.xcf is not a regular file
%     Cannot read NAME_cw.vhd: ..., Cannot read NAME_cw.xcf: ...
%     Design entity NAME_cw has more than 256 ports
%     Design port ... is wider than 1024 bits, the most the wrapper places
%     Design entity NAME_cw needs more than 255 wrapper ports
%     Pin locations in the constraint file exceed 4096 bytes (at port ...)
%     Constraint file gives a pin name longer than 15 characters: ...
%     Error writing FILE: ..., Cannot replace FILE: ...
%   A call that fails leaves the remembered NAME as it was.
%
%   Example:
%     shellgen(2, 'mydesign', 8.0)
%
%   shellgen is a MEX file; this file holds only its help text.
