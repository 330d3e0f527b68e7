library ieee;
use ieee.std_logic_1164.all;

-- synopsys translate_off
library unisim;
use unisim.vcomponents.all;
-- synopsys translate_on

entity demo_top is
  port(
    lbe_l : in std_logic_vector(7 downto 0);
    lads_l : in std_logic;
    ddr1_cke : out std_logic;
    io : inout std_logic;
    gpio : inout std_logic_vector(7 downto 0);
    user_led : out std_logic_vector(3 downto 0);
    la : in std_logic_vector(21 downto 0);
    mclk : in std_logic;
    ddr1_clk : out std_logic;
    ddr1_clk_fb : in std_logic;
    ddr1_clkb : out std_logic;
    ddr2_clk : out std_logic;
    ddr2_clkb : out std_logic);
end demo_top;

architecture mixed of demo_top is

  component demo_cw
    port(
      clk : in std_logic;
      ce : in std_logic;
      lbe_l : in std_logic_vector(7 downto 0);
      lads_l : in std_logic;
      io_o : out std_logic;
      io_i : in std_logic;
      io_t : out std_logic;
      gpio_o : out std_logic_vector(7 downto 0);
      gpio_i : in std_logic_vector(7 downto 0);
      gpio_t : out std_logic_vector(7 downto 0);
      ddr1_cke : out std_logic;
      user_led : out std_logic_vector(3 downto 0);
      la : in std_logic_vector(21 downto 0));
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
  signal io_t,io_i,io_o : std_logic;
  signal gpio_t,gpio_i,gpio_o : std_logic_vector(7 downto 0);
  signal ddr1_rclk0,ddr1_rclk0_l,ddr1_rst,ddr2_rst,locked1 : std_logic;
  signal ddr1_clk90,ddr1_clk180,ddr1_clk270 : std_logic;
  signal ddr2_clk90,ddr2_clk180,ddr2_clk270 : std_logic;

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
      ce => ce,
      lbe_l => lbe_l,
      lads_l => lads_l,
      io_o => io_o,
      io_i => io_i,
      io_t => io_t,
      gpio_o => gpio_o,
      gpio_i => gpio_i,
      gpio_t => gpio_t,
      ddr1_cke => ddr1_cke,
      user_led => user_led,
      la => la);

  iobuf_io : IOBUF
    port map(
      I => io_o,
      IO => io,
      O => io_i,
      T => io_t);

  gen_gpio : for i in 0 to 7 generate
    iobuf_gpio_i : IOBUF
      port map(
        I => gpio_o(i),
        IO => gpio(i),
        O => gpio_i(i),
        T => gpio_t(i));
  end generate gen_gpio;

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

  dcm2: DCM
    port map (
      clkin    => ddr1_clk_fb,
      clkfb    => ddr1_rclk0,
      dssen    => '0',
      psincdec => '0',
      psen     => '0',
      psclk    => '0',
      rst      => rst,
       clk0    => ddr1_rclk0_l,
       locked    => locked1);

  bufg_rclk0 : BUFG
	  port map(
      I => ddr1_rclk0_l,
      O => ddr1_rclk0);

  ddr1_clk90 <= clk90g;
  ddr1_clk180 <= clk180g;
  ddr1_clk270 <= clk270g;

  ddr2_clk90 <= clk90g;
  ddr2_clk180 <= clk180g;
  ddr2_clk270 <= clk270g;

  ddr1_rst <= not locked1;
  ddr2_rst <= not locked1;
  ddr1_clki: FDDRRSE
    port map (
      D0 => '1',
      D1 => '0',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => ddr1_clk);
  ddr1_clkbi: FDDRRSE
    port map (
      D0 => '0',
      D1 => '1',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => ddr1_clkb);

  ddr2_clki: FDDRRSE
    port map (
      D0 => '1',
      D1 => '0',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => ddr2_clk);
  ddr2_clkbi: FDDRRSE
    port map (
      D0 => '0',
      D1 => '1',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => ddr2_clkb);

end mixed;
