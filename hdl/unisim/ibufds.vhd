-- Differential input buffer: O is '1' for I high and IB low, '0' for the
-- opposite, and 'X' while the pair does not differ.
library ieee;
use ieee.std_logic_1164.all;

entity IBUFDS is
  port (
    I  : in  std_ulogic;
    IB : in  std_ulogic;
    O  : out std_ulogic);
end entity IBUFDS;

architecture behav of IBUFDS is
begin
  O <= '1' when to_x01(I) = '1' and to_x01(IB) = '0' else
       '0' when to_x01(I) = '0' and to_x01(IB) = '1' else
       'X';
end architecture behav;
