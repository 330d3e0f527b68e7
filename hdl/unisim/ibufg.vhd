-- Clock input buffer from a pad to the global clock network.
library ieee;
use ieee.std_logic_1164.all;

entity IBUFG is
  port (
    I : in  std_logic;
    O : out std_logic);
end entity IBUFG;

architecture behav of IBUFG is
begin
  O <= to_x01(I);
end architecture behav;
