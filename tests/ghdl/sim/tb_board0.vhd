-- The example design inside its board type 0 wrapper, SSRAM and DDR in use.
library ieee;
use ieee.std_logic_1164.all;

library work;
use work.wrapper_checks.all;

entity tb_board0 is
end entity tb_board0;

architecture sim of tb_board0 is
  component mydesign_top
    port (
      lclk        : in    std_logic;
      la          : in    std_logic_vector(23 downto 2);
      lreset_l    : in    std_logic;
      rd0         : inout std_logic_vector(31 downto 0);
      ddr_ad      : out   std_logic_vector(12 downto 0);
      io          : inout std_logic_vector(7 downto 0);
      sc          : inout std_logic;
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
      ddr1_ad     : out   std_logic_vector(12 downto 0);
      mclk        : in    std_logic;
      ramclko     : out   std_logic_vector(1 downto 0);
      ramclki     : in    std_logic_vector(1 downto 0);
      ddr_clk     : inout std_logic_vector(3 downto 0);
      ddr_clkb    : out   std_logic_vector(3 downto 0));
  end component;

  constant mclk_period : time := 10 ns;
  constant lclk_period : time := 15 ns;

  signal mclk, lclk         : std_logic := '0';
  signal lreset_l           : std_logic := '0';
  signal la                 : std_logic_vector(23 downto 2) := (others => '0');
  signal rd0                : std_logic_vector(31 downto 0) := (others => 'Z');
  signal io                 : std_logic_vector(7 downto 0)  := (others => 'Z');
  signal sc                 : std_logic                     := 'Z';
  signal step_in            : std_logic := '0';
  signal step_sel_in        : std_logic := '0';
  signal count              : std_logic_vector(7 downto 0);
  signal ce_mon, clk_mon    : std_logic;
  signal lclk_mon           : std_logic;
  signal la_mon             : std_logic_vector(23 downto 0);
  signal io_drive, io_read  : std_logic_vector(7 downto 0);
  signal io_en, sc_en       : std_logic := '0';
  signal sc_drive, sc_read  : std_logic;
  signal rd0_drive          : std_logic_vector(31 downto 0);
  signal rd0_read           : std_logic_vector(31 downto 0);
  signal rd0_en             : std_logic := '0';
  signal ddr_ad, ddr1_ad    : std_logic_vector(12 downto 0);
  signal ramclko, ramclki   : std_logic_vector(1 downto 0);
  signal ddr_clk, ddr_clkb  : std_logic_vector(3 downto 0);
  signal done               : boolean := false;
begin
  mclk    <= not mclk after mclk_period / 2 when not done else '0';
  lclk    <= not lclk after lclk_period / 2 when not done else '0';
  -- The board feeds the SSRAM clocks back.
  ramclki <= ramclko;

  dut : mydesign_top
    port map (
      lclk => lclk, la => la, lreset_l => lreset_l, rd0 => rd0, ddr_ad => ddr_ad, io => io,
      sc => sc, step_in => step_in, step_sel_in => step_sel_in, count => count,
      ce_mon => ce_mon, clk_mon => clk_mon, lclk_mon => lclk_mon, la_mon => la_mon,
      io_drive => io_drive, io_en => io_en, io_read => io_read, sc_drive => sc_drive,
      sc_en => sc_en, sc_read => sc_read, rd0_drive => rd0_drive, rd0_en => rd0_en,
      rd0_read => rd0_read, ddr1_ad => ddr1_ad, mclk => mclk, ramclko => ramclko,
      ramclki => ramclki, ddr_clk => ddr_clk, ddr_clkb => ddr_clkb);

  watchdog : process
  begin
    wait until done for 100 us;
    assert done report "test bench did not finish" severity failure;
    wait;
  end process;

  stimulus : process
    constant address : std_logic_vector(23 downto 2) := "1011001110001111000011";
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

    la <= address;
    wait for 1 ns;
    assert la_mon = address & "00" report "design la is not la & ""00""" severity failure;
    la <= not address;
    wait for 1 ns;
    assert la_mon = (not address) & "00" report "design la is not la & ""00""" severity failure;

    check_forwarded(clk_mon, ddr_clk, false, mclk_period, "ddr_clk");
    check_forwarded(clk_mon, ddr_clkb, true, mclk_period, "ddr_clkb");
    check_forwarded(clk_mon, ramclko, false, mclk_period, "ramclko");

    report "board type 0 wrapper: all checks passed";
    done <= true;
    wait;
  end process;
end architecture sim;

library unisim;

configuration tb_board0_cfg of tb_board0 is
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
        for gen_ddr_clk_fdd
          for all : FDDRRSE
            use entity unisim.FDDRRSE(behav);
          end for;
        end for;
      end for;
    end for;
  end for;
end configuration tb_board0_cfg;
