-- Global clock buffer.
library ieee;
use ieee.std_logic_1164.all;

entity BUFG is
  port (
    I : in  std_logic;
    O : out std_logic);
end entity BUFG;

architecture behav of BUFG is
begin
  O <= to_x01(I);
end architecture behav;
