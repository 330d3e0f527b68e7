library ieee;
use ieee.std_logic_1164.all;

-- synopsys translate_off
library unisim;
use unisim.vcomponents.all;
-- synopsys translate_on

entity demo_top is
  port(
    la : in std_logic_vector(23 downto 2);
    ddr_cke : out std_logic;
    la_x : out std_logic;
    mclk : in std_logic;
    ddr_clk : inout std_logic_vector(3 downto 0);
    ddr_clkb : out std_logic_vector(3 downto 0));
end demo_top;

architecture mixed of demo_top is

  component demo_cw
    port(
      clk : in std_logic;
      la : in std_logic_vector(21 downto 0);
      la_x : out std_logic;
      ddr_cke : out std_logic);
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
  signal la24 : std_logic_vector(23 downto 0);
  signal ddr_rclk0,ddr_rclk90,ddr_rclk270,ddr_rclk0_l,ddr_rclk90_l,ddr_rclk270_l : std_logic;
  signal ddr_clk_out : std_logic_vector(3 downto 0);
  signal ddr_clk_fb : std_logic;
  signal ddr_clk90,ddr_clk180,ddr_clk270 : std_logic;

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

  sysgen_module0: demo_cw
    port map (
      clk => clk,
      la => la24,
      la_x => la_x,
      ddr_cke => ddr_cke);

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

  la24 <= la & "00";

  dcm3: DCM
    port map (
      clkin    => ddr_clk_fb,
      clkfb    => ddr_rclk0,
      dssen    => '0',
      psincdec => '0',
      psen     => '0',
      psclk    => '0',
      rst      => rst,
       clk0    => ddr_rclk0_l,
      clk90   => ddr_rclk90_l,
      clk270  => ddr_rclk270_l);

  bufg_rclk0 : BUFG
	  port map(
      I => ddr_rclk0_l,
      O => ddr_rclk0);

  bufg_rclk90 : BUFG
    port map(
      I => ddr_rclk90_l,
      O => ddr_rclk90);

  bufg_rclk270 : BUFG
    port map(
      I => ddr_rclk270_l,
      O => ddr_rclk270);

  ddr_clk90 <= clk90g;

  ddr_clk180 <= clk180g;

  ddr_clk270 <= clk270g;

  gen_ddr_clk_fdd: for i in 0 to 3 generate
    ddr_clki: FDDRRSE
    port map (
      D0 => '1',
      D1 => '0',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => ddr_clk_out(i));
    ddr_clkbi: FDDRRSE
    port map (
      D0 => '0',
      D1 => '1',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => ddr_clkb(i));
  end generate gen_ddr_clk_fdd;

  ddr_clk(3 downto 1) <= ddr_clk_out(3 downto 1);  obuf_ddr_clk_out0: IOBUF
    port map (
      I  => ddr_clk_out(0),
      IO => ddr_clk(0),
      T  => '0',
      O  => ddr_clk_fb);

end mixed;
