-- Digital clock manager. The input period is measured between rising edges of
-- CLKIN; from the second edge on, CLK0 follows CLKIN, CLK90/CLK180/CLK270 are
-- CLKIN delayed by a quarter, half and three quarters of that period, CLK2X
-- runs at twice and CLKDV at half the input rate, and CLKFX runs at
-- CLKIN * CLKFX_MULTIPLY / CLKFX_DIVIDE, realigned to CLKIN every
-- CLKFX_DIVIDE input cycles. LOCKED rises after a few input cycles. Any RST
-- level but '0' holds everything low. The feedback input is not used: outputs
-- are aligned to CLKIN directly, as the deskew loop would align them.
library ieee;
use ieee.std_logic_1164.all;

-- The derived outputs the model drives (CLK0 and LOCKED always are). A
-- simulation pays for every edge of every clock, used or not: the GHDL card
-- analyses a copy with false here for each output its wrapper leaves open.
package dcm_outputs is
  constant DRIVE_CLK90    : boolean := true;
  constant DRIVE_CLK180   : boolean := true;
  constant DRIVE_CLK270   : boolean := true;
  constant DRIVE_CLK2X    : boolean := true;
  constant DRIVE_CLK2X180 : boolean := true;
  constant DRIVE_CLKDV    : boolean := true;
  constant DRIVE_CLKFX    : boolean := true;
  constant DRIVE_CLKFX180 : boolean := true;
end package dcm_outputs;

library ieee;
use ieee.std_logic_1164.all;
use work.dcm_outputs.all;

entity DCM is
  generic (
    CLKFX_MULTIPLY : integer := 4;
    CLKFX_DIVIDE   : integer := 1);
  port (
    CLKIN    : in  std_logic;
    CLKFB    : in  std_logic;
    DSSEN    : in  std_logic;
    PSINCDEC : in  std_logic;
    PSEN     : in  std_logic;
    PSCLK    : in  std_logic;
    RST      : in  std_logic;
    CLK0     : out std_logic;
    CLK90    : out std_logic;
    CLK180   : out std_logic;
    CLK270   : out std_logic;
    CLK2X    : out std_logic;
    CLK2X180 : out std_logic;
    CLKDV    : out std_logic;
    CLKFX    : out std_logic;
    CLKFX180 : out std_logic;
    LOCKED   : out std_logic;
    PSDONE   : out std_logic;
    STATUS   : out std_logic_vector(7 downto 0));
end entity DCM;

architecture behav of DCM is
  -- Rising input edges from reset release to LOCKED.
  constant lock_edges : positive := 4;
begin
  assert CLKFX_MULTIPLY >= 2 and CLKFX_MULTIPLY <= 32
    report "DCM: CLKFX_MULTIPLY out of range" severity failure;
  assert CLKFX_DIVIDE >= 1 and CLKFX_DIVIDE <= 32
    report "DCM: CLKFX_DIVIDE out of range" severity failure;

  PSDONE <= '0';
  STATUS <= (others => '0');

  process (CLKIN, RST)
    variable last_rise : time    := 0 ns;
    variable period    : time    := 0 ns;
    variable edges     : natural := 0;
    variable level     : std_logic;
    variable half      : time;
    variable dv        : std_logic := '0';
    variable fx_phase  : natural := 0;

    -- A burst of n full cycles of the given half period, starting high now.
    procedure burst (signal clk, clkn : out std_logic; n : positive; hp : time) is
    begin
      for k in 0 to 2 * n - 1 loop
        if k mod 2 = 0 then
          clk  <= transport '1' after k * hp;
          clkn <= transport '0' after k * hp;
        else
          clk  <= transport '0' after k * hp;
          clkn <= transport '1' after k * hp;
        end if;
      end loop;
    end procedure;
  begin
    if to_x01(RST) /= '0' then
      last_rise := 0 ns;
      period    := 0 ns;
      edges     := 0;
      dv        := '0';
      fx_phase  := 0;
      CLK0      <= '0';
      CLK90     <= '0';
      CLK180    <= '0';
      CLK270    <= '0';
      CLK2X     <= '0';
      CLK2X180  <= '0';
      CLKDV     <= '0';
      CLKFX     <= '0';
      CLKFX180  <= '0';
      LOCKED    <= '0';
    elsif CLKIN'event then
      level := to_x01(CLKIN);
      if rising_edge(CLKIN) then
        if edges > 0 then
          period := now - last_rise;
        end if;
        last_rise := now;
        if edges < lock_edges then
          edges := edges + 1;
        else
          LOCKED <= '1';
        end if;
      end if;
      if period > 0 ns then
        CLK0 <= level;
        if DRIVE_CLK90 then
          CLK90 <= transport level after period / 4;
        end if;
        if DRIVE_CLK180 then
          CLK180 <= transport level after period / 2;
        end if;
        if DRIVE_CLK270 then
          CLK270 <= transport level after (3 * period) / 4;
        end if;
        if rising_edge(CLKIN) then
          if DRIVE_CLK2X or DRIVE_CLK2X180 then
            burst(CLK2X, CLK2X180, 2, period / 4);
          end if;
          if DRIVE_CLKDV then
            dv    := not dv;
            CLKDV <= dv;
          end if;
          if fx_phase = 0 and (DRIVE_CLKFX or DRIVE_CLKFX180) then
            half := (period * CLKFX_DIVIDE) / (2 * CLKFX_MULTIPLY);
            burst(CLKFX, CLKFX180, CLKFX_MULTIPLY, half);
          end if;
          fx_phase := (fx_phase + 1) mod CLKFX_DIVIDE;
        end if;
      end if;
    end if;
  end process;
end architecture behav;
