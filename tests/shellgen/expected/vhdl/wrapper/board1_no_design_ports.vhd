library ieee;
use ieee.std_logic_1164.all;

-- synopsys translate_off
library unisim;
use unisim.vcomponents.all;
-- synopsys translate_on

entity demo_top is
  port(
    mclk : in std_logic);
end demo_top;

architecture mixed of demo_top is

  component demo_cw
  end component;

  component IOBUF is
    port (
      I  : in    std_logic;
      IO : inout std_logic;
      O  : out   std_logic;
      T  : in    std_logic
      );
  end component;

  component BUFG
    port(
      I : in  std_logic;
      O : out std_logic);
  end component;

  component IBUFG
    port(
      I : in  std_logic;
      O : out std_logic);
  end component;

  component DCM
    port(
      CLKIN         : in  std_logic;
      CLKFB         : in  std_logic;
      DSSEN         : in  std_logic;
      PSINCDEC      : in  std_logic;
      PSEN          : in  std_logic;
      PSCLK         : in  std_logic;
      RST           : in  std_logic;
      CLK0          : out std_logic;
      CLK90         : out std_logic;
      CLK180        : out std_logic;
      CLK270        : out std_logic;
      CLK2X         : out std_logic;
      CLK2X180      : out std_logic;
      CLKDV         : out std_logic;
      CLKFX         : out std_logic;
      CLKFX180      : out std_logic;
      LOCKED        : out std_logic;
      PSDONE        : out std_logic;
       STATUS        : out std_logic_vector(7 downto 0));
   end component;

  component FDDRRSE
   port (
       Q : out std_logic;
       C0 : in std_logic;
       C1 : in std_logic;
       CE : in std_logic;
       D0 : in std_logic;
       D1 : in std_logic;
       R : in std_logic;
       S : in std_logic
       );
   end component;

  signal ce_1,clk_1,ce,ce_clr,clk,clkb,clk0,clk90,clk180,clk270,clk90g,clk180g,clk270g : std_logic;
  signal rst,locked : std_logic;
  signal sstep_clk,sstep_clk_sel,sstep_reg,sstep_reg2 : std_logic;
  signal usr_lclk,usr_mclk : std_logic;

begin

  rst <= not lreset_l;

  process (clk) 
  begin
    if clk'event and clk = '1' then
      sstep_reg <= sstep_clk;
      sstep_reg2 <= sstep_reg;
      ce <= not sstep_clk_sel or (sstep_reg and not sstep_reg2);
      ce_1 <= ce;
    end if;
  end process;

  clk_1 <= clk;

  ce_clr <= '0';

  clkb <= not clk;

  usr_lclk <= lclk;

  usr_mclk <= clk;

  sysgen_module0: demo_cw;

  dcm0: DCM
    port map (
      clkin    => mclk,
      clkfb    => clk,
      dssen    => '0',
      psincdec => '0',
      psen     => '0',
      psclk    => '0',
      rst      => rst,
      locked   => locked,
      clk0    => clk0,
      clk90   => clk90,
      clk180  => clk180,
      clk270  => clk270);

  bufg_clk : BUFG
    port map(
      I => clk0,
      O => clk);

  bufg_clk90 : BUFG
    port map(
      I => clk90,
      O => clk90g);

  bufg_clk180 : BUFG
    port map(
      I => clk180,
      O => clk180g);

  bufg_clk270 : BUFG
    port map(
      I => clk270,
      O => clk270g);

end mixed;
