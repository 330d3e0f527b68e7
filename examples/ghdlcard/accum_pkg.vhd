-- Shared types of the accumulator example.
library ieee;
use ieee.std_logic_1164.all;

package accum_pkg is
  -- Words of the port data window, each way.
  constant port_words : natural := 4;
  subtype word is std_logic_vector(31 downto 0);
  type word_array is array (0 to port_words - 1) of word;
end package accum_pkg;
