-- The accumulator example in SysGen's top-level form: a local-bus register
-- slave (step control register, port data window of four words each way)
-- and four accumulators clocked by the wrapper's clk and ce.
library ieee;
use ieee.std_logic_1164.all;

library work;
use work.accum_pkg.all;

entity accum_cw is
  port (
    ce: in std_logic;
    clk: in std_logic;
    lclk: in std_logic;
    lreset_l: in std_logic;
    lads_l: in std_logic;
    lwrite: in std_logic;
    lblast_l: in std_logic;
    lbe_l: in std_logic_vector(7 downto 0);
    lad_i: in std_logic_vector(63 downto 0);
    lad_o: out std_logic_vector(63 downto 0);
    lad_t: out std_logic_vector(63 downto 0);
    lready_l: out std_logic;
    sstep_clk: out std_logic;
    sstep_clk_sel: out std_logic
  );
end accum_cw;

architecture structural of accum_cw is
  signal inputs, outputs : word_array;
  signal lad_o32         : std_logic_vector(31 downto 0);
  signal lad_oe          : std_logic;
  signal rst             : std_logic;
begin
  rst <= not lreset_l;

  regs : entity work.accum_regs
    port map (
      lclk => lclk, lreset_l => lreset_l, lads_l => lads_l, lwrite => lwrite,
      lad_i => lad_i(31 downto 0), lad_o => lad_o32, lad_oe => lad_oe, lready_l => lready_l,
      sstep_clk => sstep_clk, sstep_clk_sel => sstep_clk_sel,
      inputs => inputs, outputs => outputs);

  core : entity work.accum_core
    port map (clk => clk, ce => ce, rst => rst, inputs => inputs, outputs => outputs);

  lad_o <= x"00000000" & lad_o32;
  lad_t <= (others => not lad_oe);
end architecture structural;
