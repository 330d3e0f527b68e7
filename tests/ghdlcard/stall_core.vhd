-- A fault for the tests: the accumulator datapath, analysed after the
-- example's, that stops simulated time (an endless loop) at the first clock
-- enable with input word 0 = 0xDEAD, and ends the simulation with a failure
-- at the first one with 0xBAD (after a note at each clock enable).
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

library work;
use work.accum_pkg.all;

architecture faulty of accum_core is
  type sum_array is array (0 to port_words - 1) of unsigned(31 downto 0);
  signal sums : sum_array := (others => (others => '0'));
begin
  process (clk)
    variable spins : natural := 0;
  begin
    if rising_edge(clk) then
      if rst = '1' then
        sums <= (others => (others => '0'));
      elsif ce = '1' then
        -- A note first: the card must report the failure, not the note.
        report "clock enable" severity note;
        assert inputs(0) /= x"00000BAD" report "accumulator fault injected" severity failure;
        while inputs(0) = x"0000DEAD" loop
          spins := (spins + 1) mod 1000;
        end loop;
        for k in 0 to port_words - 1 loop
          sums(k) <= sums(k) + unsigned(inputs(k));
        end loop;
      end if;
    end if;
  end process;

  gen_out : for k in 0 to port_words - 1 generate
    outputs(k) <= std_logic_vector(sums(k));
  end generate;
end architecture faulty;
