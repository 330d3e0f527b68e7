-- Drives the SRAM model for a number of clocks with the benchmark's random
-- sequence and prints the sum of the read data seen before each clock edge.
-- The sequence is a 32-bit linear congruential generator (x * 1664525 +
-- 1013904223), kept as two 16-bit halves so that integer arithmetic suffices:
-- one draw gives the address (bits 31..12), write enable (bit 11) and byte
-- enables (bits 10..7), the next the write data; the tag is the clock number.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
use std.textio.all;

entity sram_tb is
  generic (steps : natural := 1000);
end entity;

architecture bench of sram_tb is
  signal clk     : std_logic := '0';
  signal wdata   : std_logic_vector(31 downto 0) := (others => '0');
  signal addr    : std_logic_vector(19 downto 0) := (others => '0');
  signal we      : std_logic := '0';
  signal tag     : std_logic_vector(31 downto 0) := (others => '0');
  signal be      : std_logic_vector(3 downto 0) := (others => '0');
  signal rdata   : std_logic_vector(31 downto 0);
  signal tag_out : std_logic_vector(31 downto 0);
begin
  dut : entity work.sram
    port map (clk, wdata, addr, we, tag, be, rdata, tag_out);

  process
    constant a_hi : natural := 25;      -- 1664525 = 25 * 65536 + 26125
    constant a_lo : natural := 26125;
    constant c_hi : natural := 15470;   -- 1013904223 = 15470 * 65536 + 62303
    constant c_lo : natural := 62303;
    variable hi, lo     : natural := 0;
    variable p, carry   : natural;
    variable sum_hi     : natural := 0;
    variable sum_lo     : natural := 0;
    variable l          : line;

    procedure draw is
    begin
      p := lo * a_lo + c_lo;
      carry := p / 65536;
      hi := (hi * a_lo + lo * a_hi + c_hi + carry) mod 65536;
      lo := p mod 65536;
    end procedure;
  begin
    lo := 12345;
    for k in 0 to steps - 1 loop
      draw;
      addr <= std_logic_vector(to_unsigned(hi * 16 + lo / 4096, 20));
      if (lo / 2048) mod 2 = 1 then
        we <= '1';
      else
        we <= '0';
      end if;
      be <= std_logic_vector(to_unsigned((lo / 128) mod 16, 4));
      draw;
      wdata <= std_logic_vector(to_unsigned(hi, 16)) & std_logic_vector(to_unsigned(lo, 16));
      tag <= std_logic_vector(to_unsigned(k, 32));
      wait for 1 ns;
      sum_lo := sum_lo + to_integer(unsigned(rdata(15 downto 0)));
      sum_hi := (sum_hi + to_integer(unsigned(rdata(31 downto 16))) + sum_lo / 65536) mod 65536;
      sum_lo := sum_lo mod 65536;
      clk <= '1';
      wait for 1 ns;
      clk <= '0';
    end loop;
    write(l, string'("checksum "));
    write(l, sum_hi);
    write(l, string'(" "));
    write(l, sum_lo);
    writeline(output, l);
    wait;
  end process;
end architecture;
