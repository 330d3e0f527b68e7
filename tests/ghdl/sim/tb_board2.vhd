-- The example design inside its board type 2 wrapper, SSRAM bank 0 and the
-- first DDR bank in use.
library ieee;
use ieee.std_logic_1164.all;

library work;
use work.wrapper_checks.all;

entity tb_board2 is
end entity tb_board2;

architecture sim of tb_board2 is
  component mydesign_top
    port (
      lclk        : in    std_logic;
      lreset_l    : in    std_logic;
      rd0         : inout std_logic_vector(31 downto 0);
      ddr1_ad     : out   std_logic_vector(12 downto 0);
      io          : inout std_logic_vector(7 downto 0);
      sc          : inout std_logic;
      la          : in    std_logic_vector(23 downto 0);
      step_in     : in    std_logic;
      step_sel_in : in    std_logic;
      count       : out   std_logic_vector(7 downto 0);
      ce_mon      : out   std_logic;
      clk_mon     : out   std_logic;
      lclk_mon    : out   std_logic;
      la_mon      : out   std_logic_vector(23 downto 0);
      io_drive    : in    std_logic_vector(7 downto 0);
      io_en       : in    std_logic;
      io_read     : out   std_logic_vector(7 downto 0);
      sc_drive    : in    std_logic;
      sc_en       : in    std_logic;
      sc_read     : out   std_logic;
      rd0_drive   : in    std_logic_vector(31 downto 0);
      rd0_en      : in    std_logic;
      rd0_read    : out   std_logic_vector(31 downto 0);
      ddr_ad      : out   std_logic_vector(12 downto 0);
      mclk        : in    std_logic;
      ddr1_clk    : out   std_logic;
      ddr1_clk_fb : in    std_logic;
      ddr1_clkb   : out   std_logic;
      ddr2_clk    : out   std_logic;
      ddr2_clkb   : out   std_logic);
  end component;

  constant mclk_period : time := 8 ns;
  constant lclk_period : time := 15 ns;

  signal mclk, lclk          : std_logic := '0';
  signal lreset_l            : std_logic := '0';
  signal la                  : std_logic_vector(23 downto 0) := (others => '0');
  signal rd0                 : std_logic_vector(31 downto 0) := (others => 'Z');
  signal io                  : std_logic_vector(7 downto 0)  := (others => 'Z');
  signal sc                  : std_logic                     := 'Z';
  signal step_in             : std_logic := '0';
  signal step_sel_in         : std_logic := '0';
  signal count               : std_logic_vector(7 downto 0);
  signal ce_mon, clk_mon     : std_logic;
  signal lclk_mon            : std_logic;
  signal la_mon              : std_logic_vector(23 downto 0);
  signal io_drive, io_read   : std_logic_vector(7 downto 0);
  signal io_en, sc_en        : std_logic := '0';
  signal sc_drive, sc_read   : std_logic;
  signal rd0_drive           : std_logic_vector(31 downto 0);
  signal rd0_read            : std_logic_vector(31 downto 0);
  signal rd0_en              : std_logic := '0';
  signal ddr_ad, ddr1_ad     : std_logic_vector(12 downto 0);
  signal ddr1_clk, ddr1_clkb : std_logic;
  signal ddr2_clk, ddr2_clkb : std_logic;
  signal ddr1_clk_fb         : std_logic;
  signal done                : boolean := false;
begin
  mclk        <= not mclk after mclk_period / 2 when not done else '0';
  lclk        <= not lclk after lclk_period / 2 when not done else '0';
  -- The board feeds the first DDR bank's clock back.
  ddr1_clk_fb <= ddr1_clk;

  dut : mydesign_top
    port map (
      lclk => lclk, lreset_l => lreset_l, rd0 => rd0, ddr1_ad => ddr1_ad, io => io, sc => sc,
      la => la, step_in => step_in, step_sel_in => step_sel_in, count => count,
      ce_mon => ce_mon, clk_mon => clk_mon, lclk_mon => lclk_mon, la_mon => la_mon,
      io_drive => io_drive, io_en => io_en, io_read => io_read, sc_drive => sc_drive,
      sc_en => sc_en, sc_read => sc_read, rd0_drive => rd0_drive, rd0_en => rd0_en,
      rd0_read => rd0_read, ddr_ad => ddr_ad, mclk => mclk, ddr1_clk => ddr1_clk,
      ddr1_clk_fb => ddr1_clk_fb, ddr1_clkb => ddr1_clkb, ddr2_clk => ddr2_clk,
      ddr2_clkb => ddr2_clkb);

  watchdog : process
  begin
    wait until done for 100 us;
    assert done report "test bench did not finish" severity failure;
    wait;
  end process;

  stimulus : process
  begin
    wait for 4 * mclk_period;
    lreset_l <= '1';
    wait until rising_edge(clk_mon);
    wait_cycles(clk_mon, 10);

    check_period(clk_mon, mclk_period, "clk");
    check_aligned(clk_mon, mclk, "clk against mclk");
    check_aligned(lclk_mon, lclk, "design lclk against the lclk pin");

    step_sel_in <= '0';
    check_free_running(clk_mon, ce_mon, count, step_in, 20);
    step_sel_in <= '1';
    check_single_step(clk_mon, ce_mon, count, step_in, 5);
    step_sel_in <= '0';
    wait_cycles(clk_mon, 3);
    check_free_running(clk_mon, ce_mon, count, step_in, 5);

    check_tristate(io, io_drive, io_en, io_read, "io");
    check_tristate(sc, sc_drive, sc_en, sc_read, "sc");
    check_tristate(rd0, rd0_drive, rd0_en, rd0_read, "rd0");

    -- Both banks' clocks are forwarded when any bank is in use.
    check_forwarded(clk_mon, ddr1_clk, false, mclk_period, "ddr1_clk");
    check_forwarded(clk_mon, ddr1_clkb, true, mclk_period, "ddr1_clkb");
    check_forwarded(clk_mon, ddr2_clk, false, mclk_period, "ddr2_clk");
    check_forwarded(clk_mon, ddr2_clkb, true, mclk_period, "ddr2_clkb");

    report "board type 2 wrapper: all checks passed";
    done <= true;
    wait;
  end process;
end architecture sim;

library unisim;

configuration tb_board2_cfg of tb_board2 is
  for sim
    for dut : mydesign_top
      use entity work.mydesign_top(mixed);
      for mixed
        for sysgen_module0 : mydesign_cw
          use entity work.mydesign_cw(behav);
        end for;
        for all : IOBUF
          use entity unisim.IOBUF(behav);
        end for;
        for all : BUFG
          use entity unisim.BUFG(behav);
        end for;
        for all : DCM
          use entity unisim.DCM(behav);
        end for;
        for all : FDDRRSE
          use entity unisim.FDDRRSE(behav);
        end for;
        for gen_io
          for all : IOBUF
            use entity unisim.IOBUF(behav);
          end for;
        end for;
        for gen_rd0
          for all : IOBUF
            use entity unisim.IOBUF(behav);
          end for;
        end for;
      end for;
    end for;
  end for;
end configuration tb_board2_cfg;
