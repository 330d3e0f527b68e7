-- The example design inside its board type 6 wrapper: the design clock is
-- three times lclk_pin; rd0 is a user tri-state port on this board.
library ieee;
use ieee.std_logic_1164.all;

library work;
use work.wrapper_checks.all;

entity tb_board6 is
end entity tb_board6;

architecture sim of tb_board6 is
  component mydesign_top
    port (
      lreset_l    : in    std_logic;
      ddr1_ad     : out   std_logic_vector(12 downto 0);
      io          : inout std_logic_vector(7 downto 0);
      sc          : inout std_logic;
      rd0         : inout std_logic_vector(31 downto 0);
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
      lclk_pin    : in    std_logic;
      pcie_tx_p   : out   std_logic_vector(7 downto 0);
      pcie_tx_n   : out   std_logic_vector(7 downto 0);
      pcie_rx_p   : in    std_logic_vector(7 downto 0);
      pcie_rx_n   : in    std_logic_vector(7 downto 0);
      front_tx_p  : out   std_logic_vector(3 downto 0);
      front_tx_n  : out   std_logic_vector(3 downto 0);
      front_rx_p  : in    std_logic_vector(3 downto 0);
      front_rx_n  : in    std_logic_vector(3 downto 0);
      rear_tx_p   : out   std_logic_vector(3 downto 0);
      rear_tx_n   : out   std_logic_vector(3 downto 0);
      rear_rx_p   : in    std_logic_vector(3 downto 0);
      rear_rx_n   : in    std_logic_vector(3 downto 0));
  end component;

  constant lclk_period : time := 30 ns;

  signal lclk_pin          : std_logic := '0';
  signal lreset_l          : std_logic := '0';
  signal la                : std_logic_vector(23 downto 0) := (others => '0');
  signal rd0               : std_logic_vector(31 downto 0) := (others => 'Z');
  signal io                : std_logic_vector(7 downto 0)  := (others => 'Z');
  signal sc                : std_logic                     := 'Z';
  signal step_in           : std_logic := '0';
  signal step_sel_in       : std_logic := '0';
  signal count             : std_logic_vector(7 downto 0);
  signal ce_mon, clk_mon   : std_logic;
  signal lclk_mon          : std_logic;
  signal la_mon            : std_logic_vector(23 downto 0);
  signal io_drive, io_read : std_logic_vector(7 downto 0);
  signal io_en, sc_en      : std_logic := '0';
  signal sc_drive, sc_read : std_logic;
  signal rd0_drive         : std_logic_vector(31 downto 0);
  signal rd0_read          : std_logic_vector(31 downto 0);
  signal rd0_en            : std_logic := '0';
  signal ddr_ad, ddr1_ad   : std_logic_vector(12 downto 0);
  signal pcie_tx_p, pcie_tx_n                      : std_logic_vector(7 downto 0);
  signal front_tx_p, front_tx_n, rear_tx_p, rear_tx_n : std_logic_vector(3 downto 0);
  signal done              : boolean := false;
begin
  lclk_pin <= not lclk_pin after lclk_period / 2 when not done else '0';

  dut : mydesign_top
    port map (
      lreset_l => lreset_l, ddr1_ad => ddr1_ad, io => io, sc => sc, rd0 => rd0, la => la,
      step_in => step_in, step_sel_in => step_sel_in, count => count, ce_mon => ce_mon,
      clk_mon => clk_mon, lclk_mon => lclk_mon, la_mon => la_mon, io_drive => io_drive,
      io_en => io_en, io_read => io_read, sc_drive => sc_drive, sc_en => sc_en,
      sc_read => sc_read, rd0_drive => rd0_drive, rd0_en => rd0_en, rd0_read => rd0_read,
      ddr_ad => ddr_ad, lclk_pin => lclk_pin, pcie_tx_p => pcie_tx_p, pcie_tx_n => pcie_tx_n,
      pcie_rx_p => (others => '0'), pcie_rx_n => (others => '1'), front_tx_p => front_tx_p,
      front_tx_n => front_tx_n, front_rx_p => (others => '0'), front_rx_n => (others => '1'),
      rear_tx_p => rear_tx_p, rear_tx_n => rear_tx_n, rear_rx_p => (others => '0'),
      rear_rx_n => (others => '1'));

  watchdog : process
  begin
    wait until done for 100 us;
    assert done report "test bench did not finish" severity failure;
    wait;
  end process;

  stimulus : process
  begin
    wait for 4 * lclk_period;
    lreset_l <= '1';
    wait until rising_edge(clk_mon);
    wait_cycles(clk_mon, 10);

    check_period(clk_mon, lclk_period / 3, "clk");
    check_aligned(clk_mon, lclk_pin, "clk against lclk_pin");
    check_period(lclk_mon, lclk_period, "design lclk");
    check_aligned(lclk_mon, lclk_pin, "design lclk against lclk_pin");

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

    report "board type 6 wrapper: all checks passed";
    done <= true;
    wait;
  end process;
end architecture sim;

library unisim;

configuration tb_board6_cfg of tb_board6 is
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
        for pcie_null_gen
          for all : NULL_PAIR
            use entity unisim.NULL_PAIR(black_box);
          end for;
        end for;
        for rear_null_gen
          for all : NULL_PAIR
            use entity unisim.NULL_PAIR(black_box);
          end for;
        end for;
        for front_null_gen
          for all : NULL_PAIR
            use entity unisim.NULL_PAIR(black_box);
          end for;
        end for;
      end for;
    end for;
  end for;
end configuration tb_board6_cfg;
