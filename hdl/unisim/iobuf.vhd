-- Bidirectional pad buffer: drives the pad with I while T is '0', releases it
-- ('Z') while T is '1', and always returns the pad's level on O.
library ieee;
use ieee.std_logic_1164.all;

entity IOBUF is
  port (
    I  : in    std_logic;
    IO : inout std_logic;
    O  : out   std_logic;
    T  : in    std_logic);
end entity IOBUF;

architecture behav of IOBUF is
begin
  IO <= 'Z' when to_x01(T) = '1' else
        to_x01(I) when to_x01(T) = '0' else
        'X';
  O <= to_x01(IO);
end architecture behav;
