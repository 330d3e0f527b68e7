-- Datapath of the accumulator example: four 32-bit accumulators, each adding
-- its input word on every clk cycle with ce '1' (modulo 2^32).
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

library work;
use work.accum_pkg.all;

entity accum_core is
  port (
    clk     : in  std_logic;
    ce      : in  std_logic;
    rst     : in  std_logic;
    inputs  : in  word_array;
    outputs : out word_array);
end entity accum_core;

architecture rtl of accum_core is
  type sum_array is array (0 to port_words - 1) of unsigned(31 downto 0);
  signal sums : sum_array := (others => (others => '0'));
begin
  process (clk)
  begin
    if rising_edge(clk) then
      if rst = '1' then
        sums <= (others => (others => '0'));
      elsif ce = '1' then
        for k in 0 to port_words - 1 loop
          sums(k) <= sums(k) + unsigned(inputs(k));
        end loop;
      end if;
    end if;
  end process;

  gen_out : for k in 0 to port_words - 1 generate
    outputs(k) <= std_logic_vector(sums(k));
  end generate;
end architecture rtl;
