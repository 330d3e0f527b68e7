-- Example design for the wrapper test benches, in the form SysGen gives its
-- top level. A counter that advances while ce is '1'; the single-step
-- controls, a vector, a scalar and a 32-bit tri-state port driven from user
-- inputs; clock, enable and address echoed on user outputs.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity mydesign_cw is
  port (
    ce: in std_logic;
    clk: in std_logic;
    lclk: in std_logic;
    lreset_l: in std_logic;
    la: in std_logic_vector(23 downto 0);
    step_in: in std_logic;
    step_sel_in: in std_logic;
    sstep_clk: out std_logic;
    sstep_clk_sel: out std_logic;
    count: out std_logic_vector(7 downto 0);
    ce_mon: out std_logic;
    clk_mon: out std_logic;
    lclk_mon: out std_logic;
    la_mon: out std_logic_vector(23 downto 0);
    io_o: out std_logic_vector(7 downto 0);
    io_i: in std_logic_vector(7 downto 0);
    io_t: out std_logic_vector(7 downto 0);
    io_drive: in std_logic_vector(7 downto 0);
    io_en: in std_logic;
    io_read: out std_logic_vector(7 downto 0);
    sc_o: out std_logic;
    sc_i: in std_logic;
    sc_t: out std_logic;
    sc_drive: in std_logic;
    sc_en: in std_logic;
    sc_read: out std_logic;
    rd0_o: out std_logic_vector(31 downto 0);
    rd0_i: in std_logic_vector(31 downto 0);
    rd0_t: out std_logic_vector(31 downto 0);
    rd0_drive: in std_logic_vector(31 downto 0);
    rd0_en: in std_logic;
    rd0_read: out std_logic_vector(31 downto 0);
    ddr_ad: out std_logic_vector(12 downto 0);
    ddr1_ad: out std_logic_vector(12 downto 0)
  );
end mydesign_cw;

architecture behav of mydesign_cw is
  signal counter : unsigned(7 downto 0) := (others => '0');
begin
  process (clk)
  begin
    if rising_edge(clk) then
      if lreset_l = '0' then
        counter <= (others => '0');
      elsif ce = '1' then
        counter <= counter + 1;
      end if;
    end if;
  end process;

  count         <= std_logic_vector(counter);
  ce_mon        <= ce;
  clk_mon       <= clk;
  lclk_mon      <= lclk;
  la_mon        <= la;
  sstep_clk     <= step_in;
  sstep_clk_sel <= step_sel_in;

  io_o    <= io_drive;
  io_t    <= (others => not io_en);
  io_read <= io_i;

  sc_o    <= sc_drive;
  sc_t    <= not sc_en;
  sc_read <= sc_i;

  rd0_o    <= rd0_drive;
  rd0_t    <= (others => not rd0_en);
  rd0_read <= rd0_i;

  ddr_ad  <= std_logic_vector(resize(counter, 13));
  ddr1_ad <= std_logic_vector(resize(counter, 13));
end architecture behav;
