-- Tie-off of an unused transceiver pair. Only a black box for the
-- implementation tools; in simulation it leaves its outputs released.
library ieee;
use ieee.std_logic_1164.all;

entity NULL_PAIR is
  port (
    GREFCLK_IN : in  std_logic;
    RX1N_IN    : in  std_logic_vector(1 downto 0);
    RX1P_IN    : in  std_logic_vector(1 downto 0);
    TX1N_OUT   : out std_logic_vector(1 downto 0);
    TX1P_OUT   : out std_logic_vector(1 downto 0));
end entity NULL_PAIR;

architecture black_box of NULL_PAIR is
begin
  TX1N_OUT <= (others => 'Z');
  TX1P_OUT <= (others => 'Z');
end architecture black_box;
